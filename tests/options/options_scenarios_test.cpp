// SPDX-License-Identifier: GPL-3.0-or-later
// The teacher options run through the real program, headless: the options
// menu on colour and two-colour adapters, the colour switch, the activity
// graph with its level change, the names editor, deleting students and the
// instructions pages.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "options/options.h"
#include "records/records_file.h"
#include "records/student_table.h"
#include "support/scenario.h"
#include "support/screen_fixture.h"

namespace {

constexpr int OUT_OF_KEYS = 3;  // the status when the script ran out

// Ann Lee (record 0) signs in: the Num Lock notice, then "Is this Ann Lee ?".
const std::string SIGN_IN_ANN = "Space \"y\" ";
// Esc at the main menu, then "y" to the exit question: the records are saved.
const std::string LEAVE = " Esc \"y\"";

StudentTable three_students() {
    return scenario::students({{"Ann", "Lee"}, {"Bo", "Ma"}, {"Cy", "Ng"}});
}

scenario::Result run(const StudentTable& table, const std::string& keys, const std::string& adapter = "") {
    scenario::Setup setup;
    setup.records = scenario::records_file(table);
    setup.keys = keys;
    setup.adapter = adapter;
    scenario::Result r = scenario::run(setup);
    EXPECT_NE(r.status, OUT_OF_KEYS) << "the program wanted more keys than the script has";
    EXPECT_NE(r.status, -1) << r.err;
    return r;
}

std::string field(const char* text, int size) {
    return std::string(text, static_cast<std::size_t>(field_length(text, size)));
}
template <int N>
std::string field(const char (&text)[N]) {
    return field(text, N);
}

// The trace line where the options menu was opened (the key 112 at the main menu).
std::size_t options_opened(const scenario::Result& r) { return r.find_event("key 112"); }

// Texts drawn after trace line `from`.
std::vector<scenario::TextEvent> texts_after(const scenario::Result& r, std::size_t from) {
    std::vector<scenario::TextEvent> out;
    for (const scenario::TextEvent& e : r.texts())
        if (e.line > from) out.push_back(e);
    return out;
}

std::size_t count_events(const scenario::Result& r, const std::string& event) { return trace::count(r.trace, event); }

void expect_fresh_progress(const StudentRecord& record) {
    for (int s = 0; s < SLOT_COUNT; ++s) {
        EXPECT_EQ(record.progress[s].level, 1) << "slot " << s;
        EXPECT_EQ(record.progress[s].right, 0) << "slot " << s;
        EXPECT_EQ(record.progress[s].tried, 0) << "slot " << s;
    }
    EXPECT_EQ(record.spare_a, 1);
    EXPECT_EQ(record.spare_b, 100);
    for (int i = 0; i < WORD_NAME_COUNT; ++i)
        EXPECT_EQ(field(record.word_problem_names[i]), default_word_names[i]) << "word name " << i;
    for (int i = 0; i < ENCOURAGING_COUNT; ++i)
        EXPECT_EQ(field(record.encouraging_words[i]), default_encouraging_words[i]) << "encouraging word " << i;
}

// --- Options menu --------------------------------------------------------------

TEST(OptionsMenu, ItemsAndKeysFollowTheAdapter) {
    struct Case {
        const char* adapter;
        const char* key;
        std::vector<std::string> items;
        bool opens_color_switch;
        bool opens_instructions;
    };
    const std::vector<std::string> colour_items = {"1) Activity Graph", "2) Change Word Problem Names",
                                                   "3) Delete Student Names", "4) Color/Mono Switch",
                                                   "5) Instructions"};
    const std::vector<std::string> two_colour_items = {"1) Activity Graph", "2) Change Word Problem Names",
                                                       "3) Delete Student Names", "4) Instructions"};
    const Case cases[] = {
        {"vga", "\"4\"", colour_items, true, false},
        {"vga", "\"5\"", colour_items, false, true},
        {"ega", "\"4\"", colour_items, true, false},
        {"hercules", "\"4\"", two_colour_items, false, true},
        {"hercules", "\"5\"", two_colour_items, false, false},
        {"cga", "\"4\"", two_colour_items, false, true},
        {"egamono", "\"5\"", two_colour_items, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.adapter) + " key " + c.key);
        std::string keys = SIGN_IN_ANN + "\"p\" " + c.key;
        if (c.opens_color_switch) keys += " Esc";
        if (c.opens_instructions) keys += " Esc";
        const scenario::Result r = run(three_students(), keys + LEAVE, c.adapter);
        const std::size_t opened = options_opened(r);
        ASSERT_LT(opened, r.trace.size());

        std::vector<std::string> items;
        for (const scenario::TextEvent& e : texts_after(r, opened)) {
            if (e.text == "(Choose a number or <Esc>)") break;
            items.push_back(e.text);
        }
        EXPECT_EQ(items, c.items);
        // Every way out of the menu leads back to the main menu.
        scenario::TextEvent menu_again;
        ASSERT_TRUE(r.find_text("Counting", &menu_again, opened + 1));
        EXPECT_EQ(r.find_text("Video is set to:", nullptr, opened), c.opens_color_switch);
        EXPECT_EQ(r.find_event("mode text", opened) < menu_again.line, c.opens_instructions);
    }
}

// An extended key leaves the menu at once; its second byte reaches the main
// menu, where 80 means nothing.
TEST(OptionsMenu, ExtendedKeyLeavesAtOnce) {
    const scenario::Result r = run(three_students(), SIGN_IN_ANN + "\"p\" Down" + LEAVE);
    const std::size_t opened = options_opened(r);
    const std::size_t zero = r.find_event("key 0", opened);
    scenario::TextEvent menu;
    ASSERT_TRUE(r.find_text("Counting", &menu, zero));
    EXPECT_FALSE(r.find_text("Video is set to:", nullptr, opened));
    EXPECT_LT(menu.line, r.find_event("key 80", zero));
}

// --- Colour switch -------------------------------------------------------------

TEST(ColorSwitch, EveryKeyButEscSwitchesAndTheModeLasts) {
    struct Case {
        const char* keys;
        // The word in the middle after each switch, from the first drawing on,
        // each with its colour (0 erases).
        std::vector<std::pair<std::string, int>> words;
        int main_menu_digit_colour;   // 57 in colour; fg_color 63 in monochrome
    };
    const Case cases[] = {
        {"Space", {{"Color", 59}, {"Color", 0}, {"MONO", 63}}, 63},
        // An extended key is two bytes: two switches, the mode as it was.
        {"Right", {{"Color", 59}, {"Color", 0}, {"MONO", 63}, {"MONO", 0}, {"Color", 59}}, 57},
        {"Space Right",
         {{"Color", 59}, {"Color", 0}, {"MONO", 63}, {"MONO", 0}, {"Color", 59}, {"Color", 0}, {"MONO", 63}},
         63},
        {"\"a\" \"b\"", {{"Color", 59}, {"Color", 0}, {"MONO", 63}, {"MONO", 0}, {"Color", 59}}, 57},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        const scenario::Result r = run(three_students(), SIGN_IN_ANN + "\"p\" \"4\" " + c.keys + " Esc" + LEAVE);
        const std::size_t opened = options_opened(r);
        std::vector<std::pair<std::string, int>> words;
        std::size_t last = opened;
        for (const scenario::TextEvent& e : texts_after(r, opened)) {
            if (e.text == "Counting") break;   // the main menu again
            if (e.text != "Color" && e.text != "MONO") continue;
            const std::pair<std::string, int> word{e.text, e.colour};
            if (words.empty() || words.back() != word) words.push_back(word);   // bold text is drawn four times
            last = e.line;
        }
        EXPECT_EQ(words, c.words);
        scenario::TextEvent digit;
        ASSERT_TRUE(r.find_text("1", &digit, last));
        EXPECT_EQ(digit.colour, c.main_menu_digit_colour);
    }
}

// --- Activity graph ------------------------------------------------------------

TEST(ActivityGraph, LevelsCappedAndBarsScaledByBand) {
    StudentTable table = three_students();
    ProgressSlot* p = table.records[0].progress;
    p[SLOT_COUNTING] = {3, 60, 80};
    p[SLOT_ADD] = {12, 70, 81};          // above the top level 9
    p[SLOT_SUBTRACT] = {-1, 100, 150};   // 65535 unsigned: above 7
    p[SLOT_MULTIPLY] = {0, 100, 151};    // 0 stays
    p[SLOT_MORE_OR_LESS] = {5, 0, 0};
    p[SLOT_TELL_TIME] = {4, 1, 1};
    p[SLOT_WORD_ADD] = {2, 4, 4};
    p[SLOT_WORD_SUBTRACT] = {4, 300, 400};
    p[SLOT_WORD_TIMES] = {4, 8, 8};      // above the top level 3

    const scenario::Result r = run(table, SIGN_IN_ANN + "\"p\" \"1\" Esc" + LEAVE);
    const std::size_t opened = options_opened(r);

    // On 640 x 480: axis at 159, rows 39 apart, text bottoms 13 above each row's end.
    struct Row {
        const char* label;
        const char* number;
        int number_x;   // 159 + tried x pixels per problem + 16
        int16_t saved_level;
    };
    const Row rows[] = {
        {"Counting 3", "80", 159 + 80 * 4 + 16, 3},   // cross-hatch, 4 pixels a problem
        {"Add 9", "81", 159 + 81 * 2 + 16, 9},        // slashes, 2 pixels
        {"Subtract 7", "150", 159 + 150 * 2 + 16, 7},
        {"Multiply 0", "151", 159 + 151 * 1 + 16, 0}, // back-slashes, 1 pixel
        {"More or Less 5", "none yet", 159 + 39, 5},
        {"Tell Time 4", "1", 159 + 4 + 16, 4},
        {"Word Problems + 2", "4", 159 + 16 + 16, 2},
        {"Word Problems - 4", "400", 159 + 400 + 16, 4},
        {"Word Problems x 3", "8", 159 + 32 + 16, 3},
    };
    const StudentTable saved = r.table();
    for (int i = 0; i < ACTIVITY_ROWS; ++i) {
        SCOPED_TRACE(rows[i].label);
        const int bottom = (i + 1) * 39 - 13;
        scenario::TextEvent label;
        ASSERT_TRUE(r.find_text(rows[i].label, &label, opened));
        EXPECT_EQ(label.x, 152);
        EXPECT_EQ(label.y, bottom);
        scenario::TextEvent number;
        ASSERT_TRUE(r.find_text(rows[i].number, &number, label.line));
        EXPECT_EQ(number.x, rows[i].number_x);
        EXPECT_EQ(number.y, bottom);
        EXPECT_EQ(saved.records[0].progress[i].level, rows[i].saved_level);
        EXPECT_EQ(saved.records[0].progress[i].tried, p[i].tried);
        EXPECT_EQ(saved.records[0].progress[i].right, p[i].right);
    }
}

TEST(ActivityGraph, NewLevelMustLieBetweenOneAndTheTopLevel) {
    StudentTable table = three_students();
    table.records[0].progress[SLOT_ADD] = {2, 5, 8};
    // Down to Add, then 0, 10 and Enter alone are refused; 4 is taken.
    const scenario::Result r =
        run(table, SIGN_IN_ANN + "\"p\" \"1\" Down Enter \"0\" Enter \"10\" Enter Enter \"4\" Enter Esc" + LEAVE);
    const std::size_t opened = options_opened(r);

    scenario::TextEvent bound;
    ASSERT_TRUE(r.find_text("( 1 - 9 )", &bound, opened));
    EXPECT_EQ(count_events(r, "tone 380"), 3u) << "one refusal beep for each of 0, 10 and Enter alone";
    scenario::TextEvent level;
    ASSERT_TRUE(r.find_text("4", &level, bound.line));
    while (level.colour == 0 || level.x != 152) ASSERT_TRUE(r.find_text("4", &level, level.line + 1));
    EXPECT_EQ(level.y, 2 * 39 - 13);   // where "Add 2" ended

    const ProgressSlot saved = r.table().records[0].progress[SLOT_ADD];
    EXPECT_EQ(saved.level, 4);
    EXPECT_EQ(saved.right, 5);
    EXPECT_EQ(saved.tried, 8);
}

// Each row's top level, as the graph must know it.
const int16_t top_levels[ACTIVITY_ROWS] = {5, 9, 7, 4, 5, 4, 4, 4, 3};
const char* const row_labels[ACTIVITY_ROWS] = {"Counting", "Add", "Subtract", "Multiply", "More or Less", "Tell Time",
                                               "Word Problems +", "Word Problems -", "Word Problems x"};

// A stored level at a row's top stays; one above it is brought down to it.
TEST(ActivityGraph, TopLevelOfEachRowAndOneAbove) {
    for (int above = 0; above <= 1; ++above) {
        SCOPED_TRACE(above ? "one above the top" : "at the top");
        StudentTable table = three_students();
        for (int i = 0; i < ACTIVITY_ROWS; ++i)
            table.records[0].progress[i].level = static_cast<int16_t>(top_levels[i] + above);
        const scenario::Result r = run(table, SIGN_IN_ANN + "\"p\" \"1\" Esc" + LEAVE);
        const std::size_t opened = options_opened(r);
        const StudentTable saved = r.table();
        for (int i = 0; i < ACTIVITY_ROWS; ++i) {
            SCOPED_TRACE(row_labels[i]);
            EXPECT_TRUE(r.find_text(std::string(row_labels[i]) + " " + std::to_string(top_levels[i]), nullptr, opened));
            EXPECT_EQ(saved.records[0].progress[i].level, top_levels[i]);
        }
    }
}

// On every row the entry refuses 0 and the top level + 1 and takes 1 and
// the top level.
TEST(ActivityGraph, EachRowTakesOneToItsTopLevel) {
    StudentTable table = three_students();
    for (int i = 0; i < ACTIVITY_ROWS; ++i) table.records[0].progress[i].level = 2;
    std::string keys = SIGN_IN_ANN + "\"p\" \"1\" ";
    std::vector<int16_t> taken;
    for (int i = 0; i < ACTIVITY_ROWS; ++i) {
        const int16_t wanted = i % 2 == 0 ? top_levels[i] : 1;
        keys += "Enter \"0\" Enter \"" + std::to_string(top_levels[i] + 1) + "\" Enter \"" + std::to_string(wanted) +
                "\" Enter Down ";
        taken.push_back(wanted);
    }
    const scenario::Result r = run(table, keys + "Esc" + LEAVE);
    const std::size_t opened = options_opened(r);
    for (int i = 0; i < ACTIVITY_ROWS; ++i) {
        const std::string bound = "( 1 - " + std::to_string(top_levels[i]) + " )";
        EXPECT_TRUE(r.find_text(bound, nullptr, opened)) << bound;
    }
    EXPECT_EQ(count_events(r, "tone 380"), 2u * ACTIVITY_ROWS) << "0 and the top level + 1 refused on each row";
    const StudentTable saved = r.table();
    for (int i = 0; i < ACTIVITY_ROWS; ++i)
        EXPECT_EQ(saved.records[0].progress[i].level, taken[static_cast<std::size_t>(i)]) << row_labels[i];
}

// A level typed with leading zeros is drawn as the number it is, where the
// old level stood, not as typed.
TEST(ActivityGraph, ATypedLevelIsDrawnAsItsNumber) {
    StudentTable table = three_students();
    table.records[0].progress[SLOT_ADD] = {2, 5, 8};
    const scenario::Result r = run(table, SIGN_IN_ANN + "\"p\" \"1\" Down Enter \"0003\" Esc" + LEAVE);
    scenario::TextEvent bound;
    ASSERT_TRUE(r.find_text("( 1 - 9 )", &bound, options_opened(r)));
    scenario::TextEvent level;
    ASSERT_TRUE(r.find_text("3", &level, bound.line));
    while (level.colour == 0 || level.x != 152) ASSERT_TRUE(r.find_text("3", &level, level.line + 1));
    EXPECT_EQ(level.y, 2 * 39 - 13);
    for (const scenario::TextEvent& e : texts_after(r, bound.line))
        EXPECT_FALSE(e.text == "0003" && e.x == 152) << "drawn as typed";
    EXPECT_EQ(r.table().records[0].progress[SLOT_ADD].level, 3);
}

TEST(ActivityGraph, HighlightMovesWithArrowsAndLetters) {
    struct Case {
        const char* moves;
        int row;
        const char* bound;
    };
    const Case cases[] = {
        {"", 0, "( 1 - 5 )"},
        {"Up", 0, "( 1 - 5 )"},                       // nothing above row 0
        {"\"P\" \"P\"", 2, "( 1 - 7 )"},              // P is the Down arrow's second byte
        {"\"P\" \"P\" \"H\"", 1, "( 1 - 9 )"},        // H the Up arrow's
        {"Down Down Down Up", 2, "( 1 - 7 )"},
        {"Down Down Down Down Down Down Down Down Down Down", 8, "( 1 - 3 )"},   // stops at row 8
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.moves);
        StudentTable table = three_students();
        for (int i = 0; i < ACTIVITY_ROWS; ++i) table.records[0].progress[i].level = 2;
        const scenario::Result r =
            run(table, SIGN_IN_ANN + "\"p\" \"1\" " + c.moves + " Enter \"1\" Enter Esc" + LEAVE);
        EXPECT_TRUE(r.find_text(c.bound, nullptr, options_opened(r)));
        const StudentTable saved = r.table();
        for (int i = 0; i < ACTIVITY_ROWS; ++i)
            EXPECT_EQ(saved.records[0].progress[i].level, i == c.row ? 1 : 2) << "row " << i;
    }
}

// --- Names editor: word-problem names ---------------------------------------------

TEST(NamesEditor, ChangesWordProblemNames) {
    struct Case {
        const char* keys;
        std::vector<std::pair<int, std::string>> changed;   // entry, new name
    };
    const Case cases[] = {
        {"\"3\" Enter \"Zed\" Enter Enter", {{2, "Zed"}}},
        // Ten characters end the name by themselves; the Enter then ends the editor.
        {"\"1\" Enter \"Abcdefghij\" Enter", {{0, "Abcdefghij"}}},
        {"\"2\" Enter Enter Enter", {{1, ""}}},
        {"\"13\" Enter", {}},
        {"\"0\" Enter", {}},
        {"\"x\" Enter", {}},
        {"\" 12\" Enter \"Ola\" Enter \"+4\" Enter \"Ib\" Enter Enter", {{11, "Ola"}, {3, "Ib"}}},
        // Twelve changes end the editor without another number prompt: the
        // Esc that follows is read by the main menu.
        {"\"1\" Enter \"A\" Enter \"2\" Enter \"B\" Enter \"3\" Enter \"C\" Enter \"4\" Enter \"D\" Enter "
         "\"5\" Enter \"E\" Enter \"6\" Enter \"F\" Enter \"7\" Enter \"G\" Enter \"8\" Enter \"H\" Enter "
         "\"9\" Enter \"I\" Enter \"10\" Enter \"J\" Enter \"11\" Enter \"K\" Enter \"12\" Enter \"L\" Enter",
         {{0, "A"}, {1, "B"}, {2, "C"}, {3, "D"}, {4, "E"}, {5, "F"},
          {6, "G"}, {7, "H"}, {8, "I"}, {9, "J"}, {10, "K"}, {11, "L"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        const scenario::Result r = run(three_students(), SIGN_IN_ANN + "\"p\" \"2\" " + c.keys + LEAVE);
        const std::size_t opened = options_opened(r);
        EXPECT_TRUE(r.find_text("<-- Current Word Problem Names", nullptr, opened));
        EXPECT_TRUE(r.find_text("3) James", nullptr, opened));

        std::vector<std::string> expected(default_word_names, default_word_names + WORD_NAME_COUNT);
        for (const auto& [entry, name] : c.changed) expected[static_cast<std::size_t>(entry)] = name;
        const StudentTable saved = r.table();
        for (int i = 0; i < WORD_NAME_COUNT; ++i)
            EXPECT_EQ(field(saved.records[0].word_problem_names[i]), expected[static_cast<std::size_t>(i)])
                << "entry " << i;
        // The other students' names are not touched.
        EXPECT_EQ(field(saved.records[1].word_problem_names[2]), "James");
    }
}

// The right half of a screenshot, where the editor asks and reads.
std::vector<uint8_t> right_half(const screen::Picture& p) {
    std::vector<uint8_t> out;
    for (int y = 0; y < p.height; ++y) {
        const auto row = p.rgb.begin() + static_cast<long>(y) * p.width * 3;
        out.insert(out.end(), row + p.width / 2 * 3, row + p.width * 3);
    }
    return out;
}

// A ten-letter name ends its entry by itself and stays drawn; by the next
// item number it is gone, as a name ended with Enter is.
TEST(NamesEditor, ANameThatFilledTheEntryIsGoneByTheNextNumber) {
    screen::Picture next_number[2];
    const char* names[2] = {"\"Abcdefghij\"", "\"Abcdefghi\" Enter"};
    for (int k = 0; k < 2; ++k) {
        scenario::Setup setup;
        setup.records = scenario::records_file(three_students());
        setup.keys = SIGN_IN_ANN + "\"p\" \"2\" \"1\" Enter " + names[k] + " Enter" + LEAVE;
        setup.screenshots = true;
        const scenario::Result r = scenario::run(setup);
        ASSERT_EQ(r.status, 0) << r.err;
        // The key read after the name: the Enter that ends the editor.
        const std::size_t keys_before = r.events("key").size() - 3;
        next_number[k] = screen::read_picture(screen::screenshot(r.screenshots_dir, static_cast<int>(keys_before + 1)));
        ASSERT_GT(next_number[k].width, 0);
    }
    EXPECT_TRUE(right_half(next_number[0]) == right_half(next_number[1]));
}

// The new name is drawn where the old one stood on its list line.
TEST(NamesEditor, NewNameReplacesItsListLine) {
    const scenario::Result r = run(three_students(), SIGN_IN_ANN + "\"p\" \"2\" \"3\" Enter \"Zed\" Enter Enter" + LEAVE);
    const std::size_t opened = options_opened(r);
    scenario::TextEvent line;
    ASSERT_TRUE(r.find_text("3) James", &line, opened));
    EXPECT_EQ(line.x, 639 / 16);
    EXPECT_EQ(line.y, 3 * (479 / 12));
    scenario::TextEvent name;
    // The entry draws the name at its own point first; the list line follows.
    ASSERT_TRUE(r.find_text("Zed", &name, line.line));
    while (name.colour == 0 || name.x != 639 / 20 + 639 / 15)
        ASSERT_TRUE(r.find_text("Zed", &name, name.line + 1));
    EXPECT_EQ(name.y, 3 * (479 / 12));
    EXPECT_EQ(name.colour, 63);
}

// --- Names editor: deleting students -----------------------------------------------

TEST(DeleteStudents, DeletesAndAsksForTheNewName) {
    struct Case {
        const char* key;
        const char* prompt;          // "" when no name entry follows
        int named;                   // the record that gets the typed name, -1 none
        std::vector<int> fresh;      // records made fresh, empty names unless named
        std::vector<int> kept;       // records left as they were
    };
    const Case cases[] = {
        {"\"2\"", "Type new FIRST name, and press <Enter>:", 1, {1}, {0, 2}},
        {"\"4\"", "Type your FIRST name, and press <Enter>:", 0, {0, 1, 2}, {}},
        // Deletes nothing: the signed-in student's names are typed again.
        {"\"9\"", "Type your FIRST name, and press <Enter>:", 0, {}, {1, 2}},
        {"Esc", "", -1, {}, {0, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        StudentTable table = three_students();
        for (StudentRecord& record : table.records) {
            record.progress[SLOT_ADD] = {5, 30, 40};
            std::strcpy(record.word_problem_names[0], "Zoe");
        }
        std::string keys = SIGN_IN_ANN + "\"p\" \"3\" " + c.key;
        if (c.named >= 0) keys += " \"Dee\" Enter \"Fox\" Enter \"y\"";
        const scenario::Result r = run(table, keys + LEAVE);
        const std::size_t opened = options_opened(r);
        EXPECT_TRUE(r.find_text("1) Ann Lee", nullptr, opened));
        EXPECT_TRUE(r.find_text("  ALSO BE DELETED !", nullptr, opened));
        if (c.named >= 0) {
            EXPECT_TRUE(r.find_text(c.prompt, nullptr, opened));
            EXPECT_TRUE(r.find_text("Hello Dee !", nullptr, opened));
        } else {
            EXPECT_FALSE(r.find_text("Type new FIRST name, and press <Enter>:", nullptr, opened));
            EXPECT_FALSE(r.find_text("Type your FIRST name, and press <Enter>:", nullptr, opened));
        }

        const StudentTable saved = r.table();
        const char* firsts[] = {"Ann", "Bo", "Cy"};
        const char* lasts[] = {"Lee", "Ma", "Ng"};
        for (int k : c.fresh) {
            SCOPED_TRACE("fresh record " + std::to_string(k));
            expect_fresh_progress(saved.records[k]);
            EXPECT_EQ(field(saved.records[k].first_name), k == c.named ? "Dee" : "");
            EXPECT_EQ(field(saved.records[k].last_name), k == c.named ? "Fox" : "");
        }
        for (int k : c.kept) {
            SCOPED_TRACE("kept record " + std::to_string(k));
            EXPECT_EQ(field(saved.records[k].first_name), firsts[k]);
            EXPECT_EQ(field(saved.records[k].last_name), lasts[k]);
            EXPECT_EQ(saved.records[k].progress[SLOT_ADD].level, 5);
            EXPECT_EQ(field(saved.records[k].word_problem_names[0]), "Zoe");
        }
        if (c.named >= 0 && c.fresh.empty()) {
            // The signed-in student got new names and kept the progress.
            EXPECT_EQ(field(saved.records[c.named].first_name), "Dee");
            EXPECT_EQ(saved.records[c.named].progress[SLOT_ADD].level, 5);
        }
    }
}

// After a single deletion the new student is the one signed in: the graph's
// title names them.
TEST(DeleteStudents, DeletedRecordBecomesTheSignedInStudent) {
    const scenario::Result r =
        run(three_students(), SIGN_IN_ANN + "\"p\" \"3\" \"2\" \"Dee\" Enter \"Fox\" Enter \"y\" \"p\" \"1\" Esc" + LEAVE);
    EXPECT_TRUE(r.has_text("Type new LAST name, and press <Enter>:"));
    EXPECT_TRUE(r.has_text("Activity Graph for :   Dee"));
}

// --- Instructions -------------------------------------------------------------------

struct Printed {
    std::vector<std::vector<std::string>> screens;   // the lines printed after each clear
};

// The text screens shown between trace lines `from` and `to`.
Printed text_screens(const scenario::Result& r, std::size_t from, std::size_t to) {
    Printed p;
    for (std::size_t i = from; i < to && i < r.trace.size(); ++i) {
        const trace::Event& e = r.trace[i];
        if (e.what() == "clear") p.screens.emplace_back();
        else if (e.kind == "print" && !p.screens.empty())
            p.screens.back().push_back(e.text);
    }
    return p;
}

const std::vector<std::string> index_lines = {
    "             INSTRUCTIONS FOR PARENTS AND TEACHERS",
    "",
    " (NOTE: If your disk already has other students' names and records stored",
    "        on it, select DELETING NAMES below to learn how to delete these",
    "        so that your student(s) will start out with new records.)",
    "",
    "        The Num Lock key must be ON if the number key pad is used!",
    "",
    "    1.)  GETTING STARTED",
    "",
    "    2.)  RECORDS",
    "",
    "    3.)  LEVELS OF DIFFICULTY",
    "",
    "    4.)  DELETING NAMES",
    "",
    "    5.)  CHANGING NAMES IN WORD PROBLEMS",
    "",
    "    6.)  PROGRAM SPEED",
    "",
    "    7.)  IF YOU NEED ADDITIONAL HELP",
    "",
    "                       (Select a number or press Esc)",
};

std::string first_text_line(const std::vector<std::string>& screen) {
    for (const std::string& line : screen)
        if (line.find_first_not_of(' ') != std::string::npos) return line;
    return "";
}

TEST(Instructions, IndexAndPagesTakeOneByteAtATime) {
    // Up on the index: its 0 and its 72 are both ignored. byte:0 byte:50 is an
    // extended key whose second byte is the digit 2. F1 on a page: the 0 leaves
    // the page, the 59 is ignored on the index.
    const scenario::Result r = run(three_students(), SIGN_IN_ANN +
                                   "\"p\" \"5\" \"3\" \"x\" Up \"9\" byte:0 byte:50 F1 Esc" + LEAVE);
    const std::size_t opened = options_opened(r);
    const std::size_t text_mode = r.find_event("mode text", opened);
    const std::size_t graphics_mode = r.find_event("mode graphics", text_mode);
    ASSERT_LT(graphics_mode, r.trace.size());

    const Printed p = text_screens(r, text_mode, graphics_mode);
    const std::vector<std::string> titles_expected = {
        index_lines[0], "                             LEVELS OF DIFFICULTY", index_lines[0],
        "                                  RECORDS", index_lines[0]};
    std::vector<std::string> titles;
    for (const auto& screen : p.screens) titles.push_back(first_text_line(screen));
    EXPECT_EQ(titles, titles_expected);
    ASSERT_FALSE(p.screens.empty());
    EXPECT_EQ(p.screens[0], index_lines);
    // Back in graphics, the main menu draws itself again.
    EXPECT_TRUE(r.find_text("Counting", nullptr, graphics_mode));
}

TEST(Instructions, PagesAreLaidOutForTheTextScreen) {
    struct Page {
        const char* key;
        int blank_lines_above;
        const char* title;   // with its leading spaces
    };
    const Page pages[] = {
        {"1", 1, "                             GETTING STARTED"},
        {"2", 1, "                                  RECORDS"},
        {"3", 3, "                             LEVELS OF DIFFICULTY"},
        {"4", 4, "                                DELETING NAMES"},
        {"5", 3, "                       CHANGING NAMES IN WORD PROBLEMS"},
        {"6", 3, "                                PROGRAM SPEED"},
        {"7", 3, "                         IF YOU NEED ADDITIONAL HELP"},
    };
    std::string keys = SIGN_IN_ANN + "\"p\" \"5\"";
    for (const Page& page : pages) keys += std::string(" \"") + page.key + "\" Space";
    const scenario::Result r = run(three_students(), keys + " Esc" + LEAVE);
    const std::size_t text_mode = r.find_event("mode text", options_opened(r));
    const Printed p = text_screens(r, text_mode, r.find_event("mode graphics", text_mode));
    ASSERT_EQ(p.screens.size(), 15u);   // the index before and after each page

    std::string all_text;
    for (std::size_t n = 0; n < 7; ++n) {
        const Page& page = pages[n];
        SCOPED_TRACE(page.title);
        const std::vector<std::string>& lines = p.screens[2 * n + 1];
        EXPECT_EQ(p.screens[2 * n + 2], index_lines);
        ASSERT_GT(lines.size(), static_cast<std::size_t>(page.blank_lines_above + 4));
        for (int i = 0; i < page.blank_lines_above; ++i) EXPECT_EQ(lines[static_cast<std::size_t>(i)], "");
        EXPECT_EQ(lines[static_cast<std::size_t>(page.blank_lines_above)], page.title);
        EXPECT_EQ(lines[static_cast<std::size_t>(page.blank_lines_above) + 1], "");
        EXPECT_EQ(lines[lines.size() - 2], "                                Press any key");
        EXPECT_EQ(lines.back(), "");
        // The page fits the 80 x 25 screen without wrapping or scrolling, and
        // the body is indented by four spaces.
        EXPECT_LE(lines.size(), 24u);
        for (std::size_t i = static_cast<std::size_t>(page.blank_lines_above) + 2; i + 2 < lines.size(); ++i) {
            EXPECT_LT(lines[i].size(), 80u) << lines[i];
            if (!lines[i].empty()) {
                EXPECT_EQ(lines[i].compare(0, 4, "    "), 0) << lines[i];
            }
            all_text += lines[i] + "\n";
        }
    }
    EXPECT_NE(all_text.find("Tallybrook 1+2"), std::string::npos);
    EXPECT_NE(all_text.find("TLYBRECS.DAT"), std::string::npos);
    EXPECT_NE(all_text.find("ALT-F9"), std::string::npos);
}

// --- Typed numbers ---------------------------------------------------------------------

TEST(TypedDecimal, ReadsLikeTheEntriesExpect) {
    struct Case {
        const char* text;
        int16_t value;
    };
    const Case cases[] = {
        {"", 0}, {"4", 4}, {"  4", 4}, {"+4", 4}, {"-3", -3}, {"04", 4}, {"4x", 4},
        {"x4", 0}, {"1 2", 1}, {"9999", 9999}, {"- 1", 0}, {"\x01" "5", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(typed_decimal(c.text), c.value) << '"' << c.text << '"';
}

} // namespace
