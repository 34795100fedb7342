// SPDX-License-Identifier: GPL-3.0-or-later
// Whole sessions through the real program: the main menu's keys, the exit
// question, taking turns with 'n', and what happens to the records file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/scenario.h"

namespace {

using scenario::main_prompt;
const char sub_prompt[] = "Press 1, 2, or 3    ( Esc = Exit )";
const char exit_question[] = "Exit Tallybrook 1+2 ?";

// Ann is stored in record 0 and signs in with 'y'.
const char ann_signs_in[] = "Space \"y\" ";

scenario::Setup ann_setup(const std::string& keys) {
    scenario::Setup setup;
    setup.records = scenario::records_file(scenario::students({{"Ann", "Lee"}}));
    setup.keys = keys;
    return setup;
}

// The trace line of the first read of key `value` at or after `from`.
std::size_t key_line(const scenario::Result& r, int value, std::size_t from = 0) {
    return r.find_event("key " + std::to_string(value), from);
}

TEST(MainMenu, OptionsKeyOpensTheOptionsAndTheMenuComesBack) {
    // The options take one key; Esc there, Esc at the main menu, 'y' at the
    // exit question. An ignored key leaves the menu as it is, so its Esc is
    // the main menu's and the next key answers the exit question.
    struct Case { const char* what; const char* key; int value; bool opens; };
    const Case cases[] = {
        {"Alt-F9", "Alt-F9", 112, true},
        {"the letter p", "\"p\"", 112, true},
        {"the letter P", "\"P\"", 80, false},
        {"F9", "F9", 67, false},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.what);
        const scenario::Result r = scenario::run(ann_setup(ann_signs_in + std::string(t.key) + " Esc Esc \"y\""));
        ASSERT_EQ(r.status, 0) << r.err;
        const std::size_t pressed = key_line(r, t.value);
        ASSERT_LT(pressed, r.trace.size());
        scenario::TextEvent menu, question;
        ASSERT_TRUE(r.find_text(exit_question, &question, pressed));
        const bool redrawn = r.find_text(main_prompt, &menu, pressed) && menu.line < question.line;
        EXPECT_EQ(redrawn, t.opens);
    }
}

TEST(MainMenu, EscAtASubMenuReturnsToTheMainMenu) {
    struct Case { const char* key; const char* first_panel_word; };
    const Case cases[] = {{"\"2\"", "Add"}, {"\"3\"", "More or Less"}, {"\"4\"", "Add"}};
    for (const Case& t : cases) {
        SCOPED_TRACE(t.key);
        // A key that means nothing at the sub-menu is ignored there.
        const scenario::Result r =
            scenario::run(ann_setup(ann_signs_in + std::string(t.key) + " \"9\" Esc Esc \"y\""));
        ASSERT_EQ(r.status, 0) << r.err;
        scenario::TextEvent sub, word, menu, question;
        ASSERT_TRUE(r.find_text(sub_prompt, &sub));
        ASSERT_TRUE(r.find_text(t.first_panel_word, &word));
        EXPECT_LT(word.line, sub.line);
        ASSERT_TRUE(r.find_text(main_prompt, &menu, sub.line));
        ASSERT_TRUE(r.find_text(exit_question, &question, menu.line));
        // The first Esc drew the main menu, the second asked the question.
        EXPECT_LT(key_line(r, 27, sub.line), menu.line);
        EXPECT_GT(question.line, key_line(r, 27, key_line(r, 27, sub.line) + 1));
    }
}

TEST(ExitQuestion, AnyKeyButNLeavesWithTheRecordsSaved) {
    for (const char* key : {"\"y\"", "\"Y\"", "\"x\"", "Enter"}) {
        SCOPED_TRACE(key);
        // Fresh records; Ann types her name, so the file must change.
        scenario::Setup setup;
        setup.records = scenario::records_file(scenario::students());
        setup.keys = std::string("Space \"Ann\" Enter \"Lee\" Enter \"y\" Esc ") + key;
        const scenario::Result r = scenario::run(setup);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(std::string(r.table().records[0].first_name), "Ann");
        EXPECT_FALSE(r.events("mode text").empty());
        EXPECT_EQ(r.out, "");
    }
}

TEST(ExitQuestion, NSavesAtOnceAndLetsTheNextChildSignIn) {
    // After 'n' the program asks "Is this" for record 0 again. The script
    // ends there (status 3), so the file shows what 'n' saved.
    {
        scenario::Setup setup;
        setup.records = scenario::records_file(scenario::students());
        setup.keys = "Space \"Ann\" Enter \"Lee\" Enter \"y\" Esc \"n\"";
        const scenario::Result r = scenario::run(setup);
        EXPECT_EQ(r.status, 3);
        EXPECT_EQ(std::string(r.table().records[0].first_name), "Ann");
        scenario::TextEvent question, is_this;
        ASSERT_TRUE(r.find_text(exit_question, &question));
        ASSERT_TRUE(r.find_text("Is this", &is_this, question.line));
        EXPECT_TRUE(r.find_text("Ann Lee ?", nullptr, is_this.line));
    }
    // The next child is new, uses the menu, and the question comes back.
    {
        const scenario::Result r = scenario::run(ann_setup(
            std::string(ann_signs_in) + "Esc \"n\" \"n\" \"Bo\" Enter \"Ma\" Enter \"y\" \"2\" Esc Esc \"y\""));
        ASSERT_EQ(r.status, 0) << r.err;
        scenario::TextEvent first_question, hello, second_question;
        ASSERT_TRUE(r.find_text(exit_question, &first_question));
        ASSERT_TRUE(r.find_text("Hello Bo !", &hello, first_question.line));
        ASSERT_TRUE(r.find_text(sub_prompt, nullptr, hello.line));
        ASSERT_TRUE(r.find_text(exit_question, &second_question, hello.line));
        const StudentTable t = r.table();
        EXPECT_EQ(std::string(t.records[0].first_name), "Ann");
        EXPECT_EQ(std::string(t.records[1].first_name), "Bo");
        EXPECT_EQ(std::string(t.records[1].last_name), "Ma");
    }
}

TEST(ExitQuestion, ARecordsFileThatCannotBeWrittenIsLeftAsItWas) {
    struct Case { const char* answer; const char* on_screen; const char* printed; const char* on_stderr; };
    const Case cases[] = {
        {"\"n\"", "Error updating the records file.", "", "Error updating the records file.\n"},
        {"\"y\"", nullptr, "Cannot update the records file.\n", "Cannot update the records file.\n"},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.answer);
        scenario::Setup setup;
        setup.records = scenario::records_file(scenario::students());
        setup.records_read_only = true;
        // A new name makes the table in memory differ from the file.
        setup.keys = std::string("Space \"Ann\" Enter \"Lee\" Enter \"y\" Esc ") + t.answer;
        const scenario::Result r = scenario::run(setup);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_EQ(r.records, setup.records);
        EXPECT_EQ(r.out, t.printed);
        EXPECT_NE(r.err.find(t.on_stderr), std::string::npos) << r.err;
        if (!t.on_screen) {
            // The text screen keeps the message for seconds before the
            // program (and its window) ends.
            const std::vector<std::string> printed = r.events("print");
            ASSERT_FALSE(printed.empty());
            const std::size_t at = r.find_event("print " + printed.back());
            ASSERT_LT(at, r.trace.size());
            EXPECT_GE(r.trace.back().ms - r.trace[at].ms, 5000);
        }
        if (t.on_screen) {
            scenario::TextEvent message;
            ASSERT_TRUE(r.find_text(t.on_screen, &message));
            // The message stays up for seconds before the program ends.
            ASSERT_FALSE(r.trace.empty());
            const long long end = r.trace.back().ms;
            EXPECT_GE(end - message.ms, 3000);
            EXPECT_TRUE(r.events("mode text").empty());
        }
    }
}

} // namespace
