// Pictures of the second area's screens on a colour and a two-colour
// adapter, written to TALLYBROOK_OUTPUT_DIR/arithmetic-screens for a person
// to look at. Each run checks that every picture was written and that it
// matches its reference picture (VGA and CGA).
#include <gtest/gtest.h>

#include <filesystem>

#include "activities/arithmetic/arithmetic.h"
#include "activity_driver.h"
#include "platform/graphics.h"
#include "problem_readers.h"
#include "support/reference_picture.h"
#include "support/screen_fixture.h"

namespace arith_test {
namespace {

struct Adapter {
    const char* name;
    int driver;
    bool referenced;   // compared with a reference picture
};

const Adapter adapters[] = {{"vga", gfx::VGA, true}, {"cga", gfx::CGA, true}, {"hercules", gfx::HERCMONO, false}};

std::string picture_path(const Adapter& a, const std::string& what) {
    return screen::output_file("arithmetic-screens", std::string(a.name) + "-" + what + ".png").string();
}

class ArithmeticScreens : public ::testing::Test {
protected:
    void TearDown() override { pc::stop(); }

    void picture(const Adapter& a, const Child& child,
                 const std::function<void()>& activity, std::vector<Picture> pictures, long time_of_day = 36000) {
        for (Picture& p : pictures) p.path = picture_path(a, p.path);
        for (const Picture& p : pictures) std::filesystem::remove(p.path);
        start_activity_screen(a.driver, "Ann", child, pictures, time_of_day);
        run_until_keys_used_up(activity);
        for (const Picture& p : pictures) {
            const std::filesystem::path file = p.path;
            ASSERT_TRUE(std::filesystem::exists(file)) << file;
            if (a.referenced) {
                EXPECT_TRUE(reference::matches("arithmetic", file.stem().string(), file));
            }
        }
        pc::stop();
    }
};

TEST_F(ArithmeticScreens, PicturesOfEveryActivity) {
    for (const Adapter& a : adapters) {
        SCOPED_TRACE(a.name);

        // A block sum missed twice: the answer in the box and the counting blocks.
        picture(a, answer_once(read_equation, [](const Equation& eq) {
                    const std::string wrong = std::to_string(eq.answer() + 1) + "\r";
                    return wrong + wrong + " ";
                }),
                [] { run_block_sum(1, 2, 3); }, {{"\"Press space-bar\"", 1, "block-sum-counting-blocks"}}, 36004);

        // The fourth right column answer: "Go Ann !" on its way to the right
        // and, once it has gone, the big "Yes!".
        picture(a, answer_once(read_column, [](const Column& c) { return std::to_string(c.answer()) + "\r"; }),
                [] {
                    session.praise_count = 3;
                    run_column_sum(3, 1, 3);
                },
                {{"\"Go Ann !\"", 3, "column-go-name-sliding"}, {"\"Yes!\"", 4, "column-yes-stays"}});

        // A column missed twice: the answer and the rows of blocks.
        picture(a, answer_once(read_column, [](const Column& c) {
                    return std::to_string(c.answer() + 1) + "\r" + std::to_string(c.answer() + 1) + "\r ";
                }),
                [] { run_column_sum(2, 2, 4); }, {{"\"Press space-bar\"", 1, "column-blocks"}}, 36002);

        // Fill in the boxes, both digits right: the carried ten above the column.
        picture(a, answer_once(read_column_sum, [](int sum) {
                    return std::to_string(sum % 10) + "\r" + std::to_string(sum / 10) + "\r";
                }),
                [] { run_fill_in_box(3); }, {{"\"You got it!\"", 1, "fill-in-carried-ten"}}, second_with_sum(17));

        // The worked count of 27 with its two ten-rods, midway and at the end.
        picture(a, answer_once(read_column_sum, [](int) { return std::string("1\r1\r "); }),
                [] { run_fill_in_box(3); },
                {{"\"5\"", 2, "worked-count-midway"}, {"\"Press space-bar\"", 1, "worked-count-27"}},
                second_with_sum(27));

        // The drill at 10 x 3.
        auto presses = std::make_shared<int>(0);
        picture(a, [presses](const TraceEvents&) -> std::string {
                    ++*presses;
                    if (*presses == 1) return "3";
                    return *presses <= 11 ? " " : "";
                },
                [] { run_times_drill(); }, {{"\"30\"", 1, "drill-10-x-3"}});
    }
}

}  // namespace
}  // namespace arith_test
