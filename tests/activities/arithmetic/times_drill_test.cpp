// SPDX-License-Identifier: GPL-3.0-or-later
// The multiplication tables drill: one line and one group of blocks per key,
// up the table, down again and up, until Q.
#include <gtest/gtest.h>

#include "activities/arithmetic/arithmetic.h"
#include "activity_driver.h"
#include "platform/graphics.h"

namespace arith_test {
namespace {

// Lit pixels in the block area below the table line.
int block_pixels() {
    const pc::detail::Screen& s = pc::detail::screen();
    const int top = session.max_y / 12 * 7 - 2;
    int lit = 0;
    for (int y = top; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x)
            if (s.pixels[static_cast<size_t>(y) * s.width + x] != 0) ++lit;
    return lit;
}

struct Step {
    int multiplier = 0;     // the k shown, 0 for none
    int product = 0;
    int blocks = 0;         // lit pixels of the groups, in cells
};

class TimesDrill : public screen::HeadlessTest {
protected:
    // Chooses the table with `choice` (after the refused keys), then presses
    // Space `steps` times and Q; records what each key showed.
    std::vector<Step> play(const std::string& refused, char choice, int steps, char quit = 'Q') {
        std::vector<Step> shown;
        int pressed = -1;
        start_activity_screen(gfx::VGA, "Ann", [&, steps](const TraceEvents& trace) -> std::string {
            if (pressed == -1) {
                pressed = 0;
                return refused + choice;
            }
            if (pressed > 0) shown.push_back(current_line(trace));
            if (pressed > steps) return "";
            ++pressed;
            return std::string(1, pressed > steps ? quit : ' ');
        });
        run_until_keys_used_up([] { run_times_drill(); });
        returned = pressed > steps;
        return shown;
    }

    // The line k x n = product as drawn last, and the blocks on the screen.
    Step current_line(const TraceEvents& trace) {
        Step step;
        const int mul_x = session.max_x / 20 * 6;
        const int prod_x = session.max_x / 40 * 28;
        for (const TraceEvent& e : since_last_clear(trace)) {
            if (e.kind != "text" || e.y != session.max_y / 3) continue;
            if (e.x == mul_x) step.multiplier = e.colour ? std::stoi(e.text) : 0;
            if (e.x == prod_x) step.product = e.colour ? std::stoi(e.text) : 0;
        }
        const int cell = (session.max_x / 70 + 1) * (session.max_y / 34 + 1);
        step.blocks = block_pixels() / cell;
        return step;
    }

    bool returned = false;
};

TEST_F(TimesDrill, EveryKeyStepsUpAndDownTheTable) {
    struct Case {
        char table;
        int steps;
        std::vector<int> multipliers;
    };
    const Case cases[] = {
        {'3', 12, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 9, 8}},
        {'5', 11, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 9}},
        {'2', 21, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 2, 3}},
        {'1', 22, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 19, 18}},
        {'4', 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("table ") + c.table);
        const std::vector<Step> shown = play("", c.table, c.steps);
        EXPECT_TRUE(returned);
        ASSERT_EQ(shown.size(), c.multipliers.size());
        const int n = c.table - '0';
        for (size_t i = 0; i < shown.size(); ++i) {
            SCOPED_TRACE("key " + std::to_string(i + 1));
            EXPECT_EQ(shown[i].multiplier, c.multipliers[i]);
            EXPECT_EQ(shown[i].product, c.multipliers[i] * n);
            EXPECT_EQ(shown[i].blocks, c.multipliers[i] * n) << "one block per unit of the product";
        }
        pc::stop();
    }
}

TEST_F(TimesDrill, OnlyATableDigitChoosesAndQuitEndsAtOnce) {
    const std::vector<Step> shown = play("a0 6\x1b", '3', 0, 'q');
    EXPECT_TRUE(returned);
    EXPECT_TRUE(shown.empty());
    const std::vector<TraceEvent> events = screen::trace_events();
    const std::vector<int> t = tones(events);
    EXPECT_EQ(std::count(t.begin(), t.end(), 237), 5) << "every refused key beeps";
    EXPECT_EQ(count_text(events, "Press 3 again or Q to quit."), 1);
    EXPECT_EQ(count_text(events, "x 3 ="), 4);
    // Quit as the first key shows no line and no block.
    EXPECT_EQ(block_pixels(), 0);
}

}  // namespace
}  // namespace arith_test
