// SPDX-License-Identifier: GPL-3.0-or-later
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "headless_screen.h"
#include "kit/animation.h"
#include "kit/screen.h"
#include "platform/speaker_clock.h"

using namespace kit_test;

namespace {

class KitAnimation : public HeadlessTest {};

// Seven jumps to the right by (max_x - x) / 7, each drawn, paused, beeped
// and erased. The word comes from the generator seeded with the time of
// day; in colour one marquee colour is drawn after it.
TEST_F(KitAnimation, CheerMarqueeSteps) {
    struct Case {
        int adapter;
        const char* word;
        int count;
        unsigned long long pause;
    };
    const Case cases[] = {
        {gfx::VGA, "pick", 1, 700},      {gfx::VGA, "pick", 3, 400},
        {gfx::VGA, "Hooray", 2, 400},    {gfx::EGAMONO, "pick", 1, 700},
        {gfx::HERCMONO, "pick", 2, 400},
    };
    const int x = 200, y = 400, caller_colour = 5;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "adapter " << c.adapter << " " << c.word << " x" << c.count);
        start_screen(c.adapter);
        // The same draws the marquee makes: the word, then the colour.
        pc::srand(static_cast<unsigned>(pc::time_of_day()));
        int k = pc::rand() % 5;
        int colour = pc::rand() % 6 + 57;
        std::string word = std::string(c.word) == "pick" ? cheer_words[k] : c.word;
        std::string text;
        for (int n = 0; n < c.count; ++n) text += word + " ";

        gfx::setcolor(caller_colour);
        cheer_marquee(x, y, 5, c.word, c.count);

        std::vector<TextDraw> draws = text_draws();
        std::vector<Tone> beeps = tones();
        ASSERT_EQ(draws.size(), 14u);
        ASSERT_EQ(beeps.size(), 7u);
        const int step = (session.max_x - x) / 7;
        for (int i = 0; i < 7; ++i) {
            SCOPED_TRACE(i);
            const TextDraw& on = draws[2 * i];
            const TextDraw& off = draws[2 * i + 1];
            EXPECT_EQ(on.text, text);
            EXPECT_EQ(on.x, x + i * step);
            EXPECT_EQ(on.y, y);
            int want = session.color_mode == 1 ? colour : (i == 0 ? caller_colour : session.fg_color);
            EXPECT_EQ(on.colour, want);
            EXPECT_EQ(off.colour, 0);
            EXPECT_EQ(off.x, on.x);
            EXPECT_EQ(beeps[i].frequency, 880 + 80 * i);
            EXPECT_EQ(beeps[i].length, 40u);
            EXPECT_TRUE(lasts_pause(beeps[i].start - on.ms, static_cast<double>(c.pause)));
            EXPECT_GE(off.ms, beeps[i].start + 40);
        }
        gfx::TextSettings ts{};
        gfx::gettextsettings(&ts);
        EXPECT_EQ(ts.horiz, gfx::CENTER_TEXT);
        EXPECT_EQ(ts.vert, gfx::CENTER_TEXT);
        EXPECT_EQ(gfx::getcolor(), session.fg_color);
        EXPECT_EQ(lit_in(0, 0, gfx::getmaxx(), gfx::getmaxy()), 0) << "every step is erased";
        pc::stop();
    }
}

// The words the marquee picks from, in their order.
TEST(KitAnimationWords, CheerWords) {
    const char* expected[5] = {"Go!", "Yes!", "Okay!", "Yay!", "Good!"};
    for (int i = 0; i < 5; ++i) EXPECT_STREQ(cheer_words[i], expected[i]);
}

// A text longer than the marquee's buffer is cut, never overrun.
TEST_F(KitAnimation, CheerMarqueeTextIsCutToItsBuffer) {
    start_screen(gfx::VGA);
    cheer_marquee(10, 300, 3, "Wonderful", 3);
    std::vector<TextDraw> draws = text_draws();
    ASSERT_FALSE(draws.empty());
    EXPECT_EQ(draws[0].text, "Wonderful Wonderful Wond");
}

// The text is erased where it stood, then drifts in fourteen steps of
// unit_x / 5 right and unit_y / 7 up, each drawn in fg_color, erased and
// followed by a beep rising from 500 Hz by 20 Hz.
TEST_F(KitAnimation, FloatAwayText) {
    struct Case {
        int unit_x, unit_y;
    };
    const Case cases[] = {{64, 40}, {4, 40}, {72, 29}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.unit_x << " x " << c.unit_y);
        start_screen(gfx::VGA);
        session.unit_x = static_cast<int16_t>(c.unit_x);
        session.unit_y = static_cast<int16_t>(c.unit_y);
        set_text_scale(5);
        gfx::outtextxy(100, 400, "Sam");
        pc::clear_trace();
        float_away_text(100, 400, "Sam");

        std::vector<TextDraw> draws = text_draws();
        std::vector<Tone> beeps = tones();
        ASSERT_EQ(draws.size(), 29u);
        ASSERT_EQ(beeps.size(), 14u);
        EXPECT_EQ(draws[0].x, 100);
        EXPECT_EQ(draws[0].y, 400);
        EXPECT_EQ(draws[0].colour, 0);
        for (int i = 0; i < 14; ++i) {
            SCOPED_TRACE(i);
            const TextDraw& on = draws[1 + 2 * i];
            const TextDraw& off = draws[2 + 2 * i];
            EXPECT_EQ(on.x, 100 + (i + 1) * (c.unit_x / 5));
            EXPECT_EQ(on.y, 400 - (i + 1) * (c.unit_y / 7));
            EXPECT_EQ(on.colour, 63);
            EXPECT_EQ(off.x, on.x);
            EXPECT_EQ(off.y, on.y);
            EXPECT_EQ(off.colour, 0);
            EXPECT_LE(on.ms, off.ms);
            EXPECT_GE(beeps[i].start, off.ms);
            EXPECT_EQ(beeps[i].frequency, 500 + 20 * i);
            EXPECT_EQ(beeps[i].length, 30u);
        }
        EXPECT_EQ(lit_in(0, 0, gfx::getmaxx(), gfx::getmaxy()), 0) << "the text ends erased";
        EXPECT_EQ(gfx::getcolor(), 63);
        pc::stop();
    }
}

} // namespace
