// SPDX-License-Identifier: GPL-3.0-or-later
// The kit's own texts in the pseudo-language: the prompts, the cheers, the
// set's praise and the questions read aloud come from the catalogs, with
// the names and numbers put in their places.
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "headless_screen.h"
#include "kit/animation.h"
#include "kit/entry.h"
#include "kit/spoken.h"
#include "language/language.h"
#include "records/set_scoring.h"

using namespace kit_test;

namespace {

class KitLanguage : public HeadlessTest {
protected:
    void SetUp() override { ASSERT_EQ(choose_language("qps"), "qps"); }
    void TearDown() override {
        choose_language("");
        HeadlessTest::TearDown();
    }
};

bool marked(const std::string& text) {
    return !text.empty() && text.find('\xAE') != std::string::npos && text.find('\xAF') != std::string::npos;
}

TEST_F(KitLanguage, ScreenTextsComeFromTheCatalogs) {
    start_screen(gfx::VGA, "Space \"5\" Enter");
    std::strcpy(session.first_name, "Ann");

    wait_space_bar(3);
    char answer[8] = "12";
    read_one_digit(answer, 300, 200, 4);
    cheer_marquee(200, 400, 5, "pick", 2);
    show_set_praise();

    // Every text with a letter in it: the answers typed and the blinking
    // question mark need no catalog.
    std::vector<std::string> texts;
    for (const TextDraw& d : text_draws()) {
        bool letters = false;
        for (unsigned char c : d.text) letters = letters || std::isalpha(c) || c >= 0x80;
        if (letters) texts.push_back(d.text);
    }
    ASSERT_GE(texts.size(), 4u);
    for (const std::string& text : texts) EXPECT_TRUE(marked(text)) << text;
    // The name goes where the praise's pattern puts it, whole.
    EXPECT_NE(texts.back().find("Ann"), std::string::npos) << texts.back();
}

TEST_F(KitLanguage, QuestionsReadAloudComeFromTheCatalogs) {
    struct Case {
        int operation, first, second, result, blank;
        std::vector<const char*> numbers;   // the numbers the question says
    } const cases[] = {
        {1, 3, 4, 7, 3, {"3", "4"}},
        {2, 12, 5, 7, 2, {"12", "7"}},
        {3, 5, 3, 15, 1, {"3", "15"}},
    };
    for (const Case& c : cases) {
        char out[SPOKEN_SIZE];
        spoken_equation(out, sizeof out, c.operation, c.first, c.second, c.result, c.blank);
        EXPECT_TRUE(marked(out)) << out;
        for (const char* number : c.numbers) EXPECT_NE(std::strstr(out, number), nullptr) << out;
        EXPECT_EQ(std::strchr(out, '{'), nullptr) << out;
    }
    EXPECT_TRUE(marked(spoken_sign(2)));
}

} // namespace
