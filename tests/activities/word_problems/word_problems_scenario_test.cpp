// SPDX-License-Identifier: GPL-3.0-or-later
// Word problems through the whole program: Ann signs in, opens Word Problems
// from the main menu and answers the stories she reads from the trace.
#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "activities/word_problems/word_problems.h"
#include "platform/backend.h"
#include "platform/speaker_clock.h"
#include "records/student_table.h"
#include "support/scenario.h"
#include "support/screen_fixture.h"

namespace {

// Ann is stored in record 0 and signs in with 'y'; then the main menu's
// Word Problems.
const char to_word_problems[] = "Space \"y\" \"4\" ";

const char default_names[12][12] = {"Susan", "Brian", "James", "Jacob", "Taryn", "Maya",
                                    "John",  "Nicky", "Sarah", "Kristy", "Jessa", "Peter"};

// VGA: the story's lines, the entry point and the message point.
constexpr int unit_y = 479 / 10;
constexpr int entry_x = 639 / 70 * 20, entry_y = unit_y * 6 - unit_y / 8, message_x = 639 / 70 * 40;

scenario::Setup ann_setup(const std::string& keys, int slot = 0, int level = 1) {
    StudentTable table = scenario::students({{"Ann", "Lee"}});
    table.records[0].progress[slot].level = static_cast<int16_t>(level);
    scenario::Setup setup;
    setup.records = scenario::records_file(table);
    setup.keys = keys;
    return setup;
}

// One story as the trace shows it: the three lines at x = 1 above
// "Answer =", and the trace line of "Answer =".
struct Story {
    std::string s1, s2, s3;
    std::size_t line;
};

std::vector<Story> stories(const scenario::Result& r) {
    std::vector<Story> out;
    const std::vector<scenario::TextEvent> texts = r.texts();
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (texts[i].text != "Answer =" || texts[i].x != 1) continue;
        std::vector<std::string> lines;
        for (std::size_t j = i; j-- > 0 && lines.size() < 3;)
            if (texts[j].x == 1) lines.insert(lines.begin(), texts[j].text);
        if (lines.size() == 3) out.push_back({lines[0], lines[1], lines[2], texts[i].line});
    }
    return out;
}

int name_index(const std::string& name) {
    for (int i = 0; i < 12; ++i)
        if (name == default_names[i]) return i;
    return -1;
}

bool is_object(const std::string& word) {
    for (const char* object : word_problem_objects)
        if (word == object) return true;
    return false;
}

// Reads an addition story; false when it is not one.
bool read_addition(const Story& s, int* a, int* b) {
    static const std::regex has(R"(([A-Za-z]+) has (\d+) ([a-z]+)\.)");
    std::smatch m1, m2;
    if (!std::regex_match(s.s1, m1, has) || !std::regex_match(s.s2, m2, has)) return false;
    const std::string object = m1[3];
    EXPECT_TRUE(is_object(object)) << object;
    EXPECT_EQ(m2[3], object);
    EXPECT_EQ(s.s3, "How many " + object + " do they have together?");
    // The first name from the first six, the second from the last six.
    const int n1 = name_index(m1[1]), n2 = name_index(m2[1]);
    EXPECT_TRUE(n1 >= 0 && n1 < 6) << m1[1];
    EXPECT_TRUE(n2 >= 6 && n2 < 12) << m2[1];
    *a = std::stoi(m1[2]);
    *b = std::stoi(m2[2]);
    return true;
}

bool text_at(const scenario::Result& r, std::size_t from, const std::string& text, int x, int y,
             scenario::TextEvent* found = nullptr) {
    scenario::TextEvent e;
    for (std::size_t at = from; r.find_text(text, &e, at); at = e.line + 1)
        if (e.x == x && e.y == y) {
            if (found) *found = e;
            return true;
        }
    return false;
}

// The trace time of the first event `event` (e.g. "key 52").
long long event_time(const scenario::Result& r, const std::string& event, std::size_t from = 0) {
    const std::size_t line = r.find_event(event, from);
    if (line >= r.trace.size()) return -1;
    return r.trace[line].ms;
}

// Key script pieces that make the first problem of a Word Problems choice
// draw a and b: every problem seeds its numbers from the time of day, so a
// pause before the sub-menu key moves the first problem to a second whose
// seed draws them. The rest of the run is as the program plays it.
std::string wait_for_numbers(const std::string& choice_key, int slot, int level, int kind, int a, int b) {
    // Where the sub-menu key is read without a pause.
    const scenario::Result probe = scenario::run(ann_setup(to_word_problems, slot, level));
    const long long menu_key = event_time(probe, "key 52");
    const long long menu_ready = event_time(probe, "wait-key", probe.find_event("key 52"));
    EXPECT_GE(menu_key, 0);
    EXPECT_GT(menu_ready, menu_key);
    const long day_start = pc::Settings{}.start_time_of_day;
    for (long long s = menu_ready / 1000 + 1; s < menu_ready / 1000 + 2000; ++s) {
        pc::srand(static_cast<unsigned>((day_start + s) % 86400));
        int16_t got_a = 0, got_b = 0;
        draw_word_numbers(level, kind, &got_a, &got_b);
        if (got_a == a && got_b == b)
            return "wait:" + std::to_string(s * 1000 + 500 - menu_key) + " " + choice_key + " ";
    }
    ADD_FAILURE() << "no second draws " << a << " and " << b;
    return choice_key + " ";
}

// Addition at level 1: four stories read from the trace and answered; each
// counts, so the set raises the level and the file keeps it.
TEST(WordProblemSession, AdditionSetAnsweredFromTheTrace) {
    std::string keys = std::string(to_word_problems) + "\"1\" ";
    for (int problem = 0; problem < 4; ++problem) {
        SCOPED_TRACE(testing::Message() << "problem " << problem + 1);
        const scenario::Result r = scenario::run(ann_setup(keys));
        ASSERT_EQ(r.status, 3) << r.err;  // waiting for this problem's answer
        const std::vector<Story> seen = stories(r);
        ASSERT_EQ(seen.size(), static_cast<std::size_t>(problem + 1));
        int a = 0, b = 0;
        ASSERT_TRUE(read_addition(seen.back(), &a, &b)) << seen.back().s1 << " / " << seen.back().s2;
        EXPECT_TRUE(a >= 2 && a <= 4 && b >= 2 && b <= 4) << a << " " << b;
        keys += "\"" + std::to_string(a + b) + "\" Enter ";
    }
    keys += "Esc Esc \"y\"";
    const scenario::Result r = scenario::run(ann_setup(keys));
    ASSERT_NE(r.status, 3) << r.err;

    const std::vector<Story> seen = stories(r);
    ASSERT_EQ(seen.size(), 4u);
    for (const Story& s : seen) {
        int a = 0, b = 0;
        ASSERT_TRUE(read_addition(s, &a, &b));
        // The typed answer in bold in the box, and "Yes!" beside it.
        EXPECT_TRUE(text_at(r, s.line, std::to_string(a + b), entry_x - 1, entry_y + 1));
        EXPECT_TRUE(text_at(r, s.line, "Yes!", message_x, entry_y));
        EXPECT_FALSE(text_at(r, s.line, "Try again.", message_x, entry_y));
    }
    EXPECT_TRUE(r.has_text("Very good, Ann"));
    const ProgressSlot slot = r.table().records[0].progress[SLOT_WORD_ADD];
    EXPECT_EQ(slot.level, 2);
    EXPECT_EQ(slot.right, 4);
    EXPECT_EQ(slot.tried, 4);

    // The keys each read takes are told (for keys on a tablet's screen):
    // numbers for the answers, 1 to 3 and Esc on the sub-menu, y and n last.
    const std::vector<std::string> told = r.events("keys");
    EXPECT_NE(std::find(told.begin(), told.end(), "0123456789 enter backspace"), told.end());
    EXPECT_NE(std::find(told.begin(), told.end(), "123 esc"), told.end());
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.back(), "yes-no");

    // The set is kept as soon as it is scored: a program that stops before
    // the exit's save (the key script ends at the sub-menu) has it on file.
    const std::string until_set = keys.substr(0, keys.rfind("Esc Esc"));
    const scenario::Result stopped = scenario::run(ann_setup(until_set));
    EXPECT_EQ(stopped.status, 3) << stopped.err;
    EXPECT_EQ(stopped.table().records[0].progress[SLOT_WORD_ADD].level, 2);
}

// A subtraction of two equal numbers: "00" is refused with "Enter one digit
// only!", "0" is right.
TEST(WordProblemSession, SubtractionToZeroRefusesTwoDigits) {
    const std::string keys =
        std::string(to_word_problems) + wait_for_numbers("\"2\"", SLOT_WORD_SUBTRACT, 1, WORD_SUBTRACT, 5, 5) +
        "wait:1500 \"00\" Enter \"0\" Enter";
    const scenario::Result r = scenario::run(ann_setup(keys, SLOT_WORD_SUBTRACT, 1));
    ASSERT_EQ(r.status, 3) << r.err;  // the second problem waits for its answer
    const std::vector<Story> seen = stories(r);
    ASSERT_EQ(seen.size(), 2u);
    const Story& s = seen[0];
    static const std::regex had(R"(([A-Za-z]+) had 5 ([a-z]+)\.)");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(s.s1, m, had)) << s.s1;
    const std::string n1 = m[1], object = m[2];
    const std::regex gave(n1 + " gave 5 " + object + " to ([A-Za-z]+)");  // no full stop
    std::smatch g;
    ASSERT_TRUE(std::regex_match(s.s2, g, gave)) << s.s2;
    EXPECT_GE(name_index(g[1]), 6);
    EXPECT_EQ(s.s3, "How many " + object + " does " + n1 + " have left?");

    // The question mark blinks left of the entry point until the first key.
    EXPECT_TRUE(text_at(r, s.line, "?", entry_x - 639 / 100, entry_y));
    scenario::TextEvent refused, right;
    ASSERT_TRUE(r.find_text("Enter one digit only!", &refused, s.line));
    EXPECT_EQ(refused.x, 639 / 2);
    EXPECT_EQ(refused.y, 479 / 10 * 9);
    ASSERT_TRUE(text_at(r, refused.line, "0", entry_x - 1, entry_y + 1, &right));
    EXPECT_TRUE(text_at(r, right.line, "Yes!", message_x, entry_y));
    EXPECT_FALSE(text_at(r, s.line, "Try again.", message_x, entry_y));
}

// Times as many with 3 and 4, missed twice: the worked equation and the
// answer in the box, then any key goes on.
TEST(WordProblemSession, TwoMissesShowTheWorkedEquation) {
    const std::string keys = std::string(to_word_problems) +
                             wait_for_numbers("\"3\"", SLOT_WORD_TIMES, 2, WORD_TIMES, 3, 4) +
                             "\"1\" Enter \"2\" Enter Space";
    const scenario::Result r = scenario::run(ann_setup(keys, SLOT_WORD_TIMES, 2));
    ASSERT_EQ(r.status, 3) << r.err;
    const std::vector<Story> seen = stories(r);
    ASSERT_EQ(seen.size(), 2u);
    const Story& s = seen[0];
    static const std::regex has(R"(([A-Za-z]+) has 3 ([a-z]+)\.)");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(s.s1, m, has)) << s.s1;
    static const std::regex times(R"(([A-Za-z]+) has 4 times as many\.)");
    std::smatch t;
    ASSERT_TRUE(std::regex_match(s.s2, t, times)) << s.s2;
    EXPECT_EQ(s.s3, "How many " + std::string(m[2]) + " does " + std::string(t[1]) + " have?");

    scenario::TextEvent again, equation, boxed, prompt;
    ASSERT_TRUE(r.find_text("Try again.", &again, s.line));
    EXPECT_EQ(again.x, message_x);
    ASSERT_TRUE(text_at(r, again.line, "3 x 4 = 12", 639 / 70 * 3, unit_y * 8, &equation));
    ASSERT_TRUE(text_at(r, equation.line, "12", entry_x, entry_y, &boxed));
    ASSERT_TRUE(r.find_text("Press space-bar", &prompt, boxed.line));
    EXPECT_FALSE(text_at(r, s.line, "Yes!", message_x, entry_y));
    // Two low beeps, one per miss.
    int low = 0;
    for (const std::string& tone : r.events("tone"))
        if (tone == "187") ++low;
    EXPECT_EQ(low, 2);
    // The Space after the prompt goes on to the next problem.
    EXPECT_GT(seen[1].line, r.find_event("key 32", prompt.line));
}

// The first addition problem through the program on VGA and on Hercules,
// kept as the screen stands when the answer is typed and compared with the
// reference pictures.
class WordProblemSessionPicture : public ::testing::TestWithParam<screen::Adapter> {};

TEST_P(WordProblemSessionPicture, WritesPictureOfAProblem) {
    const std::string adapter = GetParam().name;
    scenario::Setup setup = ann_setup(std::string(to_word_problems) + "\"1\" \"9\"");
    setup.adapter = adapter;
    setup.screenshots = true;
    const scenario::Result r = scenario::run(setup);
    ASSERT_EQ(r.status, 3) << r.err;
    ASSERT_EQ(stories(r).size(), 1u);
    // A screenshot is taken at each key read, numbered from 1.
    const std::vector<std::string> keys = r.events("key");
    const std::size_t answer = scenario::index_of(keys, "57");
    ASSERT_LT(answer, keys.size());
    const std::filesystem::path kept = screen::output_file("wordproblem-screens", "program-" + adapter + ".png");
    ASSERT_TRUE(screen::keep_screenshot(r.screenshots_dir, static_cast<int>(answer + 1), kept));
    EXPECT_TRUE(screen::matches_reference(GetParam(), "word_problems", kept.stem().string(), kept));
}

INSTANTIATE_TEST_SUITE_P(Adapters, WordProblemSessionPicture,
                         ::testing::Values(screen::vga, screen::Adapter{"hercules", gfx::HERCMONO, true}),
                         screen::by_name);

} // namespace
