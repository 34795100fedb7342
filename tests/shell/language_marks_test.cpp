// SPDX-License-Identifier: GPL-3.0-or-later
// The sign-in, the adults' options, the instructions and the messages on the
// terminal, run in the pseudo-language: every text a person reads or hears
// there comes from the catalogs (it carries the pseudo-language's marks or
// accents), but for names, numbers, signs and the program's own name; the
// terminal gets UTF-8; and new records hold the language's default words,
// each within its field.
#include "language/language.h"
#include "records/records_file.h"
#include "records/student_table.h"
#include "support/scenario.h"
#include "support/subprocess.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int OUT_OF_KEYS = 3;   // the status when the script ran out

// The pseudo-language's opening mark before every catalog text, in UTF-8.
const std::string OPEN_MARK_UTF8 = "\xC2\xAB";

// A text from the pseudo-language's catalog: its letters carry accents (the
// middle lines of a text of several lines have no marks at their ends), in
// the program's character set.
bool from_catalog(const std::string& text) {
    for (unsigned char c : text)
        if (c >= 0x80) return true;
    return false;
}

bool has_letters(const std::string& text) {
    for (unsigned char c : text)
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c >= 0x80) return true;
    return false;
}

// Texts of ours that no catalog holds, on purpose: the program's name, the
// maker's logo and its small print on the title screen, the random letters
// of the title's bursts, and the main menu's times sign.
const std::set<std::string> own_texts = {
    "Tallybrook 1+2", "L", "P", "iro", "ento", "  s o f t w a r e", "Copyright          ",
    "TM", "X", "A", "B", "C", "-     x",
};

// A text that needs no catalog: no letters (numbers and signs), our own
// texts above, or the children's or the stories' names as the lists,
// questions and entries show them ("2) Bo Ma", "Bo Ma", "De" while typed).
bool needs_no_catalog(const std::string& text, const std::vector<std::string>& names) {
    if (!has_letters(text) || own_texts.count(text)) return true;
    std::string rest = text;
    const size_t paren = rest.find(") ");
    if (paren != std::string::npos && paren <= 2) rest = rest.substr(paren + 2);
    std::istringstream words(rest);
    for (std::string word; words >> word;) {
        bool known = false;
        for (const std::string& name : names) known = known || name.rfind(word, 0) == 0;
        if (!known) return false;
    }
    return true;
}

bool valid_utf8(const std::string& text) {
    size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        size_t more = 0;
        if (c >= 0xF0 && c < 0xF8) more = 3;
        else if (c >= 0xE0) more = 2;
        else if (c >= 0xC2) more = 1;
        else if (c >= 0x80) return false;
        if (i + more >= text.size() && more > 0) return false;
        for (size_t k = 1; k <= more; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        i += more + 1;
    }
    return true;
}

scenario::Result run_in_pseudo_language(scenario::Setup setup) {
    setup.extra_args.insert(setup.extra_args.end(), {"--language", "qps", "--speech"});
    scenario::Result r = scenario::run(setup);
    EXPECT_NE(r.status, OUT_OF_KEYS) << "the program wanted more keys than the script has";
    EXPECT_NE(r.status, -1) << r.err;
    return r;
}

// Every text drawn, every line printed on the text screen and every
// sentence said comes from the catalogs, or needs none.
void expect_only_catalog_texts(const scenario::Result& r, const std::vector<std::string>& names) {
    size_t drawn = 0, said = 0;
    for (const trace::Event& e : r.trace) {
        if (e.kind == "text") {
            ++drawn;
            EXPECT_TRUE(from_catalog(e.text) || needs_no_catalog(e.text, names)) << e;
        } else if (e.kind == "print") {
            EXPECT_TRUE(from_catalog(e.text) || !has_letters(e.text)) << e;
        } else if (e.kind == "say") {
            ++said;
            const std::string sentence = trace::unquote(e.rest);
            EXPECT_EQ(sentence.front(), '\xAE') << e;
            EXPECT_EQ(sentence.back(), '\xAF') << e;
        }
    }
    EXPECT_GT(drawn, 0u);
    EXPECT_GT(said, 0u);
}

// The default word-problem names and encouraging words of the pseudo-
// language, each cut to leave its field's NUL.
void expect_language_defaults(const StudentRecord& record) {
    choose_language("qps");
    for (int i = 0; i < WORD_NAME_COUNT; ++i) {
        const std::string want =
            std::string(tr_context("records", default_word_names[i])).substr(0, WORD_NAME_SIZE - 1);
        EXPECT_EQ(std::string(record.word_problem_names[i]), want) << "word name " << i;
    }
    for (int i = 0; i < ENCOURAGING_COUNT; ++i) {
        const std::string want =
            std::string(tr_context("records", default_encouraging_words[i])).substr(0, ENCOURAGING_SIZE - 1);
        EXPECT_EQ(std::string(record.encouraging_words[i]), want) << "encouraging word " << i;
    }
    choose_language("");
}

TEST(PseudoLanguage, SignInOptionsAndInstructionsShowOnlyCatalogTexts) {
    // Three children: each is offered and refused, so the full file's notice
    // shows, then Ann signs in. In the options: a level changed, a word
    // problem name changed, the colour switched, every page of the
    // instructions, and Bo deleted and Dee Fox typed in (a "no" to the name
    // first). "n" at the exit: Ann signs in again.
    scenario::Setup setup;
    setup.records = scenario::records_file(scenario::students({{"Ann", "Lee"}, {"Bo", "Ma"}, {"Cy", "Ng"}}));
    std::string instructions;
    for (const char* page : {"1", "2", "3", "4", "5", "6", "7"}) instructions += std::string(" \"") + page + "\" Space";
    setup.keys = "Space \"n\" \"n\" \"n\" Space \"y\""
                 " \"p\" \"1\" Down Enter \"3\" Enter Esc"
                 " \"p\" \"2\" \"3\" Enter \"Zed\" Enter Enter"
                 " \"p\" \"4\" Space Esc"
                 " \"p\" \"5\"" + instructions + " Esc"
                 " \"p\" \"3\" \"2\" \"Dee\" Enter \"Fox\" Enter \"n\" \"Dee\" Enter \"Fox\" Enter \"y\""
                 " Esc \"n\" \"y\" Esc \"y\"";
    const scenario::Result r = run_in_pseudo_language(setup);
    EXPECT_EQ(r.status, 0) << r.err;
    ASSERT_NE(r.find_event("mode text"), r.trace.size()) << "the instructions were not shown";
    const std::vector<std::string> names = {"Ann", "Lee", "Bo", "Ma", "Cy", "Ng", "Dee", "Fox", "Zed",
                                            "Susan", "Brian", "James", "Jacob", "Taryn", "Maya",
                                            "John", "Nicky", "Sarah", "Kristy", "Jessa", "Peter"};
    expect_only_catalog_texts(r, names);
    // Bo's record was made afresh in the language.
    const StudentTable table = r.table();
    EXPECT_STREQ(table.records[1].first_name, "Dee");
    expect_language_defaults(table.records[1]);
}

TEST(PseudoLanguage, FirstNameEntryShowsOnlyCatalogTexts) {
    scenario::Setup setup;
    setup.records = scenario::records_file(scenario::students());
    setup.keys = "Space \"Ann\" Enter \"Lee\" Enter \"n\" \"Ann\" Enter \"Lee\" Enter \"y\" Esc \"y\"";
    const scenario::Result r = run_in_pseudo_language(setup);
    EXPECT_EQ(r.status, 0) << r.err;
    expect_only_catalog_texts(r, {"Ann", "Lee"});
}

TEST(PseudoLanguage, NewRecordsHoldTheLanguagesDefaultWords) {
    const fs::path dir = test_support::fresh_dir("pseudo_language_new_records");
    const test_support::ProcessResult made =
        test_support::run({TALLYBROOK_BIN, "--language", "qps", "--new-records"}, dir);
    ASSERT_EQ(made.status, 0) << made.err;
    EXPECT_TRUE(valid_utf8(made.out)) << made.out;
    EXPECT_NE(made.out.find(OPEN_MARK_UTF8), std::string::npos) << made.out;
    EXPECT_NE(made.out.find("TLYBRECS.DAT"), std::string::npos) << made.out;
    const std::string bytes = test_support::read_text(dir / "TLYBRECS.DAT");
    StudentTable table{};
    decode_table(std::vector<uint8_t>(bytes.begin(), bytes.end()), table);
    for (const StudentRecord& record : table.records) {
        EXPECT_EQ(record.first_name[0], '\0');
        expect_language_defaults(record);
    }
}

// The terminal's messages come in the language, as UTF-8, with the options,
// commands and files' names as they are typed.
TEST(PseudoLanguage, TerminalMessagesAreTheLanguagesInUtf8) {
    const fs::path dir = test_support::fresh_dir("pseudo_language_terminal");
    const test_support::ProcessResult english = test_support::run({TALLYBROOK_BIN, "--help"}, dir);
    const test_support::ProcessResult help = test_support::run({TALLYBROOK_BIN, "--language", "qps", "--help"}, dir);
    ASSERT_EQ(help.status, 0);
    EXPECT_TRUE(valid_utf8(help.out));
    // Each option stands where it stood, in the same order, and what it does
    // is said in the language.
    std::vector<std::string> options, pseudo_options;
    std::istringstream english_lines(english.out), pseudo_lines(help.out);
    for (std::string line; std::getline(english_lines, line);)
        if (line.rfind("  -", 0) == 0) options.push_back(line.substr(0, 21));
    std::string option;
    for (std::string line; std::getline(pseudo_lines, line);) {
        if (line.rfind("  -", 0) == 0) {
            option = line.substr(0, 21);
            pseudo_options.push_back(option);
        }
        // The descriptions' lines, but for the adapters' names wrapped in
        // --adapter's, hold the language's accented letters.
        const bool description = !option.empty() && line.size() > 21;
        bool accented = false;
        for (unsigned char c : line) accented = accented || c >= 0x80;
        if (description && option.rfind("  --adapter", 0) != 0) {
            EXPECT_TRUE(accented) << line;
        }
    }
    EXPECT_GE(options.size(), 19u);
    EXPECT_EQ(pseudo_options, options);

    struct Case {
        std::vector<std::string> args;
        int status;
        const char* kept;   // what the message holds as it was typed
    };
    const Case cases[] = {
        // --language is read first, and the command line again in the language.
        {{"--language", "qps", "--bogus"}, 2, "'--bogus'"},
        {{"--language", "qps", "--adapter", "svga"}, 2, "'svga'"},
        {{"--language", "qps", "--report", "-o", "out.pdf"}, 2, "'out.pdf'"},
        {{"--language", "qps", "--records", "missing.dat", "--headless", "--keys", "-"}, 1, "missing.dat"},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& a : c.args) shown += a + " ";
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), TALLYBROOK_BIN);
        const test_support::ProcessResult r = test_support::run(args, dir);
        EXPECT_EQ(r.status, c.status) << shown << r.err;
        EXPECT_TRUE(valid_utf8(r.err)) << shown << r.err;
        EXPECT_EQ(r.err.rfind("tallybrook: " + OPEN_MARK_UTF8, 0), 0u) << shown << r.err;
        EXPECT_NE(r.err.find(c.kept), std::string::npos) << shown << r.err;
    }
}

} // namespace
