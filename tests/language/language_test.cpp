// SPDX-License-Identifier: GPL-3.0-or-later
// The language chosen and the catalogs' words: English is the program's own
// text, the very same pointer; a language comes from --language or from the
// locale as gettext reads it; the pseudo-language marks every text that
// went through a catalog.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "language/language.h"

namespace {

class Language : public ::testing::Test {
protected:
    void TearDown() override { choose_language(""); }
};

TEST_F(Language, EnglishIsTheTextItself) {
    for (const char* code : {"", "en", "en_GB.UTF-8", "C", "POSIX", "xx_YY"}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(choose_language(code), "");
        const char* text = "Press the space bar.";
        EXPECT_EQ(tr(text), text);
        EXPECT_EQ(tr_context("clock", text), text);
        EXPECT_STREQ(tr_plural("crayon", "crayons", 1), "crayon");
        EXPECT_STREQ(tr_plural("crayon", "crayons", 0), "crayons");
        EXPECT_STREQ(tr_plural("crayon", "crayons", 7), "crayons");
    }
}

TEST_F(Language, ThePseudoLanguageMarksEveryCatalogText) {
    ASSERT_EQ(choose_language("qps"), "qps");
    const std::string goodbye = tr("Goodbye");
    ASSERT_GE(goodbye.size(), 2u);
    EXPECT_EQ(goodbye.front(), '\xAE');   // «
    EXPECT_EQ(goodbye.back(), '\xAF');    // »
    EXPECT_GT(goodbye.size(), std::string("Goodbye").size() * 13 / 10);
    // A text no catalog holds stays as it is: the pseudo-language shows it.
    EXPECT_STREQ(tr("not a text of the program"), "not a text of the program");
}

TEST_F(Language, TheDesktopsLocaleChoosesAsGettextDoes) {
    struct Case {
        const char* language;   // LANGUAGE
        const char* all;        // LC_ALL
        const char* messages;   // LC_MESSAGES
        const char* lang;       // LANG
        const char* chosen;
    };
    const Case cases[] = {
        {"", "", "", "", ""},
        {"", "", "", "qps", "qps"},
        {"", "", "qps", "en_US.UTF-8", "qps"},
        {"", "en_US.UTF-8", "qps", "qps", ""},        // LC_ALL wins
        {"xx:qps", "", "", "en_US.UTF-8", "qps"},      // LANGUAGE's first known one
        {"qps", "C", "", "", ""},                      // LANGUAGE is not read under C
        {"qps", "", "", "C.UTF-8", ""},
        {"", "", "", "xx_YY.UTF-8", ""},               // unknown: English
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.language) + "|" + c.all + "|" + c.messages + "|" + c.lang);
        setenv("LANGUAGE", c.language, 1);
        setenv("LC_ALL", c.all, 1);
        setenv("LC_MESSAGES", c.messages, 1);
        setenv("LANG", c.lang, 1);
        EXPECT_EQ(language_from_environment(), c.chosen);
    }
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) unsetenv(name);
}

TEST_F(Language, ShippedLanguagesStartWithEnglishAndHideThePseudoLanguage) {
    const char* const* codes = shipped_languages();
    ASSERT_NE(codes[0], nullptr);
    EXPECT_STREQ(codes[0], "en");
    for (const char* const* code = codes; *code; ++code) {
        EXPECT_STRNE(*code, "qps");
        EXPECT_TRUE(language_known(*code)) << *code;
    }
    EXPECT_FALSE(language_known("xx"));
}

} // namespace
