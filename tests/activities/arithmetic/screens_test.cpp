// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures of the second area's screens on a colour and a two-colour
// adapter, written to TALLYBROOK_OUTPUT_DIR/arithmetic-screens for a person
// to look at. Each test checks that its picture was written and that it
// matches its reference picture (VGA and CGA); one screen on one adapter runs
// alone as, say, --gtest_filter='*/ArithmeticScreens.ColumnBlocks/cga'.
#include <gtest/gtest.h>

#include <filesystem>

#include "activities/arithmetic/arithmetic.h"
#include "activity_driver.h"
#include "platform/graphics.h"
#include "problem_readers.h"
#include "support/screen_fixture.h"
#include "support/test_paths.h"

namespace arith_test {
namespace {

class ArithmeticScreens : public screen::HeadlessTestWithParam<screen::Adapter> {
protected:
    // Runs the activity with the child at the keys and takes the picture
    // after the n-th drawing of `after`; it is kept as ADAPTER-NAME.png.
    void picture(const Child& child, const std::function<void()>& activity, const std::string& after,
                 int occurrence, const std::string& name, long time_of_day = 36000) {
        const screen::Adapter& a = GetParam();
        const std::filesystem::path file = screen::output_file("arithmetic-screens", std::string(a.name) + "-" + name + ".png");
        std::filesystem::remove(file);
        start_activity_screen(a.driver, "Ann", child, {{after, occurrence, file.string()}}, time_of_day);
        run_until_keys_used_up(activity);
        ASSERT_TRUE(std::filesystem::exists(file)) << file;
        EXPECT_TRUE(screen::matches_reference(a, "arithmetic", file.stem().string(), file));
        pc::stop();
    }
};

// A block sum missed twice: the answer in the box and the counting blocks.
TEST_P(ArithmeticScreens, BlockSumCountingBlocks) {
    picture(answer_once(read_equation, [](const Equation& eq) {
                const std::string wrong = std::to_string(eq.answer() + 1) + "\r";
                return wrong + wrong + " ";
            }),
            [] { run_block_sum(1, 2, 3); }, "\"Press space-bar\"", 1, "block-sum-counting-blocks", 36004);
}

// The fourth right column answer: "Go Ann !" on its way to the right and,
// once it has gone, the big "Yes!".
Child right_column_answer() {
    return answer_once(read_column, [](const Column& c) { return std::to_string(c.answer()) + "\r"; });
}

void fourth_column_sum() {
    session.praise_count = 3;
    run_column_sum(3, 1, 3);
}

TEST_P(ArithmeticScreens, ColumnGoNameSliding) {
    picture(right_column_answer(), fourth_column_sum, "\"Go Ann !\"", 3, "column-go-name-sliding");
}

TEST_P(ArithmeticScreens, ColumnYesStays) {
    picture(right_column_answer(), fourth_column_sum, "\"Yes!\"", 4, "column-yes-stays");
}

// A column missed twice: the answer and the rows of blocks.
TEST_P(ArithmeticScreens, ColumnBlocks) {
    picture(answer_once(read_column, [](const Column& c) {
                return std::to_string(c.answer() + 1) + "\r" + std::to_string(c.answer() + 1) + "\r ";
            }),
            [] { run_column_sum(2, 2, 4); }, "\"Press space-bar\"", 1, "column-blocks", 36002);
}

// Fill in the boxes, both digits right: the carried ten above the column.
TEST_P(ArithmeticScreens, FillInCarriedTen) {
    picture(answer_once(read_column_sum, [](int sum) {
                return std::to_string(sum % 10) + "\r" + std::to_string(sum / 10) + "\r";
            }),
            [] { run_fill_in_box(3); }, "\"You got it!\"", 1, "fill-in-carried-ten", second_with_sum(17));
}

// The worked count of 27 with its two ten-rods, midway and at the end.
Child two_misses_of_the_ones() {
    return answer_once(read_column_sum, [](int) { return std::string("1\r1\r "); });
}

TEST_P(ArithmeticScreens, WorkedCountMidway) {
    picture(two_misses_of_the_ones(), [] { run_fill_in_box(3); }, "\"5\"", 2, "worked-count-midway",
            second_with_sum(27));
}

TEST_P(ArithmeticScreens, WorkedCount27) {
    picture(two_misses_of_the_ones(), [] { run_fill_in_box(3); }, "\"Press space-bar\"", 1, "worked-count-27",
            second_with_sum(27));
}

// The drill at 10 x 3.
TEST_P(ArithmeticScreens, DrillTenTimesThree) {
    auto presses = std::make_shared<int>(0);
    picture([presses](const TraceEvents&) -> std::string {
                ++*presses;
                if (*presses == 1) return "3";
                return *presses <= 11 ? " " : "";
            },
            [] { run_times_drill(); }, "\"30\"", 1, "drill-10-x-3");
}

INSTANTIATE_TEST_SUITE_P(Adapters, ArithmeticScreens, ::testing::ValuesIn(screen::usual_adapters), screen::by_name);

}  // namespace
}  // namespace arith_test
