// SPDX-License-Identifier: GPL-3.0-or-later
// Word problems in-process: the numbers by kind and level, the story and the
// worked equation, and whole problems answered through a key script.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "activities/word_problems/word_problems.h"
#include "kit/headless_screen.h"
#include "kit/screen.h"
#include "kit/sound.h"
#include "platform/device.h"
#include "platform/speaker_clock.h"
#include "support/screen_fixture.h"
#include "support/test_paths.h"

using namespace kit_test;

namespace {

// a and b of a story, and what the three sentences and the equation read.
TEST(WordStory, SentencesAnswerAndEquation) {
    struct Case {
        int kind, a, b;
        const char *n1, *n2, *object;
        const char *s1, *s2, *s3, *equation;
        int answer;
    };
    const Case cases[] = {
        {WORD_ADD, 3, 2, "Susan", "Brian", "crayons", "Susan has 3 crayons.", "Brian has 2 crayons.",
         "How many crayons do they have together?", "3 + 2 = 5", 5},
        {WORD_ADD, 15, 14, "Jacob", "Peter", "stickers", "Jacob has 15 stickers.", "Peter has 14 stickers.",
         "How many stickers do they have together?", "15 + 14 = 29", 29},
        {WORD_SUBTRACT, 12, 5, "Maya", "John", "marbles", "Maya had 12 marbles.", "Maya gave 5 marbles to John",
         "How many marbles does Maya have left?", "12 - 5 = 7", 7},
        {WORD_SUBTRACT, 6, 6, "Taryn", "Nicky", "pens", "Taryn had 6 pens.", "Taryn gave 6 pens to Nicky",
         "How many pens does Taryn have left?", "6 - 6 = 0", 0},
        {WORD_TIMES, 3, 4, "James", "Sarah", "books", "James has 3 books.", "Sarah has 4 times as many.",
         "How many books does Sarah have?", "3 x 4 = 12", 12},
        {WORD_TIMES, 1, 5, "Jessa", "Kristy", "posters", "Jessa has 1 posters.", "Kristy has 5 times as many.",
         "How many posters does Kristy have?", "1 x 5 = 5", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.equation);
        WordStory story;
        story.a = static_cast<int16_t>(c.a);
        story.b = static_cast<int16_t>(c.b);
        build_word_story(c.kind, c.n1, c.n2, c.object, &story);
        EXPECT_STREQ(story.sentence1, c.s1);
        EXPECT_STREQ(story.sentence2, c.s2);
        EXPECT_STREQ(story.sentence3, c.s3);
        EXPECT_STREQ(story.equation, c.equation);
        EXPECT_EQ(story.answer, c.answer);
    }
}

// The longest names and object word still give whole sentences.
TEST(WordStory, LongestNamesFitTheTexts) {
    WordStory story;
    story.a = 25;
    story.b = 24;
    build_word_story(WORD_SUBTRACT, "Maximiliana", "Christopher", "stickers!", &story);
    EXPECT_STREQ(story.sentence2, "Maximiliana gave 24 stickers! to Christopher");
    EXPECT_STREQ(story.sentence3, "How many stickers! does Maximiliana have left?");
}

// a is drawn first, then b, each as rand() % span + low; subtraction puts
// the larger first; levels above 4 play as 4, levels of 0 and below draw 0.
TEST(WordNumbers, DrawnByKindAndLevel) {
    struct Case {
        int kind, level;
        int a_span, a_low, b_span, b_low;  // span 0: the number is 0
    };
    const Case cases[] = {
        {WORD_ADD, 1, 3, 2, 3, 2},       {WORD_ADD, 2, 5, 2, 5, 2},       {WORD_ADD, 3, 8, 2, 8, 2},
        {WORD_ADD, 4, 14, 2, 13, 2},     {WORD_ADD, 9, 14, 2, 13, 2},     {WORD_ADD, 0, 0, 0, 0, 0},
        {WORD_SUBTRACT, 1, 5, 2, 5, 2},  {WORD_SUBTRACT, 2, 8, 2, 8, 2},  {WORD_SUBTRACT, 3, 14, 2, 14, 2},
        {WORD_SUBTRACT, 4, 24, 2, 24, 2}, {WORD_SUBTRACT, 32767, 24, 2, 24, 2},
        {WORD_SUBTRACT, -1, 0, 0, 0, 0}, {WORD_TIMES, 1, 3, 2, 2, 2},     {WORD_TIMES, 2, 4, 1, 4, 2},
        {WORD_TIMES, 3, 5, 1, 5, 2},     {WORD_TIMES, 4, 5, 1, 5, 2},     {WORD_TIMES, -32768, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " level " << c.level);
        bool swapped = false;
        for (unsigned seed = 1; seed <= 300; ++seed) {
            pc::srand(seed);
            int a = c.a_span ? pc::rand() % c.a_span + c.a_low : 0;
            int b = c.b_span ? pc::rand() % c.b_span + c.b_low : 0;
            if (c.kind == WORD_SUBTRACT && a < b) {
                std::swap(a, b);
                swapped = true;
            }
            pc::srand(seed);
            int16_t got_a = -1, got_b = -1;
            draw_word_numbers(c.level, c.kind, &got_a, &got_b);
            ASSERT_EQ(got_a, a) << "seed " << seed;
            ASSERT_EQ(got_b, b) << "seed " << seed;
        }
        if (c.kind == WORD_SUBTRACT && c.a_span) {
            EXPECT_TRUE(swapped);
        }
    }
}

// --- Whole problems -----------------------------------------------------------

class WordProblemScreen : public HeadlessTest {};

// Moves the virtual clock on to the next second whose time of day, as the
// problem's seed, draws a and b; false when none comes within a day.
bool wait_for_numbers(int level, int kind, int a, int b) {
    const long start = pc::time_of_day();
    for (long s = start; s < start + 86400; ++s) {
        pc::srand(static_cast<unsigned>(s % 86400));
        int16_t got_a = 0, got_b = 0;
        draw_word_numbers(level, kind, &got_a, &got_b);
        if (got_a == a && got_b == b) {
            while (pc::time_of_day() != s % 86400) wait_ms(100);
            pc::clear_trace();
            return true;
        }
    }
    return false;
}

struct Layout {
    int unit_y, x, y, message_x;
};

Layout layout() {
    const int unit_y = session.max_y / 10;
    return {unit_y, session.max_x / 70 * 20, unit_y * 6 - unit_y / 8, session.max_x / 70 * 40};
}

bool drawn_at(const std::vector<TextDraw>& draws, int x, int y, const std::string& text, int colour = -1) {
    return std::any_of(draws.begin(), draws.end(), [&](const TextDraw& d) {
        return d.x == x && d.y == y && d.text == text && (colour < 0 || d.colour == colour);
    });
}

int count_text(const std::vector<TextDraw>& draws, const std::string& text) {
    return static_cast<int>(std::count_if(draws.begin(), draws.end(), [&](const TextDraw& d) { return d.text == text; }));
}

// A second try that fills the entry ends it and stays drawn: when the right
// answer is written, the box holds only that, as after a short second try.
TEST_F(WordProblemScreen, AFullSecondTryIsErasedBeforeTheAnswer) {
    struct Case {
        int adapter, level, kind, a, b;
    };
    for (const Case& c : {Case{gfx::VGA, 2, WORD_TIMES, 3, 4}, Case{gfx::CGA, 1, WORD_ADD, 3, 2}}) {
        SCOPED_TRACE(testing::Message() << "adapter " << c.adapter);
        std::vector<unsigned> pictures[2];
        const char* keys[2] = {"\"1\" Enter \"2\" Enter Space", "\"1\" Enter \"999\" Space"};
        for (int k = 0; k < 2; ++k) {
            start_screen(c.adapter, keys[k]);
            ASSERT_TRUE(wait_for_numbers(c.level, c.kind, c.a, c.b));
            run_word_problem(c.level, c.kind, "Susan", "Brian", "crayons");
            pictures[k] = snapshot();
            pc::stop();
        }
        EXPECT_TRUE(pictures[0] == pictures[1]);
    }
}

// One problem per case, answered by the script: the story on its lines, the
// praise or the worked equation, and what set_right counts.
TEST_F(WordProblemScreen, AnsweredByScript) {
    struct Case {
        const char* name;
        int adapter, level, kind, a, b;
        const char* n1;
        const char* n2;
        const char* object;
        const char* keys;
        int right;                // set_right afterwards
        bool try_again;           // the second try was asked for
        bool one_digit;           // "Enter one digit only!" shown
        const char* equation;     // after two misses; "" none
    };
    const Case cases[] = {
        {"addition, right at once", gfx::VGA, 1, WORD_ADD, 3, 2, "Susan", "Brian", "crayons", "\"5\" Enter", 1,
         false, false, ""},
        {"addition on Hercules", gfx::HERCMONO, 1, WORD_ADD, 4, 2, "Susan", "Brian", "crayons", "\"6\" Enter", 1,
         false, false, ""},
        {"right on the second try", gfx::VGA, 3, WORD_ADD, 9, 8, "Jacob", "Peter", "candies",
         "\"71\" Enter \"17\" Enter", 1, true, false, ""},
        {"subtraction to 0 refuses 00", gfx::VGA, 1, WORD_SUBTRACT, 4, 4, "Taryn", "John", "pens",
         "\"00\" Enter \"0\" Enter", 1, false, true, ""},
        {"subtraction exchanged, three digits", gfx::EGA, 2, WORD_SUBTRACT, 9, 4, "Maya", "Nicky", "books",
         "\"123\" \"5\" Enter", 1, true, false, ""},
        {"times as many, two misses", gfx::VGA, 2, WORD_TIMES, 3, 4, "James", "Sarah", "books",
         "\"1\" Enter \"2\" Enter Space", 0, true, false, "3 x 4 = 12"},
        {"Enter alone keeps the first answer", gfx::CGA, 1, WORD_TIMES, 2, 2, "Jessa", "Kristy", "posters",
         "\"0\" Enter Enter Space", 0, true, false, "2 x 2 = 4"},
        {"letters refused, punctuation read as 0", gfx::VGA, 1, WORD_ADD, 2, 2, "Susan", "Brian", "pencils",
         "\"a\" \"#\" Enter \"4\" Enter", 1, true, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start_screen(c.adapter, c.keys);
        ASSERT_TRUE(wait_for_numbers(c.level, c.kind, c.a, c.b));
        session.set_right = 0;
        run_word_problem(c.level, c.kind, c.n1, c.n2, c.object);
        EXPECT_EQ(session.set_right, c.right);

        WordStory story;
        story.a = static_cast<int16_t>(c.a);
        story.b = static_cast<int16_t>(c.b);
        build_word_story(c.kind, c.n1, c.n2, c.object, &story);
        const Layout l = layout();
        const std::vector<TextDraw> draws = text_draws();
        const int fg = session.fg_color;
        EXPECT_TRUE(drawn_at(draws, 1, l.unit_y * 2, story.sentence1, fg)) << story.sentence1;
        EXPECT_TRUE(drawn_at(draws, 1, l.unit_y * 3, story.sentence2, fg)) << story.sentence2;
        EXPECT_TRUE(drawn_at(draws, 1, l.unit_y * 4, story.sentence3, fg)) << story.sentence3;
        EXPECT_TRUE(drawn_at(draws, 1, l.unit_y * 6, "Answer =", fg));

        // "Try again." is shown, then erased in black.
        EXPECT_EQ(drawn_at(draws, l.message_x, l.y, "Try again.", fg), c.try_again);
        EXPECT_EQ(drawn_at(draws, l.message_x, l.y, "Try again.", 0), c.try_again);
        EXPECT_EQ(count_text(draws, "Enter one digit only!") > 0, c.one_digit);

        const std::vector<int> f = tone_frequencies();
        const int misses = static_cast<int>(std::count(f.begin(), f.end(), 187) - std::count(f.begin(), f.end(), 107));
        if (c.right) {
            // The typed answer in bold in the box, "Yes!" beside it, the marquee.
            char answer[8];
            std::snprintf(answer, sizeof answer, "%d", story.answer);
            EXPECT_TRUE(drawn_at(draws, l.x - 1, l.y + 1, answer));
            EXPECT_TRUE(drawn_at(draws, l.message_x, l.y, "Yes!"));
            EXPECT_NE(std::find(f.begin(), f.end(), 880), f.end());
            EXPECT_NE(std::find(f.begin(), f.end(), 1360), f.end());  // the marquee's last jump
            EXPECT_EQ(count_text(draws, "Press space-bar"), 0);
        } else {
            // The equation in bold below the story, the answer in bold in the box.
            const int ex = session.max_x / 70 * 3, ey = l.unit_y * 8;
            EXPECT_TRUE(drawn_at(draws, ex, ey, c.equation, fg));
            EXPECT_TRUE(drawn_at(draws, ex - 1, ey + 1, c.equation, fg));
            const std::string answer = std::string(c.equation).substr(std::string(c.equation).rfind(' ') + 1);
            EXPECT_TRUE(drawn_at(draws, l.x, l.y, answer, fg));
            EXPECT_TRUE(drawn_at(draws, l.x - 1, l.y + 1, answer, fg));
            EXPECT_EQ(count_text(draws, "Press space-bar"), 1);
            EXPECT_EQ(count_text(draws, "Yes!"), 0);
        }
        // One low beep per miss, beside the double beeps of refused keys.
        EXPECT_EQ(misses, (c.try_again ? 1 : 0) + (c.right ? 0 : 1));
        pc::stop();
    }
}

// With the default names, any object word and the largest numbers, every
// sentence starts at x = 1 and ends inside the screen on every adapter.
TEST_F(WordProblemScreen, SentencesFitTheScreen) {
    const char names[12][12] = {"Susan", "Brian", "James", "Jacob", "Taryn", "Maya",
                                "John",  "Nicky", "Sarah", "Kristy", "Jessa", "Peter"};
    const int largest[3][2] = {{15, 14}, {25, 24}, {5, 6}};
    for (int adapter : {gfx::VGA, gfx::EGA, gfx::CGA, gfx::HERCMONO}) {
        SCOPED_TRACE(testing::Message() << "adapter " << adapter);
        start_screen(adapter);
        set_text_scale(4);
        int widest = 0;
        std::string widest_text;
        for (int kind = WORD_ADD; kind <= WORD_TIMES; ++kind)
            for (const char* object : word_problem_objects)
                for (int i = 0; i < 6; ++i)
                    for (int j = 6; j < 12; ++j) {
                        WordStory story;
                        story.a = static_cast<int16_t>(largest[kind][0]);
                        story.b = static_cast<int16_t>(largest[kind][1]);
                        build_word_story(kind, names[i], names[j], object, &story);
                        for (const char* text : {story.sentence1, story.sentence2, story.sentence3}) {
                            if (gfx::textwidth(text) > widest) {
                                widest = gfx::textwidth(text);
                                widest_text = text;
                            }
                        }
                    }
        EXPECT_LE(1 + widest, session.max_x) << widest_text;
        pc::stop();
    }
}

// Pictures of finished problems for a person to look at, written to
// TALLYBROOK_OUTPUT_DIR/wordproblem-screens/ as ADAPTER-NAME.png and
// compared with the reference pictures; one test a screen and adapter.
struct PictureCase {
    screen::Adapter adapter;
    int level, kind, a, b;
    const char* keys;
};

// Every adapter's pictures here have references, Hercules's too.
constexpr screen::Adapter hercules{"hercules", gfx::HERCMONO, true};

class WordProblemPicture : public screen::HeadlessTestWithParam<PictureCase> {
protected:
    static void picture(const std::string& name) {
        const PictureCase& c = GetParam();
        start_screen(c.adapter.driver, c.keys);
        ASSERT_TRUE(wait_for_numbers(c.level, c.kind, c.a, c.b));
        run_word_problem(c.level, c.kind, "Kristy", "Peter", c.kind == WORD_ADD ? "stickers" : "marbles");
        const std::filesystem::path file =
            screen::output_file("wordproblem-screens", std::string(c.adapter.name) + "-" + name + ".png");
        ASSERT_TRUE(screen::write_screen(file));
        EXPECT_TRUE(screen::matches_reference(c.adapter, "word_problems", file.stem().string(), file));
        // Nothing drawn in the right-most column: no text runs off the screen.
        EXPECT_EQ(lit_in(session.max_x, session.max_y / 18 + 1, session.max_x, session.max_y), 0);
    }
};

class WordProblemWorkedEquation : public WordProblemPicture {};
TEST_P(WordProblemWorkedEquation, Picture) { picture("worked-equation"); }
INSTANTIATE_TEST_SUITE_P(Adapters, WordProblemWorkedEquation,
                         ::testing::Values(PictureCase{screen::vga, 2, WORD_TIMES, 3, 4, "\"1\" Enter \"2\" Enter Space"},
                                           PictureCase{hercules, 2, WORD_TIMES, 3, 4, "\"1\" Enter \"2\" Enter Space"},
                                           PictureCase{screen::cga, 4, WORD_SUBTRACT, 25, 24,
                                                       "\"9\" Enter \"8\" Enter Space"}),
                         screen::by_name);

class WordProblemOneDigit : public WordProblemPicture {};
TEST_P(WordProblemOneDigit, Picture) { picture("one-digit"); }
INSTANTIATE_TEST_SUITE_P(Adapters, WordProblemOneDigit,
                         ::testing::Values(PictureCase{screen::vga, 1, WORD_SUBTRACT, 6, 6, "\"00\" Enter \"0\" Enter"}),
                         screen::by_name);

class WordProblemStickers : public WordProblemPicture {};
TEST_P(WordProblemStickers, Picture) { picture("stickers"); }
INSTANTIATE_TEST_SUITE_P(Adapters, WordProblemStickers,
                         ::testing::Values(PictureCase{hercules, 1, WORD_ADD, 4, 3, "\"1\" Enter \"7\" Enter"}),
                         screen::by_name);

} // namespace
