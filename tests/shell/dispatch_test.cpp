// SPDX-License-Identifier: GPL-3.0-or-later
// The menu choices run the activities that the student's level calls for,
// with the right arguments, and record the set in the right slot.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/speaker_clock.h"
#include "records/student_table.h"
#include "shell/dispatch.h"
#include "shell/session_state.h"
#include "support/scenario.h"

namespace {

// One call the dispatch made, with its integer arguments.
struct Call {
    // Name of the activity hook that fired; work() and every assertion match on these strings.
    std::string what;
    // Up to three integer arguments of the hook in call order; hooks with fewer arguments leave
    // the rest at zero.
    int a = 0, b = 0, c = 0;
    std::string names;   // word problems: "name_a/name_b/object"
};

// The hooks are lambdas with no captures, so they record into this file-scope list; SetUp clears
// it before each scenario.
std::vector<Call> calls;

// Puts an empty names field on every non-word call; only the word hook fills names.
void log(const std::string& what, int a = 0, int b = 0, int c = 0) { calls.push_back({what, a, b, c, ""}); }

// Every problem counts as answered right, so the recorded set shows whether
// set_right was reset before the set and how many problems ran.
void right_answer() { session.set_right = static_cast<int16_t>(session.set_right + 1); }

// Aggregate initialisation is positional, so these lambdas must follow the order of the
// ActivityHooks fields. The block, column, fill and more hooks count one right answer each. The
// drill hook sets praise_count to 7, so a later zero shows the dispatch reset it. The record hook
// captures set_right at the moment of recording.
const ActivityHooks recorder = {
    [] { log("clear"); },
    [](int level) { log("shape", level); },
    [] { log("number", current_record().progress[SLOT_COUNTING].level); },
    [](int limit, int x, int y) { log("tens", limit, x, y); },
    [](int box, int op, int difficulty) { log("block", box, op, difficulty); right_answer(); },
    [](int box, int op, int difficulty) { log("column", box, op, difficulty); right_answer(); },
    [](int addends) { log("fill", addends); right_answer(); },
    [] { log("drill"); session.praise_count = 7; },
    [](int level) { log("more", level); right_answer(); },
    [] { log("demo"); },
    [] { log("offer"); },
    [](int hour, int kind) { log("time", hour, kind); },
    [] { log("fractions"); },
    [](int level, int kind, const char* a, const char* b, const char* object) {
        // Joins the three names with slashes; the word test splits on the first two slashes, which
        // works because none of the names it writes contains one.
        calls.push_back({"word", level, kind, 0, std::string(a) + "/" + b + "/" + object});
    },
    [](int slot_word) { log("record", slot_word, session.set_right); },
};

class Dispatch : public ::testing::Test {
protected:
    // Runs before each TEST_F and again inside the loops, so each case or seed starts from one
    // student, an empty call list and a fresh session.
    void SetUp() override {
        calls.clear();
        students = scenario::students({{"Ann", "Lee"}});
        session = SessionState{};
        // The screen extents feed the tens-frame position, which the counting test checks as 639 /
        // 70 * 40 = 360 and 479 / 34 * 16 = 224.
        session.max_x = 639;
        session.max_y = 479;
        // Four problems per set is why most cases below expect four calls and record a count of 4.
        session.problems_per_set = 4;
        session.current_student = 0;
    }
    // Returns a reference into the first student's progress. Writing through it sets the level the
    // dispatch reads, and reading it afterwards shows what the dispatch stored back.
    int16_t& level(int slot) { return students.records[0].progress[slot].level; }

    // The calls other than screen clearing.
    static std::vector<Call> work() {
        // Clear-screen calls are dropped, so the assertions index only the activity calls.
        std::vector<Call> w;
        for (const Call& c : calls)
            if (c.what != "clear") w.push_back(c);
        return w;
    }
};

// An expected problem: its name, the range its first argument may take, and
// the other two arguments.
struct Expect {
    std::string what;
    // low..high bounds the first argument, which may be drawn at random. b and c must match
    // exactly, except for fill problems, where the loop skips them.
    int low, high, b, c;
};

struct ArithCase {
    char key;
    int16_t level;
    // Problems listed in the order the dispatch must run them, with the drill and record calls
    // excluded.
    std::vector<Expect> problems;   // in order, drill and record excluded
    // When set, a drill call must come before every problem.
    bool drill;
    // Expected first argument of the record call, or -1 when the level must run nothing to record.
    int record;                     // slot word recorded, -1 none
    // The level expected in the slot after the run. Multiplication level 1 must leave 2, while the
    // other cases expect the level unchanged.
    int16_t level_after;
};

TEST_F(Dispatch, ArithmeticLevelsRunTheirProblems) {
    const ArithCase cases[] = {
        // Addition, slot 1.
        {'1', 1, {{"block", 2, 2, 1, 1}, {"block", 2, 2, 1, 1}, {"block", 2, 2, 1, 1}, {"block", 2, 2, 1, 1}}, false, 3, 1},
        {'1', 2, {{"block", 1, 2, 1, 1}, {"column", 2, 2, 1, 1}, {"block", 1, 2, 1, 1}, {"column", 2, 2, 1, 1}}, false, 3, 2},
        {'1', 3, {{"column", 1, 2, 1, 2}, {"block", 1, 2, 1, 2}, {"column", 1, 2, 1, 2}, {"block", 1, 2, 1, 2}}, false, 3, 3},
        {'1', 4, {{"block", 1, 3, 1, 3}, {"column", 1, 3, 1, 2}, {"block", 1, 3, 1, 3}, {"column", 1, 3, 1, 2}}, false, 3, 4},
        {'1', 5, {{"column", 1, 3, 1, 3}, {"block", 1, 3, 1, 3}, {"column", 1, 3, 1, 3}, {"block", 1, 3, 1, 3}}, false, 3, 5},
        {'1', 6, {{"column", 1, 3, 1, 4}, {"column", 1, 3, 1, 4}, {"column", 1, 3, 1, 4}, {"column", 1, 3, 1, 4}}, false, 3, 6},
        {'1', 7, {{"column", 1, 3, 1, 4}, {"column", 1, 3, 1, 4}, {"column", 1, 3, 1, 4}, {"column", 1, 3, 1, 4}}, false, 3, 7},
        {'1', 8, {{"fill", 3, 3, 0, 0}, {"fill", 3, 3, 0, 0}, {"fill", 3, 3, 0, 0}, {"fill", 3, 3, 0, 0}}, false, 3, 8},
        {'1', 9, {{"fill", 3, 3, 0, 0}, {"fill", 3, 3, 0, 0}, {"fill", 3, 3, 0, 0}, {"fill", 3, 3, 0, 0}}, false, 3, 9},
        {'1', 10, {}, false, -1, 10},
        {'1', 0, {}, false, -1, 0},
        {'1', -1, {}, false, -1, -1},
        // Subtraction, slot 2.
        {'2', 1, {{"block", 2, 2, 2, 1}, {"block", 2, 2, 2, 1}, {"block", 2, 2, 2, 1}, {"block", 2, 2, 2, 1}}, false, 6, 1},
        {'2', 2, {{"block", 1, 2, 2, 1}, {"column", 2, 2, 2, 1}, {"block", 1, 2, 2, 1}, {"column", 2, 2, 2, 1}}, false, 6, 2},
        {'2', 3, {{"column", 1, 3, 2, 2}, {"block", 1, 3, 2, 2}, {"column", 1, 3, 2, 2}, {"block", 1, 3, 2, 2}}, false, 6, 3},
        {'2', 4, {{"block", 1, 3, 2, 3}, {"column", 1, 3, 2, 2}, {"block", 1, 3, 2, 3}, {"column", 1, 3, 2, 2}}, false, 6, 4},
        {'2', 5, {{"column", 1, 3, 2, 3}, {"block", 1, 3, 2, 4}, {"column", 1, 3, 2, 3}, {"block", 1, 3, 2, 4}}, false, 6, 5},
        {'2', 6, {{"column", 1, 3, 2, 4}, {"column", 1, 3, 2, 4}, {"column", 1, 3, 2, 4}, {"column", 1, 3, 2, 4}}, false, 6, 6},
        {'2', 7, {{"column", 3, 3, 2, 4}, {"column", 3, 3, 2, 4}}, false, 6, 7},
        {'2', 8, {}, false, -1, 8},
        // Multiplication, slot 3: the drill first; level 1 is the drill alone.
        {'3', 1, {}, true, -1, 2},
        {'3', 2, {{"block", 2, 2, 3, 1}, {"block", 2, 2, 3, 1}, {"block", 2, 2, 3, 1}, {"block", 2, 2, 3, 1}}, true, 9, 2},
        {'3', 3, {{"block", 1, 3, 3, 2}, {"column", 2, 2, 3, 1}, {"block", 1, 3, 3, 2}, {"column", 2, 2, 3, 1}}, true, 9, 3},
        {'3', 4, {{"column", 1, 3, 3, 2}, {"column", 1, 3, 3, 2}, {"column", 1, 3, 3, 2}, {"column", 1, 3, 3, 2}}, true, 9, 4},
        {'3', 5, {}, false, -1, 5},
        {'3', 0, {}, false, -1, 0},
    };
    // Maps key '1'..'3' to its progress slot through t.key - '1'.
    const int slots[] = {SLOT_ADD, SLOT_SUBTRACT, SLOT_MULTIPLY};

    for (const ArithCase& t : cases) {
        SCOPED_TRACE(std::string("key ") + t.key + " level " + std::to_string(t.level));
        const int slot = slots[t.key - '1'];
        // Boxes drawn at random must cover their whole range over many sets.
        std::vector<std::set<int>> boxes(t.problems.size());
        // Forty seeds per case give the random box choice room to hit every value its range
        // allows; the check after the loop counts them.
        for (unsigned seed = 1; seed <= 40; ++seed) {
            SetUp();
            pc::srand(seed);
            level(slot) = t.level;
            // Leftover counts: the record must report exactly the problem count, which proves
            // set_right was zeroed before the set began.
            session.set_right = 9;       // left over from an earlier set
            // Preset so the drill cases can show praise_count ends at 0, not at this 9 nor at the
            // hook's 7.
            session.praise_count = 9;
            run_arith_choice(t.key, recorder);

            std::vector<Call> w = work();
            std::size_t next = 0;
            if (t.drill) {
                ASSERT_FALSE(w.empty());
                EXPECT_EQ(w[0].what, "drill");
                next = 1;
            }
            // Expected call count is drill + problems + record. For example, key '3' at level 2
            // gives 1 + 4 + 1 = 6, and key '1' at level 10 gives 0 + 0 + 0 = 0.
            ASSERT_EQ(w.size(), next + t.problems.size() + (t.record >= 0 ? 1 : 0));
            for (std::size_t p = 0; p < t.problems.size(); ++p, ++next) {
                const Expect& e = t.problems[p];
                const Call& c = w[next];
                EXPECT_EQ(c.what, e.what) << "problem " << p;
                EXPECT_GE(c.a, e.low) << "problem " << p;
                EXPECT_LE(c.a, e.high) << "problem " << p;
                // Fill problems carry only the addend count, so their unused b and c are not
                // checked.
                if (e.what != "fill") {
                    EXPECT_EQ(c.b, e.b) << "problem " << p;
                    EXPECT_EQ(c.c, e.c) << "problem " << p;
                }
                // Collects each problem position's first argument across seeds for the coverage
                // check below.
                boxes[p].insert(c.a);
            }
            if (t.record >= 0) {
                EXPECT_EQ(w[next].what, "record");
                EXPECT_EQ(w[next].a, t.record);
                // set_right was reset before the set: only this set's answers.
                EXPECT_EQ(w[next].b, static_cast<int>(t.problems.size()));
            }
            EXPECT_EQ(level(slot), t.level_after);
            // Multiplication level 1 is the drill alone, so there is no set after it to require
            // the reset.
            if (t.drill && !t.problems.empty()) {
                EXPECT_EQ(session.praise_count, 0) << "reset after the drill";
            }
        }
        // Each position must have taken every value in its range. For example, low 1 and high 3
        // need three distinct boxes over the 40 seeds, while low 2 and high 2 need one.
        for (std::size_t p = 0; p < t.problems.size(); ++p)
            EXPECT_EQ(static_cast<int>(boxes[p].size()), t.problems[p].high - t.problems[p].low + 1) << "problem " << p;
    }
}

struct CountingCase {
    int16_t level;
    // When true, the number-pattern hook raises the stored level by one, simulating a passed
    // pattern.
    bool number_pattern_passes;   // the number patterns raise the level by one
    // Level passed to all four shape calls, which may differ from the stored level.
    int shape_level;
    // Stored level seen by the number-pattern hook, which reads the record itself rather than
    // taking an argument.
    int16_t level_at_number_pattern;
    int tens_limit;
    int16_t level_after;
};

TEST_F(Dispatch, CountingRepairsItsLevel) {
    const CountingCase cases[] = {
        {1, false, 1, 1, 18, 1},
        {2, false, 1, 2, 18, 2},
        {5, false, 4, 5, 33, 5},
        {5, true, 4, 5, 38, 6},
        {6, false, 5, 2, 18, 2},           // above the top: played at 5, stored back to 2
        {7, false, 1, 2, 18, 2},
        {0, false, 1, 0, 13, 0},
        {-1, false, 1, 2, 18, 2},          // a negative level counts as large
        {-32768, false, 1, 2, 18, 2},
    };
    for (const CountingCase& t : cases) {
        SCOPED_TRACE("level " + std::to_string(t.level) + (t.number_pattern_passes ? " passing" : ""));
        SetUp();
        level(SLOT_COUNTING) = t.level;
        // A copy of the table, so replacing number_pattern leaves the shared recorder untouched
        // for the other cases.
        ActivityHooks hooks = recorder;
        if (t.number_pattern_passes) {
            hooks.number_pattern = [] {
                log("number", current_record().progress[SLOT_COUNTING].level);
                ++current_record().progress[SLOT_COUNTING].level;
            };
        }
        run_counting_sequence(hooks);

        const std::vector<Call> w = work();
        // Four shapes, one number pattern and one tens frame, with no record call.
        ASSERT_EQ(w.size(), 6u);
        for (int p = 0; p < 4; ++p) {
            EXPECT_EQ(w[p].what, "shape");
            EXPECT_EQ(w[p].a, t.shape_level);
        }
        EXPECT_EQ(w[4].what, "number");
        EXPECT_EQ(w[4].a, t.level_at_number_pattern);
        EXPECT_EQ(w[5].what, "tens");
        EXPECT_EQ(w[5].a, t.tens_limit);
        // The tens position comes from the screen size set in SetUp: 639 / 70 * 40 and 479 / 34 *
        // 16 in integer division.
        EXPECT_EQ(w[5].b, 639 / 70 * 40);
        EXPECT_EQ(w[5].c, 479 / 34 * 16);
        EXPECT_EQ(level(SLOT_COUNTING), t.level_after);
    }
}

TEST_F(Dispatch, WhichIsMorePlaysAnyLevelUpToFive) {
    struct Case { int16_t level; int played; int tens_limit; };
    // Each case is level, the level played and the tens limit. Levels above 5 play at 5, while 0
    // and -2 are passed through as they are.
    const Case cases[] = {{1, 1, 18}, {4, 4, 33}, {5, 5, 38}, {6, 5, 38}, {9, 5, 38}, {0, 0, 13}, {-2, -2, 3}};
    for (const Case& t : cases) {
        SCOPED_TRACE("level " + std::to_string(t.level));
        SetUp();
        level(SLOT_MORE_OR_LESS) = t.level;
        // A leftover count; the record's 4 shows it was reset before the four problems.
        session.set_right = 3;
        run_more_choice('1', recorder);
        const std::vector<Call> w = work();
        ASSERT_EQ(w.size(), 6u);
        EXPECT_EQ(w[0].what, "tens");
        EXPECT_EQ(w[0].a, t.tens_limit);
        for (int p = 1; p <= 4; ++p) {
            EXPECT_EQ(w[p].what, "more");
            EXPECT_EQ(w[p].a, t.played);
        }
        EXPECT_EQ(w[5].what, "record");
        // The record's slot word is the slot number times 3, here and in the other more-choice and
        // word cases.
        EXPECT_EQ(w[5].a, SLOT_MORE_OR_LESS * 3);
        EXPECT_EQ(w[5].b, 4);
    }
}

TEST_F(Dispatch, TellTimeWalksTheHourTable) {
    // The hour sequence the test walks; a level picks a start range and a wrap point in this
    // table.
    const int hours[13] = {3, 5, 1, 4, 6, 2, 3, 5, 6, 12, 8, 10, 7};
    // start_low is the first allowed start index, and the index returns to 0 after passing
    // wrap_above. minutes requires minute kinds 1..3 rather than 0, and set says whether a
    // four-problem set and record follow the first call.
    struct Case { int16_t level; const char* first; int start_low; int wrap_above; bool minutes; bool set; };
    const Case cases[] = {
        {1, "demo", 0, 4, false, true},
        {2, "offer", 7, 11, false, true},
        {3, "offer", 0, 5, true, true},
        {4, "offer", 7, 11, true, true},
        {5, "offer", 0, 0, false, false},   // above the table: only the demonstration offer
        {0, "offer", 0, 0, false, false},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE("level " + std::to_string(t.level));
        std::set<int> kinds;
        for (unsigned seed = 1; seed <= 30; ++seed) {
            SetUp();
            pc::srand(seed);
            level(SLOT_TELL_TIME) = t.level;
            run_more_choice('2', recorder);
            const std::vector<Call> w = work();
            ASSERT_FALSE(w.empty());
            EXPECT_EQ(w[0].what, t.first);
            if (!t.set) {
                EXPECT_EQ(w.size(), 1u);
                continue;
            }
            // The first call, four time problems and one record.
            ASSERT_EQ(w.size(), 6u);
            // Some start index in the level's range gives exactly these hours.
            bool matched = false;
            // Tries six start indices from start_low and accepts the run if any one reproduces all
            // four hours.
            for (int start = t.start_low; start <= t.start_low + 5 && !matched; ++start) {
                int i = start;
                bool same = true;
                for (int p = 0; p < 4; ++p) {
                    same = same && w[1 + p].what == "time" && w[1 + p].a == hours[i];
                    // The index advances by one and wraps to 0 past wrap_above. With wrap_above 4
                    // and start 3, the indices are 3, 4, 0, 1, giving the hours 4, 6, 3, 5.
                    i = i + 1 > t.wrap_above ? 0 : i + 1;
                }
                matched = same;
            }
            EXPECT_TRUE(matched) << "seed " << seed;
            for (int p = 1; p <= 4; ++p) {
                if (t.minutes) {
                    EXPECT_GE(w[p].b, 1);
                    EXPECT_LE(w[p].b, 3);
                } else {
                    EXPECT_EQ(w[p].b, 0);
                }
                kinds.insert(w[p].b);
            }
            EXPECT_EQ(w[5].what, "record");
            EXPECT_EQ(w[5].a, SLOT_TELL_TIME * 3);
        }
        // With minutes on, all three kinds 1, 2 and 3 must turn up across the 30 seeds.
        if (t.minutes) {
            EXPECT_EQ(kinds.size(), 3u);
        }
    }
}

TEST_F(Dispatch, FractionsAreNotScored) {
    // One fractions call with no record after it, so nothing is scored.
    run_more_choice('3', recorder);
    const std::vector<Call> w = work();
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0].what, "fractions");
}

TEST_F(Dispatch, WordProblemsPairNamesFromBothHalves) {
    struct Case { char key; int kind; int slot; int16_t level; };
    const Case cases[] = {
        {'1', 0, SLOT_WORD_ADD, 1},
        {'2', 1, SLOT_WORD_SUBTRACT, 4},
        {'3', 2, SLOT_WORD_TIMES, 12},   // any level is passed on unchanged
        {'1', 0, SLOT_WORD_ADD, -3},
    };
    // The object word of each problem must be one of these ten.
    const std::set<std::string> objects = {"crayons", "candies", "marbles", "pencils", "stickers",
                                           "puppets", "pens", "books", "pastels", "posters"};
    for (const Case& t : cases) {
        SCOPED_TRACE(std::string("key ") + t.key);
        std::set<std::string> first_half, second_half;
        for (unsigned seed = 1; seed <= 30; ++seed) {
            SetUp();
            // Names marked by their half; the last one fills its 12 bytes.
            for (int n = 0; n < 12; ++n)
                std::snprintf(students.records[0].word_problem_names[n], WORD_NAME_SIZE, "%s%d", n < 6 ? "a" : "b", n);
            // Name 11 is set to exactly WORD_NAME_SIZE bytes, so the check below verifies that the
            // second name passed on is no longer than that size.
            std::memcpy(students.records[0].word_problem_names[11], "bbbbbbbbbbbb", WORD_NAME_SIZE);
            level(t.slot) = t.level;
            pc::srand(seed);
            run_word_problem_choice(t.key, recorder);
            const std::vector<Call> w = work();
            ASSERT_EQ(w.size(), 5u);
            for (int p = 0; p < 4; ++p) {
                EXPECT_EQ(w[p].what, "word");
                EXPECT_EQ(w[p].a, t.level);
                EXPECT_EQ(w[p].b, t.kind);
                const std::string& s = w[p].names;
                // Splits "a/b/object" at its first two slashes.
                const std::size_t slash1 = s.find('/');
                const std::size_t slash2 = s.find('/', slash1 + 1);
                const std::string a = s.substr(0, slash1);
                const std::string b = s.substr(slash1 + 1, slash2 - slash1 - 1);
                // The first name must come from entries 0..5, marked 'a', and the second from
                // entries 6..11, marked 'b'.
                EXPECT_EQ(a[0], 'a') << s;
                EXPECT_EQ(b[0], 'b') << s;
                EXPECT_LE(b.size(), static_cast<std::size_t>(WORD_NAME_SIZE)) << s;
                EXPECT_TRUE(objects.count(s.substr(slash2 + 1))) << s;
                first_half.insert(a);
                second_half.insert(b);
            }
            EXPECT_EQ(w[4].what, "record");
            EXPECT_EQ(w[4].a, t.slot * 3);
        }
        // Over 30 seeds, each of the six names in each half must have been used at least once.
        EXPECT_EQ(first_half.size(), 6u);
        EXPECT_EQ(second_half.size(), 6u);
    }
}

} // namespace
