// SPDX-License-Identifier: GPL-3.0-or-later
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "headless_screen.h"
#include "kit/screen.h"
#include "platform/files.h"

using namespace kit_test;

namespace {

class KitScreen : public HeadlessTest {};

// Scaled text is the font's design size (fixed size 4) times
// n * char_mul / 40, across and down, with each adapter's multipliers.
TEST_F(KitScreen, TextScaleFollowsTheAdapterMultipliers) {
    struct Case {
        int adapter;
        int n;
        int across;  // n * char_mul_x
        int down;    // n * char_mul_y
    };
    const Case cases[] = {
        {gfx::VGA, 3, 27, 39},     {gfx::VGA, 4, 36, 52},      {gfx::EGA, 4, 36, 40},
        {gfx::CGA, 4, 36, 24},     {gfx::HERCMONO, 4, 40, 40}, {gfx::IBM8514, 7, 63, 91},
        {gfx::EGAMONO, 2, 18, 20},
    };
    const char* sample = "Tallybrook 1+2 WWW";
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "adapter " << c.adapter << " scale " << c.n);
        start_screen(c.adapter);
        gfx::settextstyle(gfx::TRIPLEX_FONT, gfx::HORIZ_DIR, 4);
        double design_w = gfx::textwidth(sample), design_h = gfx::textheight(sample);
        set_text_scale(c.n);
        gfx::TextSettings ts{};
        gfx::gettextsettings(&ts);
        EXPECT_EQ(ts.font, gfx::TRIPLEX_FONT);
        EXPECT_EQ(ts.direction, gfx::HORIZ_DIR);
        EXPECT_EQ(ts.charsize, 0);
        double want_w = design_w * c.across / 40, want_h = design_h * c.down / 40;
        EXPECT_NEAR(gfx::textwidth(sample), want_w, 1 + want_w * 0.03);
        EXPECT_NEAR(gfx::textheight(sample), want_h, 1 + want_h * 0.03);
        pc::stop();
    }
}

// Bold text is drawn four times and heavy text seven, at fixed offsets
// left of and below the point, in the current colour; heavy text leaves
// the font at fixed size 4.
TEST_F(KitScreen, BoldAndHeavyTextOffsets) {
    struct Case {
        bool heavy;
        int size;
        std::vector<std::pair<int, int>> offsets;
        int size_after;
    };
    const Case cases[] = {
        {false, 0, {{0, 0}, {-1, 0}, {0, 1}, {-1, 1}}, 0},
        {false, 6, {{0, 0}, {-1, 0}, {0, 1}, {-1, 1}}, 6},
        {true, 0, {{0, 0}, {-1, 0}, {-2, 0}, {0, 1}, {0, 2}, {-2, 1}, {-2, 2}}, 4},
        {true, 7, {{0, 0}, {-1, 0}, {-2, 0}, {0, 1}, {0, 2}, {-2, 1}, {-2, 2}}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.heavy ? "heavy" : "bold") << " size " << c.size);
        start_screen(gfx::VGA);
        set_text_scale(5);
        gfx::setcolor(58);
        if (c.heavy)
            draw_heavy_text(200, 100, c.size, "Yes!");
        else
            draw_bold_text(200, 100, c.size, "Yes!");
        std::vector<TextDraw> draws = text_draws();
        ASSERT_EQ(draws.size(), c.offsets.size());
        for (size_t i = 0; i < draws.size(); ++i) {
            EXPECT_EQ(draws[i].x, 200 + c.offsets[i].first) << i;
            EXPECT_EQ(draws[i].y, 100 + c.offsets[i].second) << i;
            EXPECT_EQ(draws[i].text, "Yes!");
            EXPECT_EQ(draws[i].colour, 58);
        }
        gfx::TextSettings ts{};
        gfx::gettextsettings(&ts);
        EXPECT_EQ(ts.font, gfx::TRIPLEX_FONT);
        EXPECT_EQ(ts.charsize, c.size_after);
        EXPECT_EQ(gfx::getcolor(), 58);
        pc::stop();
    }
}

TEST_F(KitScreen, ColourIsSetOnlyOnColourScreens) {
    struct Case {
        int adapter;
        int color_mode;  // as the options switch may have left it
        int expected;
    };
    const Case cases[] = {
        {gfx::VGA, 1, 60},      {gfx::VGA, 0, 5},  {gfx::CGA, 2, 60},
        {gfx::HERCMONO, 0, 5},  {gfx::EGAMONO, 0, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "adapter " << c.adapter << " mode " << c.color_mode);
        start_screen(c.adapter);
        session.color_mode = static_cast<int16_t>(c.color_mode);
        gfx::setcolor(5);
        set_color_if_color(60);
        EXPECT_EQ(gfx::getcolor(), c.expected);
        pc::stop();
    }
}

TEST_F(KitScreen, EraseBoxBlanksAndReturnsToForeground) {
    start_screen(gfx::VGA);
    gfx::setfillstyle(gfx::SOLID_FILL, 14);
    gfx::bar(10, 10, 100, 100);
    gfx::setcolor(3);
    erase_box(20, 20, 50, 60);
    EXPECT_EQ(lit_in(20, 20, 50, 60), 0);
    EXPECT_EQ(gfx::getpixel(19, 20), 14u);
    EXPECT_EQ(gfx::getpixel(51, 60), 14u);
    EXPECT_EQ(gfx::getcolor(), 63);
}

// In colour the frame is solid in the panel's colour whatever the pattern,
// and fg_color is as it was; in monochrome the pattern shows in fg_color.
// Either way the inside is black and the frame is 8/6/10/8 pixels wide.
TEST_F(KitScreen, FramedPanelColourAndPattern) {
    const int x1 = 100, y1 = 100, x2 = 300, y2 = 200;
    struct Case {
        int adapter;
        int color_mode;
    };
    const Case cases[] = {{gfx::VGA, 1}, {gfx::VGA, 0}, {gfx::EGA, 1}, {gfx::HERCMONO, 0}, {gfx::CGA, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "adapter " << c.adapter << " mode " << c.color_mode);
        start_screen(c.adapter);
        session.color_mode = static_cast<int16_t>(c.color_mode);
        const int16_t fg = session.fg_color;

        draw_framed_panel(x1, y1, x2, y2, gfx::HATCH_FILL, 58);
        std::vector<unsigned> hatched = snapshot();
        EXPECT_EQ(session.fg_color, fg);
        EXPECT_EQ(gfx::getcolor(), fg);
        gfx::cleardevice();
        draw_framed_panel(x1, y1, x2, y2, gfx::CLOSE_DOT_FILL, 58);
        std::vector<unsigned> dotted = snapshot();

        // The inner area is black; the frame is 8 left, 6 top, 10 right, 8 bottom.
        EXPECT_EQ(lit_in(x1 + 9, y1 + 7, x2 - 11, y2 - 9), 0);
        EXPECT_NE(gfx::getpixel(x1 + 8, (y1 + y2) / 2), 0u);   // inner outline
        EXPECT_NE(gfx::getpixel(x2 - 10, (y1 + y2) / 2), 0u);
        EXPECT_NE(gfx::getpixel((x1 + x2) / 2, y1 + 6), 0u);
        EXPECT_NE(gfx::getpixel((x1 + x2) / 2, y2 - 8), 0u);
        EXPECT_EQ(lit_in(x1 - 3, y1, x1 - 1, y2), 0);          // nothing outside
        EXPECT_EQ(lit_in(x2 + 1, y1, x2 + 3, y2), 0);

        // The frame band on the right, between outer and inner outline.
        int frame_fill = lit_in(x2 - 8, y1 + 10, x2 - 2, y2 - 10, static_cast<int>(shown_colour(c.color_mode == 1 ? 58 : fg)));
        int frame_area = 7 * ((y2 - 10) - (y1 + 10) + 1);
        if (c.color_mode == 1) {
            EXPECT_EQ(hatched, dotted) << "the pattern must not matter in colour";
            EXPECT_EQ(frame_fill, frame_area) << "solid frame in the panel colour";
        } else {
            EXPECT_NE(hatched, dotted) << "the pattern must show in monochrome";
            EXPECT_GT(frame_fill, 0);
            EXPECT_LT(frame_fill, frame_area);
        }
        pc::stop();
    }
}

// The tab's two triangles are centred on y = 12 of a 480-line screen,
// black on the tab; the tab leaves centre/centre and fg_color behind.
TEST_F(KitScreen, TitleTabTrianglesAndState) {
    struct Case {
        int adapter;
        int tab_colour;
        unsigned shown;
    };
    const Case cases[] = {{gfx::VGA, 3, 3}, {gfx::HERCMONO, 3, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "adapter " << c.adapter);
        start_screen(c.adapter);
        gfx::settextjustify(gfx::RIGHT_TEXT, gfx::TOP_TEXT);
        gfx::setcolor(2);
        draw_title_tab(c.tab_colour);

        gfx::TextSettings ts{};
        gfx::gettextsettings(&ts);
        EXPECT_EQ(ts.horiz, gfx::CENTER_TEXT);
        EXPECT_EQ(ts.vert, gfx::CENTER_TEXT);
        EXPECT_EQ(gfx::getcolor(), session.fg_color);

        set_text_scale(3);
        int w = gfx::textwidth("Tallybrook 1+2");
        EXPECT_EQ(gfx::getpixel(1, 1), c.shown);
        EXPECT_EQ(gfx::getpixel(w + 29, session.max_y / 18), c.shown);
        EXPECT_EQ(gfx::getpixel(w + 30, 1), 0u);

        // Kind 3 starts two pixels above its point, kind 2 at its point;
        // on a 480-line screen both are centred on y = 12.
        const int left_centre = session.max_y / 34 - 2;
        const int right_centre = session.max_y / 38;
        if (session.max_y == 479) {
            EXPECT_EQ(left_centre, 12);
            EXPECT_EQ(right_centre, 12);
        }
        // Left triangle: apex at x = 4, its fifth column at x = 8 holds dots
        // from four pixels above to four below the centre, two apart.
        EXPECT_EQ(gfx::getpixel(4, left_centre), 0u);
        EXPECT_EQ(gfx::getpixel(4, left_centre - 1), c.shown);
        EXPECT_EQ(gfx::getpixel(4, left_centre + 1), c.shown);
        for (int q = left_centre - 4; q <= left_centre + 4; q += 2) EXPECT_EQ(gfx::getpixel(8, q), 0u) << q;
        EXPECT_EQ(gfx::getpixel(8, left_centre - 5), c.shown);
        EXPECT_EQ(gfx::getpixel(8, left_centre + 3), c.shown);
        // Right triangle: apex at x = w + 25 pointing right; its seventh
        // column, six pixels to the left, spans six above to six below.
        EXPECT_EQ(gfx::getpixel(w + 25, right_centre), 0u);
        EXPECT_EQ(gfx::getpixel(w + 25, right_centre - 1), c.shown);
        EXPECT_EQ(gfx::getpixel(w + 25, right_centre + 1), c.shown);
        for (int q = right_centre - 6; q <= right_centre + 6; q += 2)
            EXPECT_EQ(gfx::getpixel(w + 19, q), 0u) << q;
        EXPECT_EQ(gfx::getpixel(w + 19, right_centre - 5), c.shown);
        pc::stop();
    }
}

// Every kind as a set of pixels, drawn on a blank screen.
TEST_F(KitScreen, DotTriangleKinds) {
    struct Case {
        int kind;
        int columns, dot, gap, dir, lift;
    };
    const Case cases[] = {
        {0, 8, 2, 3, -1, 0}, {1, 8, 2, 3, 1, 0}, {2, 10, 1, 1, -1, 0}, {3, 10, 1, 1, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind);
        start_screen(gfx::VGA);
        const int x = 300, y = 200;
        draw_dot_triangle(c.kind, x, y, 14);
        std::vector<unsigned> expected(static_cast<size_t>(640) * 480, 0);
        int step = c.dot == 2 ? 3 : 1;
        int spacing = c.dot == 2 ? 6 : 2;
        int y0 = y - c.lift;
        for (int k = 1; k <= c.columns; ++k)
            for (int d = 0; d < k; ++d) {
                int p = x + c.dir * step * (k - 1);
                int q = y0 - step * (k - 1) + spacing * d;
                for (int dx = 0; dx < c.dot; ++dx)
                    for (int dy = 0; dy < c.dot; ++dy) expected[(q + dy) * 640 + p + dx] = 14;
            }
        EXPECT_EQ(snapshot(), expected);
        pc::stop();
    }
}

TEST_F(KitScreen, InvertCellTwiceRestoresAndFailedAllocationChangesNothing) {
    for (int adapter : {gfx::VGA, gfx::HERCMONO}) {
        SCOPED_TRACE(testing::Message() << "adapter " << adapter);
        start_screen(adapter);
        session.unit_x = 40;
        session.unit_y = 30;
        gfx::setcolor(session.fg_color);
        gfx::rectangle(90, 90, 150, 150);
        gfx::setfillstyle(gfx::SOLID_FILL, 2);
        gfx::bar(105, 105, 112, 112);
        const std::vector<unsigned> before = snapshot();

        invert_cell(100, 100);
        const std::vector<unsigned> once = snapshot();
        bool two_colour = adapter == gfx::HERCMONO;
        unsigned white = two_colour ? 1u : 15u;
        EXPECT_EQ(gfx::getpixel(100, 100), white);              // black inverted
        EXPECT_EQ(gfx::getpixel(140, 130), white);              // bottom-right corner included
        EXPECT_EQ(gfx::getpixel(141, 130), 0u);                 // outside unchanged
        EXPECT_EQ(gfx::getpixel(108, 108), two_colour ? 0u : 13u);
        EXPECT_EQ(gfx::getpixel(100, 90), before[90 * (gfx::getmaxx() + 1) + 100]);

        pc::fail_next_allocations(1);
        invert_cell(100, 100);
        EXPECT_EQ(snapshot(), once) << "no buffer: the cell stays as it was";

        invert_cell(100, 100);
        EXPECT_EQ(snapshot(), before);
        pc::stop();
    }
}

// A sentence kept whole over several lines gives each line by its number,
// blank lines too, and nothing past its last.
TEST(KitTextLine, LinesOfASentenceByNumber) {
    struct Case {
        const char* text;
        int n;
        const char* line;
    } const cases[] = {
        {"Is this\n{1} {2} ?", 0, "Is this"}, {"Is this\n{1} {2} ?", 1, "{1} {2} ?"},
        {"Is this\n{1} {2} ?", 2, ""},       {"one line", 0, "one line"},
        {"one line", 1, ""},                  {"", 0, ""},
        {"a\n\nc", 1, ""},                  {"a\n\nc", 2, "c"},
        {"a\n", 1, ""},                      {"a\n", 2, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(text_line(c.text, c.n), c.line) << c.text << " line " << c.n;
}

} // namespace
