// SPDX-License-Identifier: GPL-3.0-or-later
// The Counting entry of the main menu, played through the real program:
// shape patterns, number patterns with their set, the counting lesson, free
// counting and tens and ones. The shapes are random; each row is read from
// the picture the program shows when it waits for the choice, and answered.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/scenario.h"
#include "support/screen_fixture.h"

namespace fs = std::filesystem;

namespace {

// VGA layout of the screens, as the program computes it (max_x 639, max_y 479).
constexpr int max_x = 639;
constexpr int max_y = 479;

const char ann_signs_in[] = "Space \"y\" ";
const char shape_question[] = "Which shape comes next?";
const char pattern_prompt[] = "What number comes next?";
const char try_again[] = "Please try again.";
const char main_prompt[] = "  Press 1, 2, 3, or 4   ( Esc = Exit    ALT-F9 = Options, Help )";

scenario::Setup ann_at_level(int16_t level) {
    StudentTable table = scenario::students({{"Ann", "Lee"}});
    table.records[0].progress[0].level = level;
    scenario::Setup setup;
    setup.records = scenario::records_file(table);
    return setup;
}

// --- Reading the trace ---------------------------------------------------------

long count_events(const scenario::Result& r, const std::string& event, std::size_t from, std::size_t to) {
    return static_cast<long>(trace::count(r.trace, event, from, to));
}

std::size_t text_line(const scenario::Result& r, const std::string& text, std::size_t from = 0) {
    scenario::TextEvent e;
    return r.find_text(text, &e, from) ? e.line : r.trace.size();
}

// Line of the n-th (from 1) drawing of `text` (erasing it in black does
// not count).
std::size_t nth_text_line(const scenario::Result& r, const std::string& text, int n) {
    for (const scenario::TextEvent& e : r.texts())
        if (e.text == text && e.colour != 0 && --n == 0) return e.line;
    return r.trace.size();
}

// The strings drawn at (x, y) between two lines in a colour other than
// black. Bold and heavy text draw a string several times in a row; such a
// run counts once, and a run in black (an erase) separates two drawings.
std::vector<std::string> drawn_at(const scenario::Result& r, int x, int y, std::size_t from = 0,
                                  std::size_t to = SIZE_MAX) {
    std::vector<std::string> out;
    std::string run_text;
    int run_colour = -1;
    for (const scenario::TextEvent& e : r.texts()) {
        if (e.line < from || e.line >= to || e.x != x || e.y != y) continue;
        if (e.text == run_text && e.colour == run_colour) continue;
        run_text = e.text;
        run_colour = e.colour;
        if (e.colour != 0) out.push_back(e.text);
    }
    return out;
}

// --- Reading a row of shapes from the picture -----------------------------------

fs::path last_picture(const std::string& dir) {
    fs::path last;
    for (const auto& entry : fs::directory_iterator(dir))
        if (last.empty() || entry.path().filename() > last.filename()) last = entry.path();
    return last;
}

// Shape code by its colour on a VGA screen (the palette entries 10 to 14);
// 0 for white, -1 for anything else.
int shape_of_colour(uint32_t rgb) {
    switch (rgb) {
    case 0x55FF55: return 1;  // square, light green
    case 0x55FFFF: return 2;  // circle, light cyan
    case 0xFF5555: return 3;  // triangle, light red
    case 0xFF55FF: return 4;  // parallelogram, light magenta
    case 0xFFFF55: return 5;  // tall rectangle, yellow
    case 0xFFFFFF: return 0;
    default: return -1;
    }
}

// The shapes standing on the baseline, left to right, by colour; the last
// one is the dotted slot (0 when it is the circle, drawn in white).
std::vector<int> shapes_in(const screen::Picture& p) {
    const int baseline = max_y / 10 * 6;
    const int top = baseline - max_x / 9 - 4;
    const int bottom = baseline + max_x / 9 / 8 + 4;
    std::vector<int> shapes;
    std::map<int, int> counts;
    int gap = 1000;
    auto close_shape = [&] {
        if (counts.empty()) return;
        int best = 0, best_count = 0;
        for (auto [code, n] : counts)
            if (code > 0 && n > best_count) best = code, best_count = n;
        shapes.push_back(best);
        counts.clear();
    };
    for (int x = 0; x < p.width; ++x) {
        bool lit = false;
        for (int y = top; y <= bottom; ++y) {
            const uint32_t c = p.at(x, y);
            if (c == 0) continue;
            lit = true;
            ++counts[shape_of_colour(c)];
        }
        if (lit) {
            gap = 0;
        } else if (++gap == 7) {
            // Shapes stand at least a quarter of a shape apart (two
            // parallelograms); the dots of the slot are much closer.
            close_shape();
        }
    }
    close_shape();
    return shapes;
}

// How a shape-pattern level repeats: the length of its cycle and the
// number of shapes shown (level 1 shows four or five).
struct ShapeLevel {
    int period;
    int shown_low, shown_high;
};
const ShapeLevel shape_levels[6] = {{0, 0, 0}, {2, 4, 5}, {3, 5, 5}, {3, 6, 6}, {3, 4, 4}, {4, 6, 6}};

// Plays the four shape problems that follow `setup.keys` at shape level
// `level`, answering each right at the first choice: runs the program up
// to the problem, reads the row from the last picture, checks that the row
// is a pattern of that level, and adds the space bars that bring the answer
// into the slot, Enter and the key for the "Press space-bar" prompt.
std::string answer_shape_set(scenario::Setup setup, int level) {
    setup.screenshots = true;
    for (int problem = 0; problem < 4; ++problem) {
        const scenario::Result r = scenario::run(setup);
        EXPECT_EQ(r.status, 3) << "the keys should end at the choice of problem " << problem + 1;
        const fs::path picture = last_picture(r.screenshots_dir);
        const std::vector<int> row = shapes_in(screen::read_picture(picture));
        const ShapeLevel& shape_level = shape_levels[level];
        const int shown = static_cast<int>(row.size()) - 1;
        EXPECT_GE(shown, shape_level.shown_low) << "problem " << problem + 1 << ", " << picture;
        EXPECT_LE(shown, shape_level.shown_high) << "problem " << problem + 1 << ", " << picture;
        if (!::testing::Test::HasFailure()) fs::remove_all(r.screenshots_dir);
        if (shown < shape_level.period) return setup.keys;
        for (int k = shape_level.period; k < shown; ++k) EXPECT_EQ(row[k], row[k - shape_level.period]);
        for (int k = 1; k < shape_level.period; ++k) EXPECT_NE(row[k], row[0]);
        const int last = row[shown - 1];
        const int answer = row[shown - shape_level.period];
        const int spaces = ((answer - last) % 5 + 5) % 5;
        EXPECT_GT(spaces, 0) << "the slot never starts on the answer";
        for (int s = 0; s < spaces; ++s) setup.keys += " Space";
        setup.keys += " Enter Space";
    }
    return setup.keys;
}

// The keys up to the number patterns for a student at `level`, computed once
// per level: the runs are deterministic, so the shapes come out the same.
std::string keys_through_shapes(int16_t stored_level, int shape_level) {
    static std::map<int, std::string> known;
    auto found = known.find(stored_level);
    if (found != known.end()) return found->second;
    scenario::Setup setup = ann_at_level(stored_level);
    setup.keys = std::string(ann_signs_in) + "\"1\"";
    const std::string keys = answer_shape_set(setup, shape_level);
    known[stored_level] = keys;
    return keys;
}

// The four terms of each number pattern shown, in order.
std::vector<std::string> pattern_terms(const scenario::Result& r) {
    const int ux = max_x / 10, uy = max_y / 10;
    std::vector<std::pair<std::size_t, std::string>> terms;
    for (int k = 0; k < 4; ++k) {
        std::size_t from = 0;
        for (const scenario::TextEvent& e : r.texts()) {
            if (e.x == ux * (2 * k + 1) && e.y == uy * 6 && e.colour != 0 && e.line >= from) {
                terms.push_back({e.line, e.text});
                from = e.line + 4;  // the bold text's four draws
            }
        }
    }
    std::sort(terms.begin(), terms.end());
    std::vector<std::string> out;
    for (const auto& t : terms) out.push_back(t.second);
    return out;
}

// The tens and ones display: the ones digits shown while counting and the
// digits left on the screen.
struct TensAndOnes {
    std::vector<std::string> ones;
    std::vector<std::string> tens;
    long rods;
};

TensAndOnes tens_and_ones_of(const scenario::Result& r) {
    const int x = max_x / 70 * 40, y = max_y / 34 * 16;
    const int p = max_x / 20, q = max_y / 24;
    const std::size_t from = text_line(r, "Tens and Ones");
    const std::size_t to = r.find_event("key 32", from);
    TensAndOnes t;
    t.ones = drawn_at(r, x + p, y + 5 * q, from, to);
    t.tens = drawn_at(r, x - p, y + 5 * q, from, to);
    t.rods = count_events(r, "tone 200", from, to) / 11;  // eleven steps of the slide per rod
    return t;
}

bool finished(const scenario::Result& r) { return r.status == 0 || r.status == 1; }

// --- The scenarios ---------------------------------------------------------------

TEST(Counting, LevelOneFromStartToEnd) {
    scenario::Setup setup = ann_at_level(1);
    setup.keys = keys_through_shapes(1, 1) +
                 " \"5\" Enter \"7\" Enter \"9\" Enter \"11\" Enter"  // number patterns
                 " \"5\" Enter Esc"                                  // free counting
                 " Space"                                            // tens and ones
                 " Esc \"y\"";
    const scenario::Result r = scenario::run(setup);
    ASSERT_TRUE(finished(r)) << r.err;

    // Four shape problems (played at level 1, read above), then the four
    // fixed sequences of step 1.
    const std::size_t first_pattern = text_line(r, pattern_prompt);
    EXPECT_EQ(count_events(r, std::string("text 319 95 63 \"") + shape_question + "\"", 0, first_pattern), 4);
    const std::vector<std::string> expected_terms = {"1", "2", "3", "4", "3", "4", "5",  "6",
                                                     "5", "6", "7", "8", "7", "8", "9", "10"};
    EXPECT_EQ(pattern_terms(r), expected_terms);

    // A set of four right: praised, no lesson, free counting.
    EXPECT_TRUE(r.has_text("Very good, Ann"));
    EXPECT_FALSE(r.has_text("Let's count by 1's."));
    const std::size_t free_counting = text_line(r, "to count by:");
    ASSERT_LT(free_counting, r.trace.size());
    // 5, 10, ... 100 marked, then Esc leaves for tens and ones.
    const std::size_t again = text_line(r, "(Press Esc", free_counting);
    EXPECT_EQ(drawn_at(r, max_x / 9, max_y / 10 * 2, text_line(r, "Counting by", free_counting), again),
              std::vector<std::string>{"5"});
    EXPECT_EQ(count_events(r, "tone 880", free_counting, again), 20);
    const std::size_t esc = r.find_event("key 27", again);
    EXPECT_LT(esc, text_line(r, "Tens and Ones"));

    // Tens and ones counts to 17 (level 2 now): one rod, the line of seven.
    const TensAndOnes t = tens_and_ones_of(r);
    const std::vector<std::string> ones = {"1", "2", "3", "4", "5", "6", "7", "8", "9",
                                           "0", "1", "2", "3", "4", "5", "6", "7", "7"};
    EXPECT_EQ(t.ones, ones);
    EXPECT_EQ(t.tens, std::vector<std::string>{"1"});
    EXPECT_EQ(t.rods, 1);
    EXPECT_LT(text_line(r, main_prompt, text_line(r, "Tens and Ones")), r.trace.size());

    const ProgressSlot slot = r.table().records[0].progress[0];
    EXPECT_EQ(slot.level, 2);
    EXPECT_EQ(slot.right, 4);
    EXPECT_EQ(slot.tried, 4);
}

TEST(Counting, PoorSetShowsTheLessonAndKeepsTheLevel) {
    // Two right; the third problem's second try is Enter alone, which gives
    // the first answer again; the fourth is Enter alone twice (empty, 0).
    scenario::Setup setup = ann_at_level(1);
    setup.keys = keys_through_shapes(1, 1) +
                 " \"5\" Enter \"7\" Enter"
                 " \"4\" Enter Enter Space"
                 " Enter Enter Space"
                 " Space"              // the lesson's "Press space-bar"
                 " \"3\" Enter Esc"    // free counting
                 " Space Esc \"y\"";
    const scenario::Result r = scenario::run(setup);
    ASSERT_TRUE(finished(r)) << r.err;

    const int ux = max_x / 10, uy = max_y / 10;
    // Third problem: "4", a miss, then Enter alone shows "4" again and misses.
    const std::size_t third = nth_text_line(r, pattern_prompt, 3);
    const std::size_t first_miss = text_line(r, try_again, third);
    const std::size_t hint = text_line(r, "Counting by 1's", first_miss);
    ASSERT_LT(hint, r.trace.size());
    EXPECT_EQ(drawn_at(r, ux * 9, uy * 6, first_miss, hint), (std::vector<std::string>{"4"}));
    // Fourth problem: the empty answer twice, then the hint again.
    const std::size_t fourth_miss = text_line(r, try_again, hint);
    EXPECT_LT(text_line(r, "Counting by 1's", fourth_miss), r.trace.size());

    // The lesson for step 1 comes before free counting: the row 1 to 11
    // and no chart.
    const std::size_t lesson = text_line(r, "Let's count by 1's.");
    const std::size_t free_counting = text_line(r, "to count by:");
    ASSERT_LT(lesson, free_counting);
    EXPECT_EQ(count_events(r, "tone 1080", lesson, free_counting), 11);
    EXPECT_EQ(text_line(r, "(Press", lesson), r.trace.size());
    EXPECT_FALSE(r.has_text("Very good, Ann"));

    const ProgressSlot slot = r.table().records[0].progress[0];
    EXPECT_EQ(slot.level, 1);
    EXPECT_EQ(slot.right, 2);
    EXPECT_EQ(slot.tried, 4);
}

// Three right of four (75 per cent) is a good set: the level rises and free
// counting follows at once, without the lesson that two right bring.
TEST(Counting, ThreeRightIsAGoodSetWithoutTheLesson) {
    scenario::Setup setup = ann_at_level(1);
    setup.keys = keys_through_shapes(1, 1) +
                 " \"5\" Enter \"7\" Enter \"9\" Enter"
                 " Enter Enter Space"   // the fourth missed twice
                 " \"5\" Enter Esc"     // free counting
                 " Space Esc \"y\"";
    const scenario::Result r = scenario::run(setup);
    ASSERT_TRUE(finished(r)) << r.err;

    EXPECT_TRUE(r.has_text("Very good, Ann"));
    EXPECT_FALSE(r.has_text("Let's count by 1's."));
    EXPECT_LT(text_line(r, "to count by:"), r.trace.size());

    const ProgressSlot slot = r.table().records[0].progress[0];
    EXPECT_EQ(slot.level, 2);
    EXPECT_EQ(slot.right, 3);
    EXPECT_EQ(slot.tried, 4);
}

TEST(Counting, TopLevelsEndWithThreeDigitAnswersWithoutEnter) {
    struct Case {
        int16_t stored_level;
        int shape_level;
        const char* answers;    // the last one of three digits, without Enter
        std::vector<std::string> last_keys;  // the keys of the last answer
        std::vector<std::string> first_terms;
        const char* final_ones;
        const char* final_tens;
        long rods;
    };
    const Case cases[] = {
        {4, 3, "\"50\" Enter \"70\" Enter \"90\" Enter \"110\"", {"key 49", "key 49", "key 48"}, {"10", "20", "30", "40"}, "2", "3", 3},
        {5, 4, "\"55\" Enter \"77\" Enter \"99\" Enter \"121\"", {"key 49", "key 50", "key 49"}, {"11", "22", "33", "44"}, "7", "3", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored_level);
        scenario::Setup setup = ann_at_level(c.stored_level);
        setup.keys = keys_through_shapes(c.stored_level, c.shape_level) + " " + c.answers +
                     " \"3\" Enter Esc Space Esc \"y\"";
        const scenario::Result r = scenario::run(setup);
        ASSERT_TRUE(finished(r)) << r.err;

        const std::vector<std::string> terms = pattern_terms(r);
        ASSERT_EQ(terms.size(), 16u);
        EXPECT_EQ(std::vector<std::string>(terms.begin(), terms.begin() + 4), c.first_terms);
        // The third digit ends the entry: the three digits are the only keys
        // before the praise, and the next key read is free counting's "3".
        const std::size_t fourth = nth_text_line(r, pattern_prompt, 4);
        const std::size_t yes = text_line(r, "Yes!", fourth);
        ASSERT_LT(yes, r.trace.size());
        std::vector<std::string> keys_before_praise;
        for (std::size_t i = fourth; i < yes; ++i)
            if (r.trace[i].kind == "key") keys_before_praise.push_back(r.trace[i].what());
        EXPECT_EQ(keys_before_praise, c.last_keys);
        std::size_t next_key = yes;
        while (next_key < r.trace.size() && r.trace[next_key].kind != "key") ++next_key;
        ASSERT_LT(next_key, r.trace.size());
        EXPECT_NE(r.trace[next_key].written().find(" key 51"), std::string::npos) << r.trace[next_key];

        const TensAndOnes t = tens_and_ones_of(r);
        ASSERT_FALSE(t.ones.empty());
        EXPECT_EQ(t.ones.back(), c.final_ones);
        ASSERT_FALSE(t.tens.empty());
        EXPECT_EQ(t.tens.back(), c.final_tens);
        EXPECT_EQ(t.rods, c.rods);

        const ProgressSlot slot = r.table().records[0].progress[0];
        EXPECT_EQ(slot.level, c.stored_level + 1);
        EXPECT_EQ(slot.right, 4);
    }
}

TEST(Counting, FreeCountingRefusesOutsideOneToTwentyAndMarksSevenFourteenTimes) {
    scenario::Setup setup = ann_at_level(1);
    setup.keys = keys_through_shapes(1, 1) +
                 " \"5\" Enter \"7\" Enter \"9\" Enter \"11\" Enter"
                 " \"0\" Enter \"21\" Enter Enter \"7\" Enter"
                 " Space \"7\" Enter"  // the space bar gives another turn
                 " Esc Space Esc \"y\"";
    const scenario::Result r = scenario::run(setup);
    ASSERT_TRUE(finished(r)) << r.err;

    const std::size_t question = text_line(r, "to count by:");
    const std::size_t counting = text_line(r, "Counting by", question);
    ASSERT_LT(counting, r.trace.size());
    // 0, 21 and Enter alone (still 21) are each refused with the low beep,
    // with nothing written.
    EXPECT_EQ(count_events(r, "tone 380", question, counting), 3);
    EXPECT_EQ(count_events(r, "tone 880", question, counting), 0);
    const std::size_t again = text_line(r, "(Press Esc", counting);
    EXPECT_EQ(count_events(r, "tone 880", counting, again), 14);

    // The second turn starts with a fresh chart and marks 7 again; Esc
    // after it leaves.
    const std::size_t second = text_line(r, "to count by:", again);
    ASSERT_LT(second, r.trace.size());
    const std::size_t second_again = text_line(r, "(Press Esc", second);
    EXPECT_EQ(count_events(r, "tone 880", second, second_again), 14);
    EXPECT_EQ(count_events(r, "tone 380", second, second_again), 0);
    EXPECT_EQ(text_line(r, "to count by:", second_again), r.trace.size());
    EXPECT_LT(second_again, text_line(r, "Tens and Ones"));
}

// The ends of the free counting range are taken at once: 1 marks every
// cell, 20 the last column; their outer neighbours are refused.
TEST(Counting, FreeCountingTakesOneAndTwenty) {
    struct Case { const char* typed; int refusals; int marks; };
    const Case cases[] = {{"\"1\" Enter", 0, 100}, {"\"20\" Enter", 0, 5}, {"\"0\" Enter \"1\" Enter", 1, 100},
                          {"\"21\" Enter \"20\" Enter", 1, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        scenario::Setup setup = ann_at_level(1);
        setup.keys = keys_through_shapes(1, 1) + " \"5\" Enter \"7\" Enter \"9\" Enter \"11\" Enter " + c.typed +
                     " Esc Space Esc \"y\"";
        const scenario::Result r = scenario::run(setup);
        ASSERT_TRUE(finished(r)) << r.err;
        const std::size_t question = text_line(r, "to count by:");
        const std::size_t counting = text_line(r, "Counting by", question);
        const std::size_t again = text_line(r, "(Press Esc", counting);
        ASSERT_LT(again, r.trace.size());
        EXPECT_EQ(count_events(r, "tone 380", question, counting), c.refusals);
        EXPECT_EQ(count_events(r, "tone 880", counting, again), c.marks);
    }
}

TEST(Counting, ShapeMissedTwiceShowsTheAnswerWithoutSpaceBar) {
    scenario::Setup setup = ann_at_level(1);
    // Enter at once: the slot shows the row's last shape, never the answer;
    // Enter again keeps it and misses again.
    setup.keys = std::string(ann_signs_in) + "\"1\" Enter Enter";
    const scenario::Result r = scenario::run(setup);
    EXPECT_EQ(r.status, 3);  // the keys end at the second problem
    const std::size_t first = text_line(r, shape_question);
    const std::size_t second = text_line(r, shape_question, first + 1);
    ASSERT_LT(second, r.trace.size());
    const std::size_t miss = text_line(r, try_again, first);
    EXPECT_LT(miss, second);
    EXPECT_EQ(count_events(r, "tone 270", first, second), 2);
    EXPECT_EQ(count_events(r, "tone 170", first, second), 2);
    EXPECT_EQ(count_events(r, "tone 1040", first, second), 0);
    EXPECT_EQ(text_line(r, "Press space-bar", first), r.trace.size());
}

TEST(Counting, LevelAboveTheTopPlaysShapesAtFiveAndPatternsAtTwo) {
    // Stored 6 (after a passing set at 5): shapes at level 5, then the level
    // is stored back as 2 and the number patterns count by 2's. Two right
    // keep it at 2, and the lesson for 2's ends with the chart.
    scenario::Setup setup = ann_at_level(6);
    setup.keys = keys_through_shapes(6, 5) +
                 " \"10\" Enter \"14\" Enter \"1\" Enter Enter Space \"1\" Enter Enter Space"
                 " Space Space"        // the lesson's row, then its chart
                 " \"10\" Enter Esc Space Esc \"y\"";
    const scenario::Result r = scenario::run(setup);
    ASSERT_TRUE(finished(r)) << r.err;

    const std::vector<std::string> terms = pattern_terms(r);
    ASSERT_EQ(terms.size(), 16u);
    EXPECT_EQ(std::vector<std::string>(terms.begin(), terms.begin() + 4),
              (std::vector<std::string>{"2", "4", "6", "8"}));
    const std::size_t lesson = text_line(r, "Let's count by 2's.");
    const std::size_t chart = text_line(r, "(Press", lesson);
    ASSERT_LT(chart, text_line(r, "to count by:"));
    EXPECT_EQ(count_events(r, "tone 880", text_line(r, "Counting by", lesson), chart), 50);

    const ProgressSlot slot = r.table().records[0].progress[0];
    EXPECT_EQ(slot.level, 2);
    EXPECT_EQ(slot.right, 2);
    EXPECT_EQ(slot.tried, 4);
}

TEST(Counting, LevelZeroFromAShortFileCountsByOnes) {
    // A records file too short to hold slot 0 leaves its level 0: shapes at
    // level 1 and the number patterns of level 1.
    scenario::Setup setup = ann_at_level(0);
    setup.keys = keys_through_shapes(0, 1) +
                 " \"5\" Enter \"7\" Enter \"9\" Enter \"11\" Enter \"1\" Enter Esc Space Esc \"y\"";
    const scenario::Result r = scenario::run(setup);
    ASSERT_TRUE(finished(r)) << r.err;
    const std::vector<std::string> terms = pattern_terms(r);
    ASSERT_EQ(terms.size(), 16u);
    EXPECT_EQ(std::vector<std::string>(terms.begin(), terms.begin() + 4),
              (std::vector<std::string>{"1", "2", "3", "4"}));
    const ProgressSlot slot = r.table().records[0].progress[0];
    EXPECT_EQ(slot.level, 1);
    EXPECT_EQ(slot.right, 4);
}

} // namespace
