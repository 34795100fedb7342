// SPDX-License-Identifier: GPL-3.0-or-later
// Counting-block sums played by a child who reads the equation from the
// trace and answers right or wrong on purpose.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "activities/arithmetic/arithmetic.h"
#include "activities/arithmetic/arithmetic_parts.h"
#include "activity_driver.h"
#include "kit/headless_screen.h"
#include "problem_readers.h"
#include "platform/graphics.h"

namespace arith_test {
namespace {

class BlockSum : public screen::HeadlessTest {
protected:
    // Plays one problem; the equation the child saw is kept.
    // The set so far has 7 right answers (set_right) and praise_before
    // praised ones (praise_count).
    std::vector<TraceEvent> play(int box, int operation, int difficulty, Tries tries, int praise_before = 0,
                                 int adapter = gfx::VGA, std::vector<Picture> pictures = {}) {
        start_activity_screen(adapter, "Ann", answer_once(read_equation, [&](const Equation& eq) {
            seen = eq;
            return answer_keys(tries, seen.answer());
        }), std::move(pictures));
        session.set_right = 7;
        session.praise_count = static_cast<int16_t>(praise_before);
        run_until_keys_used_up([&] { run_block_sum(box, operation, difficulty); });
        return screen::trace_events();
    }

    Equation seen;
};

struct PraiseCase {
    const char* name;
    int box, operation, difficulty;
    int praise_before;
    Tries tries;
    bool right;
    const char* praise;    // the praise line, "" for none
    bool second_place;     // written at three quarters of the height
};

const PraiseCase praise_cases[] = {
    {"first right, sum", 2, 1, 1, 0, Tries::right, true, "Yes!", false},
    {"second right, first box", 1, 1, 3, 1, Tries::right, true, "Yes! Yes!", false},
    {"third right, result box", 3, 2, 4, 2, Tries::right, true, "Yes! Yes! Yes!", false},
    {"fourth right, product", 2, 3, 1, 3, Tries::right, true, "Yes! Yes! Yes! Ann !", false},
    {"right on the second try", 2, 1, 2, 1, Tries::second_right, true, "Yes! Yes!", true},
    {"fourth right on the second try", 1, 3, 2, 3, Tries::second_right, true, "Yes! Yes! Yes! Ann !", true},
    {"letter refused, then right", 2, 2, 1, 0, Tries::letter_then_right, true, "Yes!", false},
    {"two misses", 3, 1, 1, 2, Tries::two_misses, false, "", false},
    {"Enter alone gives the first answer again", 2, 1, 1, 0, Tries::enter_resubmits, false, "", false},
};

TEST_F(BlockSum, AnswersArePraisedAndCountedByTheirTry) {
    for (const PraiseCase& c : praise_cases) {
        SCOPED_TRACE(c.name);
        const std::vector<TraceEvent> events = play(c.box, c.operation, c.difficulty, c.tries, c.praise_before);
        EXPECT_EQ(session.set_right, c.right ? 8 : 7);
        EXPECT_EQ(session.praise_count, c.praise_before + (c.right ? 1 : 0));
        if (c.right) {
            const int y = c.second_place ? session.max_y / 4 * 3 : session.max_y / 6 * 5;
            bool praised = false;
            for (const TraceEvent& e : events)
                if (e.kind == "text" && e.text == c.praise && e.colour != 0 && e.x == session.max_x / 2 && e.y == y)
                    praised = true;
            EXPECT_TRUE(praised) << c.praise;
            if (c.praise_before < 3) {
                EXPECT_TRUE(has_run(tones(events), {880, 1080}));
            } else {
                EXPECT_TRUE(has_run(tones(events), {261, 261, 392, 440, 466, 440, 523}));  // the end-of-set tune
            }
        } else {
            // After the second answer the right number is written into the
            // box, and the blocks wait for a key.
            size_t second_answer = 0;
            int enters = 0;
            for (size_t i = 0; i < events.size(); ++i)
                if (events[i].kind == "key" && events[i].value == 13 && ++enters == 2) second_answer = i;
            ASSERT_GT(second_answer, 0u);
            bool written = false;
            for (size_t i = second_answer; i < events.size(); ++i)
                if (events[i].kind == "text" && events[i].text == std::to_string(seen.answer()) &&
                    events[i].y == seen.y && events[i].colour != 0)
                    written = true;
            EXPECT_TRUE(written);
            EXPECT_EQ(count_text(events, "Press space-bar"), 1);
        }
        if (c.tries == Tries::letter_then_right) {
            // The letter costs a double beep and no place in the entry.
            EXPECT_TRUE(has_run(tones(events), {187, 107}));
        }
        pc::stop();
    }
}

TEST_F(BlockSum, TheFourthFirstTryLeavesYesYesAndTheNameFloatsAway) {
    const std::vector<TraceEvent> events = play(2, 1, 1, Tries::right, 3);
    const int line_y = session.max_y / 6 * 5;
    std::vector<const TraceEvent*> name_steps;
    int last_yes_yes = -1, last_praise_erase = -1;
    for (size_t i = 0; i < events.size(); ++i) {
        const TraceEvent& e = events[i];
        if (e.kind != "text") continue;
        if (e.text == "Ann" && e.colour != 0) name_steps.push_back(&e);
        if (e.text == "Yes! Yes!" && e.y == line_y && e.colour != 0) last_yes_yes = static_cast<int>(i);
        if (e.text == "Yes! Yes! Yes! Ann !" && e.colour == 0) last_praise_erase = static_cast<int>(i);
    }
    ASSERT_EQ(name_steps.size(), 14u);
    for (size_t i = 1; i < name_steps.size(); ++i) {
        EXPECT_GT(name_steps[i]->x, name_steps[i - 1]->x);
        EXPECT_LT(name_steps[i]->y, name_steps[i - 1]->y);
    }
    EXPECT_GT(last_yes_yes, last_praise_erase);
    bool yes_yes_erased = false;
    for (size_t i = static_cast<size_t>(last_yes_yes) + 1; i < events.size(); ++i)
        if (events[i].kind == "text" && events[i].text == "Yes! Yes!" && events[i].colour == 0) yes_yes_erased = true;
    EXPECT_FALSE(yes_yes_erased);
}

// Wrong answers that fill the entry end it and stay drawn, wider than the
// box: after two of them the screen is the one two short wrong answers
// leave, with the right answer and the whole equation and nothing else.
TEST_F(BlockSum, FullWrongAnswersLeaveNothingBehind) {
    struct Case {
        int adapter, box, operation, difficulty;
    };
    for (const Case& c : {Case{gfx::VGA, 2, 1, 3}, Case{gfx::VGA, 3, 1, 4}, Case{gfx::CGA, 1, 2, 3}}) {
        SCOPED_TRACE(testing::Message() << "adapter " << c.adapter << " box " << c.box);
        play(c.box, c.operation, c.difficulty, Tries::two_misses, 0, c.adapter);
        const std::vector<unsigned> short_misses = kit_test::snapshot();
        const int answer = seen.answer();
        pc::stop();
        play(c.box, c.operation, c.difficulty, Tries::two_full_misses, 0, c.adapter);
        ASSERT_EQ(seen.answer(), answer);
        EXPECT_TRUE(kit_test::snapshot() == short_misses);
        pc::stop();
    }
}

// A group of 27 blocks stands whole between the equation's box and the
// space-bar box, also on the short screens.
TEST_F(BlockSum, BigGroupsStayBetweenTheEquationAndTheSpaceBarBox) {
    for (int adapter : {gfx::VGA, gfx::CGA, gfx::HERCMONO}) {
        SCOPED_TRACE(testing::Message() << "adapter " << adapter);
        kit_test::start_screen(adapter, "Space");
        const int u = session.max_x / 70, v = session.max_y / 34;
        const int my = session.max_y;
        draw_counting_blocks(27, 9, 18);
        const int below_equation = my / 10 * 6 + my / 10 / 4 + 1;
        const int above_prompt = my / 10 * 9 + my / 50 - 1;
        EXPECT_EQ(kit_test::lit_in(u * 8, below_equation, u * 17, above_prompt), 27 * (u + 1) * (v + 1));
        EXPECT_EQ(kit_test::lit_in(u * 8, 0, u * 17, below_equation - 1), 0);
        pc::stop();
    }
}

}  // namespace
}  // namespace arith_test
