// SPDX-License-Identifier: GPL-3.0-or-later
// Text of the graphics library: sizes, widths and heights that match what is
// drawn, justification, and the layouts the screens rely on.
#include "graphics_fixture.h"

#include "platform/graphics_fonts.h"

#include <cmath>
#include <cstring>

using namespace gfx;
using graphics_test::Box;
using graphics_test::GraphicsScreen;

namespace {

class GraphicsText : public GraphicsScreen {
protected:
    // Draws the text and returns the box of what was drawn.
    Box drawn(int x, int y, const char* text) {
        cleardevice();
        outtextxy(x, y, text);
        return lit_box();
    }
};

const char* const menu_prompt = "  Press 1, 2, 3, or 4   ( Esc = Exit    ALT-F9 = Options, Help )";

TEST_F(GraphicsText, MenuPromptFitsAndCapitalsHaveTheirHeight) {
    start(VGA);
    settextstyle(TRIPLEX_FONT, HORIZ_DIR, 0);
    setusercharsize(27, 40, 39, 40);
    int w = textwidth(menu_prompt);
    EXPECT_LE(w, 620);
    EXPECT_GE(w, 560);
    settextjustify(CENTER_TEXT, BOTTOM_TEXT);
    Box b = drawn(639 / 2, 479 - 479 / 36, menu_prompt);
    EXPECT_GE(b.left, 0);
    EXPECT_LE(b.right, 639);
    EXPECT_LE(b.right - b.left + 1, w);
    EXPECT_LE(b.bottom, 479);

    settextstyle(TRIPLEX_FONT, HORIZ_DIR, 4);  // magnification 1: capitals about 17 pixels
    Box h = drawn(100, 100, "H");
    EXPECT_GE(h.bottom - h.top + 1, 17);
    EXPECT_LE(h.bottom - h.top + 1, 19);
}

TEST_F(GraphicsText, FixedSizesMagnifyTheDesignSize) {
    start(VGA);
    const char* text = "Fractions 3/4";
    settextstyle(TRIPLEX_FONT, HORIZ_DIR, 4);
    const double w1 = textwidth(text), h1 = textheight(text);
    const Box cap1 = drawn(10, 200, "H");
    const double caps1 = cap1.bottom - cap1.top;  // from the top row to the baseline row
    struct Row { int size; double scale; };
    const Row rows[] = {{1, 3.0 / 5}, {2, 2.0 / 3}, {3, 3.0 / 4}, {4, 1},     {5, 4.0 / 3},
                        {6, 5.0 / 3}, {7, 2},       {8, 5.0 / 2}, {9, 3},      {10, 4}};
    for (const Row& r : rows) {
        settextstyle(TRIPLEX_FONT, HORIZ_DIR, r.size);
        // The design size's width and height were rounded once.
        const double slack = 0.5 * r.scale + 0.5;
        EXPECT_NEAR(textwidth(text), w1 * r.scale, slack) << r.size;
        EXPECT_NEAR(textheight(text), h1 * r.scale, slack) << r.size;
        Box cap = drawn(10, 200, "H");
        EXPECT_NEAR(cap.bottom - cap.top, caps1 * r.scale, 2.0) << r.size;
    }
}

TEST_F(GraphicsText, UserSizesScaleEachWayOnItsOwn) {
    start(VGA);
    const char* text = "Hello again";
    settextstyle(TRIPLEX_FONT, HORIZ_DIR, 4);
    const double w1 = textwidth(text), h1 = textheight(text);
    struct Row { int mx, dx, my, dy; };
    const Row rows[] = {{27, 40, 39, 40}, {36, 40, 52, 40}, {81, 40, 117, 40},
                        {18, 40, 12, 40}, {30, 40, 30, 40}, {1, 1, 1, 1}};
    for (const Row& r : rows) {
        settextstyle(TRIPLEX_FONT, HORIZ_DIR, 0);
        setusercharsize(r.mx, r.dx, r.my, r.dy);
        EXPECT_NEAR(textwidth(text), w1 * r.mx / r.dx, 0.5 * r.mx / r.dx + 0.5) << r.mx << "/" << r.dx;
        EXPECT_NEAR(textheight(text), h1 * r.my / r.dy, 0.5 * r.my / r.dy + 0.5) << r.my << "/" << r.dy;
        // What is drawn lies within the width that textwidth gives.
        settextjustify(LEFT_TEXT, BOTTOM_TEXT);
        Box b = drawn(20, 400, text);
        EXPECT_GE(b.left, 20);
        EXPECT_LE(b.right, 20 + textwidth(text));
        EXPECT_GE(b.right, 20 + textwidth(text) - textwidth("n"));
    }
}

TEST_F(GraphicsText, StrokedJustification) {
    start(VGA);
    settextstyle(TRIPLEX_FONT, HORIZ_DIR, 0);
    setusercharsize(36, 40, 52, 40);
    const char* text = "HIH";  // flat tops and a flat baseline
    const int h = textheight(text);
    const int x = 320, y = 240;
    const int bearing = textwidth("H") / 4;
    for (int horiz : {int{LEFT_TEXT}, int{CENTER_TEXT}, int{RIGHT_TEXT}}) {
        for (int vert : {int{BOTTOM_TEXT}, int{CENTER_TEXT}, int{TOP_TEXT}}) {
            settextjustify(horiz, vert);
            Box b = drawn(x, y, text);
            SCOPED_TRACE(testing::Message() << "justify " << horiz << "," << vert);
            if (horiz == LEFT_TEXT) {
                EXPECT_GE(b.left, x);
                EXPECT_LE(b.left, x + bearing);
            } else if (horiz == CENTER_TEXT) {
                EXPECT_NEAR((b.left + b.right) / 2.0, x, 1.0);
            } else {
                EXPECT_LE(b.right, x);
                EXPECT_GE(b.right, x - bearing);
            }
            // The baseline: half a cell below the point, a cell below it, or
            // for bottom justification as high above it as the descenders
            // reach below (7 of the cell's 25 units), so that they end on it.
            double baseline = vert == BOTTOM_TEXT ? y - h * 7.0 / 25 : vert == CENTER_TEXT ? y + h / 2 : y + h;
            EXPECT_NEAR(b.bottom, baseline, 1.0);
            EXPECT_GE(b.top, vert == TOP_TEXT ? y : vert == CENTER_TEXT ? y - h / 2 : baseline - h - 1);
            if (vert == CENTER_TEXT) {
                // Capitals centred on the point look centred.
                EXPECT_NEAR((b.top + b.bottom) / 2.0, y, (b.bottom - b.top) * 0.15);
            }
        }
    }
}

TEST_F(GraphicsText, BitmapFontCellsAndJustification) {
    start(VGA);
    struct Row { int size, horiz, vert, left, top; };
    // "AB" at (100, 100): 16n by 8n pixels.
    const Row rows[] = {
        {1, LEFT_TEXT, TOP_TEXT, 100, 100},     {2, LEFT_TEXT, TOP_TEXT, 100, 100},
        {2, CENTER_TEXT, CENTER_TEXT, 84, 92},  {3, RIGHT_TEXT, BOTTOM_TEXT, 52, 76},
        {1, CENTER_TEXT, BOTTOM_TEXT, 92, 92},
    };
    for (const Row& r : rows) {
        settextstyle(DEFAULT_FONT, HORIZ_DIR, r.size);
        settextjustify(r.horiz, r.vert);
        EXPECT_EQ(textwidth("AB"), 16 * r.size);
        EXPECT_EQ(textheight("AB"), 8 * r.size);
        cleardevice();
        outtextxy(100, 100, "AB");
        const uint8_t* a = pc::detail::font8_glyph('A');
        const uint8_t* b = pc::detail::font8_glyph('B');
        for (int gy = 0; gy < 8 * r.size; ++gy)
            for (int gx = 0; gx < 16 * r.size; ++gx) {
                int col = gx / r.size, rowi = gy / r.size;
                const uint8_t* g = col < 8 ? a : b;
                bool on = g[rowi] & (0x80 >> (col % 8));
                ASSERT_EQ(px(r.left + gx, r.top + gy) != 0, on)
                    << "size " << r.size << " at " << gx << "," << gy;
            }
    }
}

// The title tab: "Tallybrook 1+2" at scale 3, left/centre at (18, max_y / 48),
// on a tab max_y / 18 tall. Its capitals must sit on the tab, unclipped.
TEST_F(GraphicsText, TitleTabTextFitsOnItsTab) {
    struct Row { int adapter, mul_x, mul_y; };
    const Row rows[] = {{VGA, 9, 13}, {EGA, 9, 10}, {CGA, 9, 6}, {HERCMONO, 10, 10}, {IBM8514, 9, 13}};
    for (const Row& r : rows) {
        start(r.adapter);
        int my = getmaxy();
        settextstyle(TRIPLEX_FONT, HORIZ_DIR, 0);
        setusercharsize(3 * r.mul_x, 40, 3 * r.mul_y, 40);
        settextjustify(LEFT_TEXT, CENTER_TEXT);
        Box b = drawn(18, my / 48, "Tallbrook 1+2");  // without the descender of y
        EXPECT_GE(b.top, 0) << r.adapter;
        EXPECT_GT(b.top + b.bottom, 0) << r.adapter;  // not cut at the top
        EXPECT_LE(b.bottom, my / 18) << r.adapter;
        EXPECT_LE(18 + textwidth("Tallybrook 1+2") + 29, 639 / 2) << r.adapter;
        closegraph();
    }
}

// The stacked fraction label: numerator at y0 - (h/4)*3 and denominator at
// y0 + h/2, both centred, must clear a thick bar at y0.
TEST_F(GraphicsText, FractionLabelClearsItsBar) {
    for (int adapter : {VGA, CGA, HERCMONO}) {
        start(adapter);
        settextstyle(TRIPLEX_FONT, HORIZ_DIR, 0);
        setusercharsize(7 * 9, 40, 7 * (adapter == CGA ? 6 : adapter == VGA ? 13 : 10), 40);
        settextjustify(CENTER_TEXT, CENTER_TEXT);
        int h = textheight("4");
        int y0 = 100;
        Box num = drawn(200, y0 - (h / 4) * 3, "1");
        Box den = drawn(200, y0 + h / 2, "4");
        EXPECT_LT(num.bottom, y0 - 1) << adapter;
        EXPECT_GT(den.top, y0 + 1) << adapter;
        closegraph();
    }
}

TEST_F(GraphicsText, VerticalTextRunsUpwards) {
    start(VGA);
    settextstyle(TRIPLEX_FONT, VERT_DIR, 4);
    settextjustify(LEFT_TEXT, BOTTOM_TEXT);
    Box b = drawn(100, 300, "Count");
    EXPECT_GT(b.bottom - b.top, b.right - b.left);
    EXPECT_LE(b.bottom, 300);
    EXPECT_GE(b.left, 100);
}

} // namespace

namespace {

// Every printable character takes room of its own: its ink lies within its
// advance (give or take a pixel of serif), so the next character never lands
// on it. A glyph with empty bounds would draw under its neighbour.
TEST_F(GraphicsText, EveryCharacterInkFitsItsAdvance) {
    start(VGA);
    settextstyle(TRIPLEX_FONT, HORIZ_DIR, 4);
    settextjustify(LEFT_TEXT, TOP_TEXT);
    for (char c = '!'; c <= '~'; ++c) {
        const char text[2] = {c, 0};
        const int advance = textwidth(text);
        const Box b = drawn(100, 100, text);
        ASSERT_FALSE(b.empty()) << c;
        EXPECT_GT(advance, 0) << c;
        EXPECT_GE(b.left, 100 - 2) << c;
        EXPECT_LE(b.right, 100 + advance + 1) << c;
    }
}

// The accented letters of names: the base letter as it is, with an accent of
// its own strokes just above it (the cedilla just below), centred over it,
// taking the base letter's room; at every size and on the small screens too.
// The ligatures take the room of their two letters, joined.
TEST_F(GraphicsText, AccentedLettersAreTheBaseLetterWithItsAccent) {
    struct Case {
        unsigned char byte;
        char base;
        bool below;
    };
    const Case cases[] = {
        {0x89, 'e', false},  // e diaeresis
        {0x82, 'e', false},  // e acute
        {0x85, 'a', false},  // a grave
        {0x93, 'o', false},  // o circumflex
        {0x86, 'a', false},  // a ring
        {0xA4, 'n', false},  // n tilde
        {0x98, 'y', false},  // y diaeresis
        {0x99, 'O', false},  // O diaeresis
        {0x8F, 'A', false},  // A ring
        {0x90, 'E', false},  // E acute
        {0xA5, 'N', false},  // N tilde
        {0x87, 'c', true},   // c cedilla
        {0x80, 'C', true},   // C cedilla
    };
    auto ink = [](std::vector<uint8_t>& out, int x, int y, const char* text) {
        cleardevice();
        outtextxy(x, y, text);
        out = pixels();
    };
    for (int adapter : {VGA, CGA}) {
        start(adapter);
        const int w = getmaxx() + 1;
        for (int size = 1; size <= 10; ++size) {
            settextstyle(TRIPLEX_FONT, HORIZ_DIR, size);
            settextjustify(LEFT_TEXT, CENTER_TEXT);
            const int y = getmaxy() / 2;
            for (const Case& c : cases) {
                SCOPED_TRACE(testing::Message() << "adapter " << adapter << " size " << size << " byte "
                                                << int(c.byte));
                const char base[2] = {c.base, 0};
                const char accented[2] = {static_cast<char>(c.byte), 0};
                EXPECT_EQ(textwidth(accented), textwidth(base));
                std::vector<uint8_t> plain, marked;
                ink(plain, 20, y, base);
                ink(marked, 20, y, accented);
                Box letter, accent;
                for (size_t i = 0; i < plain.size(); ++i) {
                    if (!plain[i] && !marked[i]) continue;
                    ASSERT_TRUE(marked[i]) << "the base letter is whole";
                    Box& b = plain[i] ? letter : accent;
                    const int x = static_cast<int>(i) % w, row = static_cast<int>(i) / w;
                    b.left = std::min(b.left, x);
                    b.right = std::max(b.right, x);
                    b.top = std::min(b.top, row);
                    b.bottom = std::max(b.bottom, row);
                }
                ASSERT_FALSE(accent.empty());
                if (c.below) {
                    EXPECT_GT(accent.bottom, letter.bottom);
                    EXPECT_GE(accent.top, letter.bottom - (letter.bottom - letter.top) / 4);
                } else {
                    EXPECT_LT(accent.top, letter.top);
                    EXPECT_LE(accent.bottom, letter.top + 1);
                }
                const int accent_middle = (accent.left + accent.right) / 2;
                EXPECT_GT(accent_middle, letter.left);
                EXPECT_LT(accent_middle, letter.right);
            }
        }
    }
}

TEST_F(GraphicsText, LigaturesJoinTheirLetters) {
    start(VGA);
    settextstyle(TRIPLEX_FONT, HORIZ_DIR, 4);
    settextjustify(LEFT_TEXT, TOP_TEXT);
    struct Case { const char* ligature; const char* first; const char* second; };
    const Case cases[] = {{"\x91", "a", "e"}, {"\x92", "A", "E"}};
    for (const Case& c : cases) {
        const Box joined = drawn(100, 100, c.ligature);
        const Box first = drawn(100, 100, c.first);
        ASSERT_FALSE(joined.empty()) << c.first;
        EXPECT_EQ(joined.left, first.left) << c.first;
        // Wider than one letter, narrower than the two side by side.
        const int apart = textwidth(c.first) + textwidth(c.second);
        EXPECT_GT(joined.right, first.right + textwidth(c.second) / 3) << c.first;
        EXPECT_LT(textwidth(c.ligature), apart) << c.first;
        EXPECT_LE(joined.right, 100 + textwidth(c.ligature) + 1) << c.first;
    }
}

} // namespace
