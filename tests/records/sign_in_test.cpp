// SPDX-License-Identifier: GPL-3.0-or-later
// Signing in, driven through the real program with key scripts. Every script
// starts with a key for the Num Lock notice and, once signed in, leaves with
// Esc at the main menu and 'y' at the exit question, which saves the records.
#include <gtest/gtest.h>


#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/scenario.h"
#include "support/screen_fixture.h"

namespace {

using scenario::Name;

const char notice[] = "Please be sure the Num Lock key is ON";
const char first_prompt[] = "Type your FIRST name, and press <Enter>:";
const char last_prompt[] = "Type your LAST name, and press <Enter>:";
const char file_full[] = "The students' record file is full.";
const char leave[] = " Esc \"y\"";

scenario::Result run(const std::vector<Name>& names, const std::string& keys) {
    scenario::Setup setup;
    setup.records = scenario::records_file(scenario::students(names));
    setup.keys = keys;
    return scenario::run(setup);
}

// The texts of the sign-in, in the order they were drawn: from the Num Lock
// notice to the main menu, which starts by clearing the screen.
std::vector<std::string> sign_in_texts(const scenario::Result& r) {
    scenario::TextEvent start;
    if (!r.find_text(notice, &start)) return {};
    const std::size_t end = r.find_event("clear", start.line);
    std::vector<std::string> texts;
    for (const scenario::TextEvent& e : r.texts())
        if (e.line >= start.line && e.line < end) texts.push_back(e.text);
    return texts;
}

std::string first_name(const scenario::Result& r, int k) { return r.table().records[k].first_name; }
std::string last_name(const scenario::Result& r, int k) { return r.table().records[k].last_name; }

std::vector<char> file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string shot(const scenario::Result& r, int n) { return screen::screenshot(r.screenshots_dir, n).string(); }

// Letters of a long name rubbed out, and the name ended, leave nothing of it
// outside the boxes the entry erases: the last-name prompt looks as it does
// after the short name was typed at once.
TEST(SignIn, ALongNameRubbedOutLeavesNothingBehind) {
    for (const char* adapter : {"vga", "cga"}) {
        SCOPED_TRACE(adapter);
        scenario::Result runs[2];
        const std::string rub_out = [] {
            std::string keys;
            for (int i = 0; i < 15; ++i) keys += " Backspace";
            return keys;
        }();
        const std::string keys[2] = {"Space \"WWWWWWWWWWWWWWWW\"" + rub_out + " \"ill\" Enter \"Lee\" Enter \"y\"",
                                     "Space \"Will\" Enter \"Lee\" Enter \"y\""};
        for (int k = 0; k < 2; ++k) {
            scenario::Setup setup;
            setup.records = scenario::records_file(scenario::students({}));
            setup.keys = keys[k] + leave;
            setup.adapter = adapter;
            setup.screenshots = true;
            runs[k] = scenario::run(setup);
            ASSERT_EQ(runs[k].status, 0) << runs[k].err;
        }
        // The key read that starts the last name: "L".
        const std::vector<char> long_name = file_bytes(shot(runs[0], 1 + 16 + 15 + 3 + 1 + 1));
        ASSERT_FALSE(long_name.empty());
        EXPECT_TRUE(long_name == file_bytes(shot(runs[1], 1 + 4 + 1 + 1)));
    }
}

// The file-full notice's last line reaches below the shorter question panel
// that follows it; it is taken away when the key comes.
TEST(SignIn, TheFileFullNoticeLeavesNoHalfLine) {
    const scenario::Result r = run({{"Ann", "Lee"}, {"Bo", "Ma"}, {"Cy", "Ng"}},
                                   "Space \"n\" \"n\" \"n\" Space \"y\"" + std::string(leave));
    ASSERT_EQ(r.status, 0) << r.err;
    scenario::TextEvent shown, erased;
    ASSERT_TRUE(r.find_text("(Press space-bar to continue)", &shown));
    ASSERT_TRUE(r.find_text("(Press space-bar to continue)", &erased, shown.line + 1));
    EXPECT_NE(shown.colour, 0);
    EXPECT_EQ(erased.colour, 0);
    EXPECT_EQ(erased.x, shown.x);
    EXPECT_EQ(erased.y, shown.y);
    scenario::TextEvent asked;
    ASSERT_TRUE(r.find_text("Is this", &asked, shown.line));
    EXPECT_LT(r.find_event("key 32", shown.line), erased.line);
    EXPECT_LT(erased.line, asked.line);
}

// The keys each wait of the sign-in takes, as the program tells a screen
// that offers keys to tap (the page on a tablet): the keys in force at the
// first key wait after the wait's prompt is drawn. The notices go on at any
// key, as they say.
TEST(SignIn, EachWaitTellsTheKeysItTakes) {
    const Name ann{"Ann", "Lee"}, bo{"Bo", "Ma"}, cy{"Cy", "Ng"};
    const struct {
        const char* what;
        std::vector<Name> stored;
        std::string keys;
        const char* prompt;
        const char* keys_told;
    } cases[] = {
        {"the Num Lock notice", {ann}, "Space \"y\"", "(Press any key to continue.)", "any"},
        {"Is this Ann Lee?", {ann}, "Space \"y\"", "y = yes   or   n = no", "yes-no"},
        {"the first name", {}, "Space \"Ann\" Enter \"Lee\" Enter \"y\"", first_prompt, "enter backspace text"},
        {"the file-full notice", {ann, bo, cy}, "Space \"n\" \"n\" \"n\" Space \"y\"",
         "(Press space-bar to continue)", "space any"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const scenario::Result r = run(c.stored, c.keys + leave);
        ASSERT_EQ(r.status, 0) << r.err;
        scenario::TextEvent prompt;
        ASSERT_TRUE(r.find_text(c.prompt, &prompt));
        const std::size_t wait = r.find_event("wait-key", prompt.line);
        ASSERT_LT(wait, r.trace.size());
        std::string told = "(none)";
        for (std::size_t i = 0; i < wait; ++i)
            if (r.trace[i].kind == "keys") told = r.trace[i].rest;
        EXPECT_EQ(told, c.keys_told);
    }
}

TEST(SignIn, FreshRecordsGoStraightToTheNameEntry) {
    const scenario::Result r = run({}, "Space \"Ann\" Enter \"Lee\" Enter \"y\"" + std::string(leave));
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> texts = sign_in_texts(r);
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[0], notice);
    // Nothing is asked between the notice and the first-name prompt.
    const std::size_t prompt = scenario::index_of(texts, first_prompt);
    ASSERT_LT(prompt, texts.size());
    EXPECT_EQ(scenario::index_of(texts, "Is this"), texts.size());
    EXPECT_LT(scenario::index_of(texts, last_prompt), texts.size());
    EXPECT_LT(scenario::index_of(texts, "The name Ann Lee"), texts.size());
    EXPECT_EQ(texts.back(), "Hello Ann !");
    EXPECT_EQ(first_name(r, 0), "Ann");
    EXPECT_EQ(last_name(r, 0), "Lee");
    EXPECT_EQ(first_name(r, 1), "");
}

struct OfferCase {
    const char* what;
    std::vector<Name> stored;
    std::string answers;                  // keys after the notice, up to the main menu
    std::vector<std::string> expected;    // texts that must follow in this order
    std::vector<Name> after;              // the three records' names afterwards
};

TEST(SignIn, StoredStudentsAreOfferedInTurn) {
    const Name ann{"Ann", "Lee"}, bo{"Bo", "Ma"}, cy{"Cy", "Ng"}, none{"", ""};
    const OfferCase cases[] = {
        {"a returning student", {ann}, "\"y\"",
         {"Is this", "Ann Lee ?", "Hello again", "Ann !"}, {ann, none, none}},
        {"'n' leads to the next empty record", {ann}, "\"n\" \"Bo\" Enter \"Ma\" Enter \"y\"",
         {"Ann Lee ?", first_prompt, "The name Bo Ma", "Hello Bo !"}, {ann, bo, none}},
        {"the third student", {ann, bo, cy}, "\"n\" \"N\" \"Y\"",
         {"Ann Lee ?", "Bo Ma ?", "Cy Ng ?", "Hello again", "Cy !"}, {ann, bo, cy}},
        {"all three used and refused: the file is full, then record 0 again", {ann, bo, cy},
         "\"n\" \"n\" \"n\" Space \"y\"",
         {"Ann Lee ?", "Bo Ma ?", "Cy Ng ?", file_full, "(Press space-bar to continue)", "Is this", "Ann Lee ?",
          "Hello again", "Ann !"},
         {ann, bo, cy}},
        {"keys other than y and n are ignored", {ann}, "\"x\" Enter Esc \"y\"",
         {"Ann Lee ?", "Hello again"}, {ann, none, none}},
    };
    for (const OfferCase& t : cases) {
        SCOPED_TRACE(t.what);
        const scenario::Result r = run(t.stored, "Space " + t.answers + leave);
        ASSERT_EQ(r.status, 0) << r.err;
        const std::vector<std::string> texts = sign_in_texts(r);
        std::size_t at = 0;
        for (const std::string& e : t.expected) {
            at = scenario::index_of(texts, e, at);
            ASSERT_LT(at, texts.size()) << "missing or out of order: " << e;
            ++at;
        }
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(first_name(r, k), t.after[k].first) << "record " << k;
            EXPECT_EQ(last_name(r, k), t.after[k].last) << "record " << k;
        }
    }
}

TEST(SignIn, RefusingTheNameAsksForBothNamesAgain) {
    const scenario::Result r =
        run({}, "Space \"Ann\" Enter \"Lee\" Enter \"n\" \"Bea\" Enter \"Kay\" Enter \"x\" \"y\"" + std::string(leave));
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> texts = sign_in_texts(r);
    const std::vector<std::string> expected = {first_prompt, last_prompt, "The name Ann Lee",
                                               first_prompt, last_prompt, "The name Bea Kay", "Hello Bea !"};
    std::size_t at = 0;
    for (const std::string& e : expected) {
        at = scenario::index_of(texts, e, at);
        ASSERT_LT(at, texts.size()) << "missing or out of order: " << e;
        ++at;
    }
    EXPECT_EQ(scenario::index_of(texts, "Hello Ann !"), texts.size());
    EXPECT_EQ(first_name(r, 0), "Bea");
    EXPECT_EQ(last_name(r, 0), "Kay");
}

TEST(SignIn, NameEntryKeys) {
    struct Case {
        const char* what;
        std::string first_keys, last_keys;   // the last-name keys include their Enter
        std::string first, last;
    };
    const Case cases[] = {
        {"17 characters end the entry by themselves", "\"Abcdefghijklmnopq\"", "\"Lee\" Enter",
         "Abcdefghijklmnopq", "Lee"},
        {"Backspace before any character is ignored", "Backspace Backspace \"Ann\" Enter", "Backspace \"Lee\" Enter",
         "Ann", "Lee"},
        {"Backspace replaces the last character", "\"Anx\" Backspace \"n\" Enter", "\"Le\" Enter", "Ann", "Le"},
        {"Enter right after Backspace drops the space", "\"Ann\" Backspace Enter", "\"Lee\" Enter", "An", "Lee"},
        {"Backspace back to the start and on", "\"Ab\" Backspace Backspace Backspace \"Jo\" Enter", "\"Lee\" Enter",
         "Jo", "Lee"},
        {"a first name cannot be empty, a last name can", "Enter \"Al\" Enter", "Enter", "Al", ""},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.what);
        const scenario::Result r = run({}, "Space " + t.first_keys + " " + t.last_keys + " \"y\"" + leave);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(first_name(r, 0), t.first);
        EXPECT_EQ(last_name(r, 0), t.last);
        EXPECT_TRUE(r.has_text("The name " + t.first + " " + t.last));
    }
}

// A name typed with an accented letter (e with diaeresis, byte 137 of the PC
// character set) is stored as typed and drawn with its accent: the question
// "The name ... will be used" shows the same picture as for the plain name
// but for the two dots just above the e.
TEST(SignIn, AnAccentedNameIsStoredAndDrawnWithItsAccent) {
    for (const std::string adapter : {"vga", "cga"}) {
        SCOPED_TRACE(adapter);
        screen::Picture pictures[2];
        for (int accented = 0; accented < 2; ++accented) {
            scenario::Setup setup;
            setup.records = scenario::records_file(scenario::students({}));
            setup.adapter = adapter;
            setup.screenshots = true;
            // Screenshot 10 is taken when the "y" answering the question is read.
            setup.keys = std::string("Space \"Zo\" ") + (accented ? "byte:137" : "\"e\"") +
                         " Enter \"Lee\" Enter \"y\"" + leave;
            const scenario::Result r = scenario::run(setup);
            ASSERT_EQ(r.status, 0) << r.err;
            const std::string name = accented ? "Zo\x89" : "Zoe";
            EXPECT_EQ(first_name(r, 0), name);
            EXPECT_TRUE(r.has_text("The name " + name + " Lee"));
            EXPECT_TRUE(r.has_text("Hello " + name + " !"));
            pictures[accented] = screen::read_picture(std::filesystem::path(r.screenshots_dir) / "0010.png");
            ASSERT_GT(pictures[accented].width, 0);
        }
        const screen::Picture& plain = pictures[0];
        const screen::Picture& marked = pictures[1];
        ASSERT_EQ(plain.width, marked.width);
        ASSERT_EQ(plain.height, marked.height);
        int left = plain.width, right = -1, top = plain.height, bottom = -1;
        for (int y = 0; y < plain.height; ++y)
            for (int x = 0; x < plain.width; ++x) {
                if (plain.lit(x, y) == marked.lit(x, y)) continue;
                ASSERT_TRUE(marked.lit(x, y)) << "nothing of the plain name is lost at " << x << "," << y;
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        ASSERT_GE(right, left) << "the accent is drawn";
        EXPECT_LT(bottom - top, plain.height / 40) << "one small mark";
        // Right under the mark: the e.
        bool letter_below = false;
        for (int x = left; x <= right; ++x)
            for (int y = bottom + 1; y <= bottom + 6 && y < plain.height; ++y) letter_below |= plain.lit(x, y);
        EXPECT_TRUE(letter_below);
    }
}

// An empty record among used ones (the last here): the next child refuses
// the stored students and gets the empty record.
TEST(SignIn, AnEmptyRecordIsFilledAfterTheOthersAreRefused) {
    scenario::Setup setup;
    setup.records = scenario::records_file(scenario::students({{"Bo", "Ma"}, {"Cy", "Ng"}, {"", ""}}));
    setup.keys = "Space \"y\" Esc \"n\" \"n\" \"n\" \"Di\" Enter \"Ox\" Enter \"y\" Esc \"y\"";
    const scenario::Result r = scenario::run(setup);
    ASSERT_EQ(r.status, 0) << r.err;
    scenario::TextEvent question;
    ASSERT_TRUE(r.find_text("Exit Tallybrook 1+2 ?", &question));
    scenario::TextEvent bo, cy, prompt;
    ASSERT_TRUE(r.find_text("Bo Ma ?", &bo, question.line));
    ASSERT_TRUE(r.find_text("Cy Ng ?", &cy, bo.line));
    ASSERT_TRUE(r.find_text(first_prompt, &prompt, cy.line));
    EXPECT_EQ(first_name(r, 0), "Bo");
    EXPECT_EQ(first_name(r, 1), "Cy");
    EXPECT_EQ(first_name(r, 2), "Di");
}

// Records files whose name fields have no NUL: each name is read only to
// the end of its field and shown cut to 17 characters; saving writes the
// records back as they were read.
TEST(SignIn, NamesWithoutTheirNulStayInsideTheirFields) {
    struct Case { const char* what; uint8_t fill; std::size_t size; };
    const Case cases[] = {
        {"all A", 'A', 1524},
        {"all 0xFF", 0xFF, 1524},
        {"all 0x0D", 0x0D, 1524},
        {"all 0x0A", 0x0A, 1524},
        {"all A and more", 'A', 5000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scenario::Setup setup;
        setup.records.assign(c.size, c.fill);
        setup.keys = "Space \"n\" \"n\" \"n\" Space \"y\" Esc \"y\"";
        const scenario::Result r = scenario::run(setup);
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string name(17, static_cast<char>(c.fill));
        EXPECT_TRUE(r.has_text(name + " " + name + " ?"));
        EXPECT_TRUE(r.has_text(file_full));
        EXPECT_TRUE(r.has_text(name + " !"));
        StudentTable read{};
        std::memset(&read, c.fill, sizeof read);
        const StudentTable saved = r.table();
        EXPECT_EQ(std::memcmp(&read, &saved, sizeof read), 0);
    }
}

} // namespace
