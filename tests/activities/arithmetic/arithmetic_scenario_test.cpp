// SPDX-License-Identifier: GPL-3.0-or-later
// The Add, Subtract and Multiply entries through the real program: a child
// signs in, plays a set reading every problem off the trace, and the records
// file shows what was recorded.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "problem_readers.h"
#include "records/student_table.h"
#include "support/scenario.h"

namespace arith_test {
namespace {

const char* const sign_in_keys = "Space \"y\"";      // the Num Lock notice, "Is this Ann Lee ?"
const char* const leave_keys = "Esc Esc \"y\"";      // the sub-menu, the main menu, the exit question

StudentTable ann_at(int slot, int level) {
    StudentTable t = scenario::students({{"Ann", "Lee"}});
    t.records[0].progress[slot].level = static_cast<int16_t>(level);
    return t;
}

// The child's answer to the problem on the screen, as key script tokens.
using Answer = std::function<std::string(const TraceEvents& trace)>;

Answer block(Tries tries) {
    return [tries](const TraceEvents& trace) { return script_tokens(answer_keys(tries, read_equation(trace).answer())); };
}
Answer column(Tries tries) {
    return [tries](const TraceEvents& trace) { return script_tokens(answer_keys(tries, read_column(trace).answer())); };
}
Answer fill(Plan plan) {
    return [plan](const TraceEvents& trace) { return script_tokens(fill_keys(plan, read_column_sum(trace))); };
}
Answer typed(const std::string& tokens) {
    return [tokens](const TraceEvents&) { return tokens; };
}

// Runs the program with the keys so far until it waits for the child, who
// then answers the problem on the screen; after the last answer the child
// leaves through the exit question.
scenario::Result play(const StudentTable& table, std::string keys, const std::vector<Answer>& answers,
                      scenario::Setup setup = {}) {
    setup.records = scenario::records_file(table);
    for (const Answer& answer : answers) {
        setup.keys = keys;
        const scenario::Result waiting = scenario::run(setup);
        EXPECT_EQ(waiting.status, 3) << "the program should be waiting for the child";
        keys += ' ';
        keys += answer(waiting.trace);
    }
    setup.keys = keys + " " + leave_keys;
    return scenario::run(setup);
}

ProgressSlot slot_after(const scenario::Result& r, int slot) { return r.table().records[0].progress[slot]; }

std::vector<int> tones_of(const scenario::Result& r) {
    std::vector<int> out;
    for (const std::string& t : r.events("tone")) out.push_back(std::stoi(t));
    return out;
}

struct SetCase {
    const char* name;
    int slot, level;
    const char* choice;            // the sub-menu key
    std::vector<Answer> answers;
    int level_after, right_after;  // tried is always 4 after a recorded set
    bool praised;                  // "Very good, Ann" and a praise tune
};

TEST(ArithmeticScenario, SetsAreRecordedInTheirSlot) {
    const SetCase cases[] = {
        {"addition level 1, second tries count like first ones", SLOT_ADD, 1, "\"1\"",
         {block(Tries::letter_then_right), block(Tries::second_right), block(Tries::second_right), block(Tries::two_misses)},
         2, 3, true},
        {"addition level 1, two right stay", SLOT_ADD, 1, "\"1\"",
         {block(Tries::two_misses), block(Tries::right), block(Tries::two_misses), block(Tries::right)}, 1, 2, false},
        {"addition level 2, blocks and columns", SLOT_ADD, 2, "\"1\"",
         {block(Tries::right), column(Tries::right), block(Tries::second_right), column(Tries::right)}, 3, 4, true},
        {"subtraction level 3, columns and blocks", SLOT_SUBTRACT, 3, "\"2\"",
         {column(Tries::right), block(Tries::right), column(Tries::two_misses), block(Tries::right)}, 4, 3, true},
        {"subtraction level 7, two problems never rise", SLOT_SUBTRACT, 7, "\"2\"",
         {column(Tries::right), column(Tries::right)}, 7, 2, false},
        {"multiplication level 2, the drill then blocks", SLOT_MULTIPLY, 2, "\"3\"",
         {typed("\"2\" Space Space \"Q\""), block(Tries::right), block(Tries::right), block(Tries::right),
          block(Tries::right)},
         3, 4, true},
        {"addition level 8, fill in the boxes", SLOT_ADD, 8, "\"1\"",
         {fill(Plan::right), fill(Plan::ones_missed), fill(Plan::tens_second_try), fill(Plan::right)}, 9, 3, true},
    };
    for (const SetCase& c : cases) {
        SCOPED_TRACE(c.name);
        const scenario::Result r =
            play(ann_at(c.slot, c.level), std::string(sign_in_keys) + " \"2\" " + c.choice, c.answers);
        EXPECT_TRUE(r.records_exist);
        const ProgressSlot p = slot_after(r, c.slot);
        EXPECT_EQ(p.level, c.level_after);
        EXPECT_EQ(p.right, c.right_after);
        EXPECT_EQ(p.tried, 4);
        EXPECT_EQ(r.has_text("Very good, Ann"), c.praised);
    }
}

TEST(ArithmeticScenario, TheFourthRightBlockSumCheersWithTheName) {
    const scenario::Result r = play(ann_at(SLOT_ADD, 1), std::string(sign_in_keys) + " \"2\" \"1\"",
                                    {block(Tries::right), block(Tries::right), block(Tries::right), block(Tries::right)});
    const std::vector<std::string> texts = r.text_strings();
    // The praise grows with each right answer of the set.
    std::size_t at = 0;
    for (const char* praise : {"Yes!", "Yes! Yes!", "Yes! Yes! Yes!", "Yes! Yes! Yes! Ann !"}) {
        at = scenario::index_of(texts, praise, at);
        ASSERT_LT(at, texts.size()) << praise;
    }
    // The end-of-set tune, "Yes! Yes!" left standing and the name floating away.
    EXPECT_TRUE(has_run(tones_of(r), {261, 261, 392, 440, 466, 440, 523}));
    EXPECT_LT(scenario::index_of(texts, "Yes! Yes!", at), texts.size());
    int floating = 0;
    for (const scenario::TextEvent& e : r.texts())
        if (e.text == "Ann" && e.colour != 0) ++floating;
    EXPECT_EQ(floating, 14);
    const ProgressSlot p = slot_after(r, SLOT_ADD);
    EXPECT_EQ(p.level, 2);
    EXPECT_EQ(p.right, 4);
    EXPECT_EQ(p.tried, 4);
    EXPECT_TRUE(r.has_text("Very good, Ann"));
}

TEST(ArithmeticScenario, MissesShowTheAnswerAndLettersAreRefused) {
    const scenario::Result r = play(ann_at(SLOT_ADD, 1), std::string(sign_in_keys) + " \"2\" \"1\"",
                                    {block(Tries::two_misses), block(Tries::letter_then_right), block(Tries::right),
                                     block(Tries::right)});
    // Two misses: the right number in the box, then the counting blocks wait for a key.
    scenario::TextEvent again{}, space{};
    ASSERT_TRUE(r.find_text("Please try again.", &again));
    ASSERT_TRUE(r.find_text("Press space-bar", &space, again.line));
    // The letter: a double beep, and it takes no place in the answer.
    EXPECT_TRUE(has_run(tones_of(r), {187, 107}));
    EXPECT_EQ(slot_after(r, SLOT_ADD).right, 3);
}

TEST(ArithmeticScenario, FillInTheBoxesOfTenAndOfTwentySeven) {
    // The clock is set going so that the first problem of the set draws the
    // wanted sum: the problem seeds the generator with the time of day.
    const std::string to_menu = std::string(sign_in_keys) + " \"2\"";
    scenario::Setup setup;
    setup.records = scenario::records_file(ann_at(SLOT_ADD, 8));
    setup.keys = to_menu;
    const scenario::Result menu = scenario::run(setup);
    ASSERT_EQ(menu.status, 3);
    // A wait placed after a key runs from the moment that key is read.
    long long chosen_ms = 0;
    for (const TraceEvent& e : menu.trace)
        if (e.what() == "key 50") chosen_ms = e.ms;
    const long long menu_ms = menu.trace.back().ms;

    struct Case {
        int sum;
        Plan plan;
    };
    for (const Case c : {Case{10, Plan::right}, Case{27, Plan::ones_missed}}) {
        SCOPED_TRACE(c.sum);
        const long second = second_with_sum(c.sum, 36000 + menu_ms / 1000 + 2);
        const long long wait = (second - 36000) * 1000 + 500 - chosen_ms;
        const std::string keys = to_menu + " wait:" + std::to_string(wait) + " \"1\"";
        const Answer first = [c](const TraceEvents& trace) {
            EXPECT_EQ(read_column_sum(trace), c.sum);
            return fill(c.plan)(trace);
        };
        const scenario::Result r =
            play(ann_at(SLOT_ADD, 8), keys, {first, fill(Plan::right), fill(Plan::right), fill(Plan::right)});
        const std::vector<std::string> texts = r.text_strings();
        if (c.sum == 10) {
            // Ones 0, then tens 1, written small above the column as the carried ten.
            EXPECT_LT(scenario::index_of(texts, "Fill in the boxes..."), texts.size());
            EXPECT_LT(scenario::index_of(texts, "You got it!"), texts.size());
            EXPECT_EQ(slot_after(r, SLOT_ADD).right, 4);
        } else {
            // The worked count gathers two ten-rods (eleven 200 Hz steps each)
            // and ends at 27; then the rest of the set goes on.
            const std::vector<int> t = tones_of(r);
            EXPECT_EQ(std::count(t.begin(), t.end(), 200), 22);
            const std::size_t space = scenario::index_of(texts, "Press space-bar");
            ASSERT_LT(space, texts.size());
            EXPECT_EQ(slot_after(r, SLOT_ADD).right, 3);
        }
    }
}

TEST(ArithmeticScenario, AFourCharacterColumnAnswerEndsByItself) {
    // Addition level 2: a block sum, then a column problem answered "1111".
    const scenario::Result r = play(ann_at(SLOT_ADD, 2), std::string(sign_in_keys) + " \"2\" \"1\"",
                                    {block(Tries::right), typed("\"1\" \"1\" \"1\" \"1\""), column(Tries::right),
                                     block(Tries::right), column(Tries::right)});
    // The fourth 1 ends the entry: "Please try again." follows without Enter.
    const std::vector<std::string> keys = r.events("key");
    scenario::TextEvent again{};
    ASSERT_TRUE(r.find_text("Please try again.", &again));
    std::size_t ones = 0;
    for (std::size_t i = 0; i < again.line; ++i)
        if (r.trace[i].kind == "key") ones = r.trace[i].value == 49 ? ones + 1 : 0;
    EXPECT_EQ(ones, 4u);
    EXPECT_EQ(slot_after(r, SLOT_ADD).right, 4);
}

TEST(ArithmeticScenario, MultiplicationLevelOneIsTheDrillAlone) {
    struct Case {
        const char* name;
        const char* drill_keys;
        std::vector<std::string> lines;  // the multipliers shown, in order
    };
    const Case cases[] = {
        {"up to the top and back", "\"5\" \"5\" \"5\" \"5\" \"5\" \"5\" \"5\" \"5\" \"5\" \"5\" \"5\" \"5\" \"5\" \"q\"",
         {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "9", "8"}},
        {"Q at once", "\"5\" \"Q\"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const scenario::Result r =
            play(ann_at(SLOT_MULTIPLY, 1), std::string(sign_in_keys) + " \"2\" \"3\" " + c.drill_keys, {});
        EXPECT_TRUE(r.records_exist);
        EXPECT_TRUE(r.has_text("x 5 ="));
        // The multiplier of each line, as the keys showed them.
        std::vector<std::string> lines;
        for (const scenario::TextEvent& e : r.texts())
            if (e.colour != 0 && e.y == 479 / 3 && e.x == 639 / 20 * 6) lines.push_back(e.text);
        EXPECT_EQ(lines, c.lines);
        // Nothing asked, nothing recorded; the level goes up all the same.
        EXPECT_FALSE(r.has_text("Fill in the box..."));
        const ProgressSlot p = slot_after(r, SLOT_MULTIPLY);
        EXPECT_EQ(p.level, 2);
        EXPECT_EQ(p.right, 0);
        EXPECT_EQ(p.tried, 0);
    }
}

TEST(ArithmeticScenario, LevelsAboveATableRunNothing) {
    StudentTable table = scenario::students({{"Ann", "Lee"}});
    table.records[0].progress[SLOT_ADD].level = 10;
    table.records[0].progress[SLOT_SUBTRACT].level = 8;
    table.records[0].progress[SLOT_MULTIPLY].level = 5;
    const scenario::Result r = play(table, std::string(sign_in_keys) + " \"2\" \"1\" \"2\" \"3\"", {});
    EXPECT_TRUE(r.records_exist);
    EXPECT_FALSE(r.has_text("Fill in the box..."));
    EXPECT_FALSE(r.has_text("Enter the answer..."));
    EXPECT_FALSE(r.has_text("Press 1, 2, 3, 4, or 5"));
    const StudentTable after = r.table();
    EXPECT_EQ(after.records[0].progress[SLOT_ADD].level, 10);
    EXPECT_EQ(after.records[0].progress[SLOT_SUBTRACT].level, 8);
    EXPECT_EQ(after.records[0].progress[SLOT_MULTIPLY].level, 5);
    for (int slot : {SLOT_ADD, SLOT_SUBTRACT, SLOT_MULTIPLY}) EXPECT_EQ(after.records[0].progress[slot].tried, 0);
}

// The fields of each set line of a history (notes left out).
std::vector<std::vector<std::string>> history_sets(const std::string& text) {
    std::vector<std::vector<std::string>> sets;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> fields;
        std::size_t from = 0;
        for (std::size_t tab; (tab = line.find('\t', from)) != std::string::npos; from = tab + 1)
            fields.push_back(line.substr(from, tab - from));
        fields.push_back(line.substr(from));
        sets.push_back(fields);
    }
    return sets;
}

// A finished set adds one line to the history beside the records, whatever
// state the history is in; the records and the child's run are the same
// with or without it.
TEST(ArithmeticScenario, AFinishedSetIsToldToTheHistory) {
    using History = scenario::Setup::History;
    struct Case {
        const char* name;
        History kind;
        std::string before;
        bool written;              // the line is in the file afterwards
        std::size_t sets_after;
    };
    const std::string earlier = "2026-03-02T16:05:09+01:00\t2\tLee Ames\tCounting\t1\t2\t3\t4\n";
    const Case cases[] = {
        {"no history yet: made with its note", History::none, "", true, 1},
        {"an earlier set is kept", History::file, earlier, true, 2},
        {"a line cut short is ended first", History::file, "2026-03-02T16:05", true, 2},
        {"binary rubbish is left and added to", History::file, std::string("\x00\xff\x01garbage", 10), true, 2},
        {"a read-only history is left as it is", History::read_only, earlier, false, 1},
        {"a folder in its place", History::folder, "", false, 0},
    };
    const std::vector<Answer> all_right = {block(Tries::right), column(Tries::right), block(Tries::right),
                                           column(Tries::right)};
    std::vector<uint8_t> records_without_history;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scenario::Setup setup;
        setup.history_kind = c.kind;
        setup.history = c.before;
        const scenario::Result r = play(ann_at(SLOT_ADD, 2), std::string(sign_in_keys) + " \"2\" \"1\"", all_right, setup);
        EXPECT_EQ(r.status, 0);
        EXPECT_TRUE(r.has_text("Very good, Ann"));
        EXPECT_EQ(slot_after(r, SLOT_ADD).level, 3);
        if (records_without_history.empty()) records_without_history = r.records;
        EXPECT_EQ(r.records, records_without_history) << "the history changed the records";
        if (c.kind == History::folder) {
            EXPECT_FALSE(r.history_is_file);
            continue;
        }
        ASSERT_TRUE(r.history_is_file);
        if (!c.written) {
            EXPECT_EQ(r.history, c.before);
            continue;
        }
        // What was there stays as it was, before the new line.
        EXPECT_EQ(r.history.compare(0, c.before.size(), c.before), 0);
        if (c.kind == History::none) {
            EXPECT_EQ(r.history.rfind("# ", 0), 0u) << r.history;
        }
        const auto sets = history_sets(r.history);
        ASSERT_EQ(sets.size(), c.sets_after) << r.history;
        const std::vector<std::string>& line = sets.back();
        ASSERT_EQ(line.size(), 8u) << r.history;
        // Local time with its offset, to the second.
        EXPECT_EQ(line[0].size(), 25u) << line[0];
        EXPECT_EQ(line[0][10], 'T');
        EXPECT_EQ(line[0][22], ':');
        const std::vector<std::string> rest(line.begin() + 1, line.end());
        EXPECT_EQ(rest, (std::vector<std::string>{"1", "Ann Lee", "Add", "2", "3", "4", "4"}));
        EXPECT_EQ(r.history.back(), '\n');
    }
}

}  // namespace
}  // namespace arith_test
