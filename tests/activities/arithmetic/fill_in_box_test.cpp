// SPDX-License-Identifier: GPL-3.0-or-later
// Fill in the box: column addition with carrying, digit by digit, played by
// a child who adds up the column read from the trace.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>

#include "activities/arithmetic/arithmetic.h"
#include "activity_driver.h"
#include "kit/headless_screen.h"
#include "problem_readers.h"
#include "platform/graphics.h"
#include "platform/speaker_clock.h"

namespace arith_test {
namespace {

struct FillCase {
    const char* name;
    int sum;
    Plan plan;
    bool right;
    const char* heading;
};

const FillCase fill_cases[] = {
    {"one digit", 6, Plan::right, true, "Fill in the box..."},
    {"exactly ten", 10, Plan::right, true, "Fill in the boxes..."},
    {"ones on the second try", 14, Plan::ones_second_try, true, "Fill in the boxes..."},
    {"tens on the second try", 20, Plan::tens_second_try, true, "Fill in the boxes..."},
    {"two digits for one box", 10, Plan::two_digits_then_right, true, "Fill in the boxes..."},
    {"ones missed twice", 8, Plan::ones_missed, false, "Fill in the box..."},
    {"tens missed twice", 19, Plan::tens_missed, false, "Fill in the boxes..."},
};

class FillInBox : public screen::HeadlessTest {
protected:
    std::vector<TraceEvent> play(int sum, Plan plan, int adapter = gfx::VGA, std::vector<Picture> pictures = {}) {
        const long second = second_with_sum(sum);
        EXPECT_GE(second, 0);
        start_activity_screen(adapter, "Ann", answer_once(read_column_sum, [&](int sum) {
            seen_sum = sum;
            return fill_keys(plan, seen_sum);
        }), std::move(pictures), second);
        session.set_right = 2;
        run_until_keys_used_up([] { run_fill_in_box(3); });
        return screen::trace_events();
    }

    int seen_sum = -1;
};

TEST_F(FillInBox, DigitByDigitWithCarrying) {
    for (const FillCase& c : fill_cases) {
        SCOPED_TRACE(c.name);
        const std::vector<TraceEvent> events = play(c.sum, c.plan);
        EXPECT_EQ(seen_sum, c.sum);
        EXPECT_EQ(session.set_right, c.right ? 3 : 2);
        EXPECT_EQ(count_text(events, c.heading), 1);
        // The praise of a finished two-digit sum stays; a one-digit sum has only "Yes!".
        EXPECT_EQ(count_text(events, "You got it!"), c.right && c.sum > 9 ? 1 : 0);
        EXPECT_EQ(count_text(events, "Press space-bar"), c.right ? 0 : 1);
        EXPECT_EQ(count_text(events, "Enter one digit only!"), c.plan == Plan::two_digits_then_right ? 1 : 0);
        if (c.right && c.sum > 9) {
            // The carried ten is written small just above the top number.
            const int uy = session.max_y / 24;
            bool carried = false;
            for (const TraceEvent& e : events)
                if (e.kind == "text" && e.colour != 0 && e.text == std::to_string(c.sum / 10) && e.y == uy * 6 - uy / 2)
                    carried = true;
            EXPECT_TRUE(carried);
        }
        // The screen units are handed back as the menus expect them.
        EXPECT_EQ(session.unit_x, session.max_x / 10);
        EXPECT_EQ(session.unit_y, session.max_y / 12);
        pc::stop();
    }
}

TEST_F(FillInBox, TheWorkedCountOfTwentySevenGathersTwoTenRods) {
    const std::vector<TraceEvent> events = play(27, Plan::ones_missed);
    ASSERT_EQ(seen_sum, 27);
    // Each ten-rod slides its line in eleven steps, each with a 200 Hz beep.
    const std::vector<int> t = tones(events);
    EXPECT_EQ(std::count(t.begin(), t.end(), 200), 22);
    // The count ends showing 2 and 7 at the answer place.
    const int x_c = session.max_x / 10 * 6;
    const int y_c = (session.max_y / 24) * 16 + (session.max_y / 24) / 2;
    std::string tens_shown, ones_shown;
    for (const TraceEvent& e : events) {
        if (e.kind != "text" || e.y != y_c) continue;
        if (e.x == x_c) ones_shown = e.colour ? e.text : "";
        if (e.x == x_c - (session.max_x / 24) * 2) tens_shown = e.colour ? e.text : "";
    }
    EXPECT_EQ(tens_shown, "2");
    EXPECT_EQ(ones_shown, "7");
    // One block tone per unit of each row: 9, 9 and 9.
    EXPECT_EQ(std::count(t.begin(), t.end(), 930), 9);
    EXPECT_EQ(std::count(t.begin(), t.end(), 730), 9);
    EXPECT_EQ(std::count(t.begin(), t.end(), 530), 9);
    EXPECT_EQ(std::count(t.begin(), t.end(), 1130), 0);
}

// A refused answer leaves neither its message nor gaps in the box outlines:
// the finished problem looks as it does when the digits came at once.
TEST_F(FillInBox, RefusedAnswersLeaveNothingBehind) {
    for (int adapter : {gfx::VGA, gfx::CGA}) {
        for (Plan plan : {Plan::two_digits_then_right, Plan::three_digits_then_right}) {
            SCOPED_TRACE(testing::Message() << "adapter " << adapter << " plan " << static_cast<int>(plan));
            play(13, Plan::right, adapter);
            const std::vector<unsigned> at_once = kit_test::snapshot();
            pc::stop();
            const std::vector<TraceEvent> events = play(13, plan, adapter);
            EXPECT_EQ(count_text(events, "Enter one digit only!"), 1);
            EXPECT_TRUE(kit_test::snapshot() == at_once);
            pc::stop();
        }
    }
}

}  // namespace
}  // namespace arith_test
