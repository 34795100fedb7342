// SPDX-License-Identifier: GPL-3.0-or-later
// Column problems played by a child who reads the column from the trace.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "activities/arithmetic/arithmetic.h"
#include "activity_driver.h"
#include "problem_readers.h"
#include "platform/graphics.h"
#include "platform/speaker_clock.h"

namespace arith_test {
namespace {

class ColumnSum : public screen::HeadlessTest {
protected:
    // Starts a headless screen whose child reads the column once from the trace, keeps it in seen
    // and types keys(answer). set_right is reset to 0 so a right answer shows as 1. praise_count
    // is preset so each case picks its step of the praise.
    std::vector<TraceEvent> play(int box, int operation, int difficulty, int praise_before,
                                 const std::function<std::string(int answer)>& keys, int adapter = gfx::VGA,
                                 std::vector<Picture> pictures = {}, const char* name = "Ann") {
        start_activity_screen(adapter, name, answer_once(read_column, [&](const Column& column) {
            seen = column;
            return keys(seen.answer());
        }), std::move(pictures));
        session.set_right = 0;
        session.praise_count = static_cast<int16_t>(praise_before);
        run_until_keys_used_up([&] { run_column_sum(box, operation, difficulty); });
        return screen::trace_events();
    }

    // The column as the child read it. It is filled only when answer_once calls the lambda, so it
    // is valid after play returns.
    Column seen;
};

std::string right(int answer) { return std::to_string(answer) + "\r"; }
// A wrong answer is one more than the right one. For answer 7 this types "8\r7\r".
std::string second_right(int answer) { return std::to_string(answer + 1) + "\r" + right(answer); }

struct ColumnCase {
    const char* name;
    int box, operation, difficulty, praise_before;
    bool second_try;
    const char* praise;     // a praise text the screen shows
    bool slides;            // it steps to the right and off the screen
    std::vector<int> sound; // tones of the praise
};

// praise_before 0 to 3 picks which praise a right answer gets. Only the fourth uses the longer
// eight-tone tune instead of {880, 1080}.
const ColumnCase column_cases[] = {
    {"first right slides Yes!", 3, 1, 1, 0, false, "Yes!", true, {880, 1080}},
    {"second right stays", 1, 2, 2, 1, false, "Yes! Yes!", false, {880, 1080}},
    {"third right slides Go! Go!", 2, 1, 4, 2, false, "Go! Go!", true, {880, 1080}},
    {"fourth right slides the name", 3, 3, 2, 3, false, "Go Ann !", true, {196, 220, 261, 293, 220, 261, 293, 329}},
    {"third right on the second try", 2, 2, 3, 2, true, "Yes! Yes!", true, {880, 1080}},
    {"fourth right on the second try stays", 1, 3, 1, 3, true, "Go Ann !", false, {196, 220, 261, 293, 220, 261, 293, 329}},
};

TEST_F(ColumnSum, RightAnswersEarnEscalatingPraise) {
    for (const ColumnCase& c : column_cases) {
        SCOPED_TRACE(c.name);
        const std::vector<TraceEvent> events =
            play(c.box, c.operation, c.difficulty, c.praise_before, c.second_try ? second_right : right);
        EXPECT_EQ(session.set_right, 1);
        EXPECT_EQ(session.praise_count, c.praise_before + 1);
        EXPECT_TRUE(has_run(tones(events), c.sound));

        // Collects the x of every lit drawing of the praise. A sliding praise is drawn many times,
        // while one that stays is drawn once.
        std::vector<int> xs;
        for (const TraceEvent& e : events)
            if (e.kind == "text" && e.text == c.praise && e.colour != 0) xs.push_back(e.x);
        ASSERT_FALSE(xs.empty());
        if (c.slides) {
            // From the middle in steps to the right, ending at the right edge.
            ASSERT_GE(xs.size(), 8u);
            EXPECT_EQ(xs.front(), session.max_x / 2);
            // Only the drawings before the last must rise. The last is checked on its own against
            // the right edge.
            EXPECT_TRUE(std::is_sorted(xs.begin(), xs.end() - 1));
            EXPECT_EQ(xs.back(), session.max_x);
        } else {
            EXPECT_EQ(xs.size(), 1u);
        }
        if (c.praise_before == 3 && !c.second_try) {
            EXPECT_EQ(count_text(events, "Yes!"), 4) << "the big Yes! stays";
        }
        pc::stop();
    }
}

TEST_F(ColumnSum, AFourCharacterAnswerEndsTheEntryByItself) {
    // Four characters without Enter: the entry ends at the fourth and the
    // answer (wrong, as 1111 always is) is judged at once.
    const std::vector<TraceEvent> events = play(3, 1, 2, 0, [](int) { return std::string("1111") + "1111" + " "; });
    EXPECT_EQ(session.set_right, 0);
    int keys = 0, enters = 0;
    for (const TraceEvent& e : events) {
        if (e.kind == "key") ++keys;
        if (e.kind == "key" && e.value == 13) ++enters;
    }
    // 4 + 4 + 1 keys, with no Enter among them, so both entries ended at their fourth character.
    EXPECT_EQ(keys, 9);
    EXPECT_EQ(enters, 0);
    EXPECT_EQ(count_text(events, "Please try again."), 1);
    EXPECT_EQ(count_text(events, "Press space-bar"), 1);
}

TEST_F(ColumnSum, TheEasiestSumsMayHaveAZeroAndAnEmptyAnswerIsNotIt) {
    // Find a first problem of difficulty 1 whose boxed first number is 0.
    long start = -1;
    // Mirrors the first draws of a difficulty-1 addition, a total of 3 to 8 and then its first
    // part. A seed whose part is 0 is wanted. For example, a total of 5 and a second draw of 10
    // give 10 % 5 == 0.
    for (long t = 36000; t < 36000 + 200 && start < 0; ++t) {
        pc::srand(static_cast<unsigned>(t));
        const int total = pc::rand() % 6 + 3;
        if (pc::rand() % total == 0) start = t;
    }
    ASSERT_GE(start, 0);
    start_activity_screen(gfx::VGA, "Ann", answer_once(read_column, [&](const Column& column) {
        seen = column;
        // An empty entry never counts as right, even where the answer is 0. So two bare Enters use
        // up both tries, and the space ends the problem.
        return std::string("\r\r ");  // Enter alone, twice
    }), {}, start);
    run_until_keys_used_up([] { run_column_sum(1, 1, 1); });
    // The found seed really did box a zero, so the bare Enters were refused and not judged wrong
    // on their number.
    EXPECT_EQ(seen.answer(), 0);
    EXPECT_EQ(session.set_right, 0);
    EXPECT_EQ(count_text(screen::trace_events(), "Press space-bar"), 1);
}

}  // namespace
}  // namespace arith_test
