// SPDX-License-Identifier: GPL-3.0-or-later
// Lines, fills, colours, images and clipping of the graphics library.
#include "graphics_fixture.h"

#include <bit>
#include <set>

using namespace gfx;
using graphics_test::GraphicsScreen;

namespace {

// Fixture with no members of its own; start, row, pixels and the screen reset all come from
// GraphicsScreen.
class GraphicsDrawing : public GraphicsScreen {};

TEST_F(GraphicsDrawing, LineStylesAndWidths) {
    struct Row {
        int style, thickness;
        const char* above;  // row 9
        const char* on;     // row 10, from x = 10
        const char* below;  // row 11
    };
    // Each row spells pixel rows 9, 10 and 11 from x = 10 over 16 columns, '#' for lit and '.' for
    // unlit. The line from 10 to 25 is exactly those 16 pixels. Thick lines repeat the pattern one
    // row above and below, dotted repeats every 4 pixels (2 on, 2 off) and dashed every 8 (5 on, 3
    // off).
    const Row rows[] = {
        {SOLID_LINE, NORM_WIDTH, "................", "################", "................"},
        {SOLID_LINE, THICK_WIDTH, "################", "################", "################"},
        {DOTTED_LINE, NORM_WIDTH, "................", "##..##..##..##..", "................"},
        {DOTTED_LINE, THICK_WIDTH, "##..##..##..##..", "##..##..##..##..", "##..##..##..##.."},
        {DASHED_LINE, NORM_WIDTH, "................", "#####...#####...", "................"},
        {DASHED_LINE, THICK_WIDTH, "#####...#####...", "#####...#####...", "#####...#####..."},
    };
    for (const Row& r : rows) {
        // A fresh screen for every row, so no style or pixel carries over from the one before.
        start(VGA);
        setlinestyle(r.style, 0, r.thickness);
        line(10, 10, 25, 10);
        EXPECT_EQ(row(10, 9, 16), r.above) << r.style << "/" << r.thickness;
        EXPECT_EQ(row(10, 10, 16), r.on) << r.style << "/" << r.thickness;
        EXPECT_EQ(row(10, 11, 16), r.below) << r.style << "/" << r.thickness;
        // Columns 9 and 26 stay dark, so even the thick line does not grow past its end points.
        EXPECT_EQ(row(9, 10, 1), ".");
        EXPECT_EQ(row(26, 10, 1), ".");
        closegraph();
    }
}

TEST_F(GraphicsDrawing, ThickVerticalLinesWidenAcross) {
    start(VGA);
    setlinestyle(SOLID_LINE, 0, THICK_WIDTH);
    line(50, 10, 50, 30);
    // A thick vertical line widens sideways, to columns 49 to 51, and not along its length.
    EXPECT_EQ(row(48, 20, 5), ".###.");
    setlinestyle(DOTTED_LINE, 0, NORM_WIDTH);
    line(60, 10, 60, 17);
    std::string column;
    for (int y = 10; y <= 17; ++y) column += px(60, y) ? '#' : '.';
    // A vertical dotted line takes the same 2-on, 2-off pattern as a horizontal one, counted from
    // its first pixel (y = 10).
    EXPECT_EQ(column, "##..##..");
}

TEST_F(GraphicsDrawing, CurrentPositionFollowsLinetoAndLinerel) {
    start(VGA);
    moveto(10, 10);
    lineto(20, 10);
    linerel(0, 5);
    // After lineto the position is (20, 10); linerel then adds (0, 5).
    EXPECT_EQ(getx(), 20);
    EXPECT_EQ(gety(), 15);
    EXPECT_NE(px(15, 10), 0u);
    EXPECT_NE(px(20, 13), 0u);
    line(100, 100, 110, 100);  // line leaves the position alone
    EXPECT_EQ(getx(), 20);
    cleardevice();
    // cleardevice both wipes the pixels and sets the current position back to x = 0.
    EXPECT_EQ(getx(), 0);
    EXPECT_EQ(px(15, 10), 0u);
}

TEST_F(GraphicsDrawing, ThickRectangleHasFullCorners) {
    start(VGA);
    setlinestyle(SOLID_LINE, 0, THICK_WIDTH);
    rectangle(20, 20, 60, 40);
    // Thick corners are filled out to the diagonal pixels (19, 19) and (61, 41), while (22, 22)
    // inside stays dark, so the band is three pixels wide.
    EXPECT_EQ(row(19, 19, 3), "###");
    EXPECT_EQ(row(59, 41, 3), "###");
    EXPECT_EQ(row(22, 22, 3), "...");
}

TEST_F(GraphicsDrawing, FillPatterns) {
    start(VGA);
    std::set<std::vector<uint8_t>> tiles;
    int density[12] = {};
    for (int p = EMPTY_FILL; p <= CLOSE_DOT_FILL; ++p) {
        // A solid bar in colour 1 goes down first. The bar pattern must then write its zero bits
        // as background 0 and not leave the 1 showing, which the check below enforces.
        setfillstyle(SOLID_FILL, 1);
        bar(0, 0, 31, 31);
        setcolor(15);
        setfillstyle(p, 58);
        // Fill colour 58 is stored as 10 on VGA, as the colour table test shows. The drawing
        // colour 15 must never appear, because bar draws no outline.
        bar(0, 0, 31, 31);
        std::vector<uint8_t> tile;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                unsigned v = px(x, y);
                // Pattern bits in the fill colour, the rest background; no
                // outline in the drawing colour.
                ASSERT_TRUE(v == 0 || v == 10) << "pattern " << p << " at " << x << "," << y;
                // The pattern repeats every 8 pixels both ways.
                if (x >= 8) {
                    ASSERT_EQ(v, px(x - 8, y)) << p;
                }
                if (y >= 8) {
                    ASSERT_EQ(v, px(x, y - 8)) << p;
                }
                if (x < 8 && y < 8) tile.push_back(static_cast<uint8_t>(v));
                density[p] += v != 0;
            }
        // The top-left 8 by 8 cell is the whole tile, since the checks above prove it repeats. The
        // set then proves the 12 tiles differ from each other.
        tiles.insert(tile);
    }
    EXPECT_EQ(tiles.size(), 12u);  // all twelve differ
    EXPECT_EQ(density[EMPTY_FILL], 0);
    EXPECT_EQ(density[SOLID_FILL], 32 * 32);
    EXPECT_LT(density[WIDE_DOT_FILL], density[CLOSE_DOT_FILL]);
    EXPECT_LT(density[LTSLASH_FILL], density[SLASH_FILL]);
    EXPECT_LT(density[LTBKSLASH_FILL], density[BKSLASH_FILL]);
    EXPECT_LT(density[HATCH_FILL], density[XHATCH_FILL]);

    // Slashes rise to the right, backslashes fall.
    auto slope = [&](int p) {
        setfillstyle(p, 15);
        bar(0, 0, 7, 7);
        for (int x = 0; x < 8; ++x)
            if (px(x, 0) && !px((x + 1) % 8, 0)) return px((x + 1) % 8, 1) ? -1 : 1;
        return 0;
    };
    EXPECT_EQ(slope(LTSLASH_FILL), 1);
    EXPECT_EQ(slope(SLASH_FILL), 1);
    EXPECT_EQ(slope(BKSLASH_FILL), -1);
    EXPECT_EQ(slope(LTBKSLASH_FILL), -1);
}

TEST_F(GraphicsDrawing, Bar3dIsAFilledBarWithAnOutline) {
    start(VGA);
    setcolor(14);
    setlinestyle(DOTTED_LINE, 0, NORM_WIDTH);
    setfillstyle(SOLID_FILL, 9);
    // A depth of 0 with the top flag set gives a flat bar with an outline. The dotted outline
    // leaves gaps, and the fill colour 9 shows through them at x = 12, 13, 16 and 17.
    bar3d(10, 10, 40, 30, 0, 1);
    EXPECT_EQ(px(25, 20), 9u);
    // The outline in the drawing colour and line style; the bar shows in
    // the gaps.
    const unsigned top[] = {14, 14, 9, 9, 14, 14, 9, 9};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(px(10 + i, 10), top[i]) << i;
    EXPECT_EQ(px(41, 20), 0u);
}

TEST_F(GraphicsDrawing, ColourNumbersOnEachKindOfScreen) {
    struct Row { int adapter, colour; unsigned stored; };
    // On the colour screens the stored value is the colour's low four bits: 58 = 0b111010 is
    // stored as 10, and 16 as 0.
    const Row rows[] = {
        {VGA, 0, 0}, {VGA, 2, 2}, {VGA, 15, 15}, {VGA, 56, 8}, {VGA, 58, 10},
        {VGA, 60, 12}, {VGA, 63, 15}, {VGA, 16, 0}, {EGA, 62, 14},
        // Two-colour screens: every colour but 0 is the foreground, whatever
        // its low bit.
        {CGA, 0, 0}, {CGA, 15, 1}, {CGA, 56, 1}, {CGA, 58, 1}, {CGA, 2, 1}, {CGA, 16, 1},
        {HERCMONO, 1, 1}, {HERCMONO, 60, 1}, {HERCMONO, 0, 0}, {EGAMONO, 63, 1}, {EGAMONO, 62, 1},
    };
    for (const Row& r : rows) {
        start(r.adapter);
        putpixel(5, 5, r.colour);
        setcolor(r.colour);
        line(0, 10, 9, 10);
        setfillstyle(SOLID_FILL, r.colour);
        bar(0, 20, 9, 29);
        settextstyle(DEFAULT_FONT, HORIZ_DIR, 1);
        outtextxy(0, 40, "I");
        // putpixel, line, bar and text all go through the same mapping. getcolor still reports the
        // number as it was given, not as stored.
        EXPECT_EQ(px(5, 5), r.stored) << r.adapter << " colour " << r.colour;
        EXPECT_EQ(px(5, 10), r.stored) << r.adapter << " colour " << r.colour;
        EXPECT_EQ(px(5, 25), r.stored) << r.adapter << " colour " << r.colour;
        EXPECT_EQ(px(3, 40), r.stored) << r.adapter << " colour " << r.colour;  // top of the I
        EXPECT_EQ(getcolor(), r.colour);
        closegraph();
    }
}

TEST_F(GraphicsDrawing, InvertingTwiceRestoresTheScreen) {
    struct Row { int adapter, op; };
    const Row rows[] = {{VGA, NOT_PUT}, {VGA, XOR_PUT}, {EGA, NOT_PUT}, {CGA, NOT_PUT},
                        {HERCMONO, NOT_PUT}, {HERCMONO, XOR_PUT}};
    for (const Row& r : rows) {
        start(r.adapter);
        // Sixteen bars, each with pattern i % 12 and colour i, plus a circle, give the inverted
        // area varied content.
        for (int i = 0; i < 16; ++i) {
            setfillstyle(i % 12, i);
            bar(i * 10, 0, i * 10 + 9, 40);
        }
        setcolor(14);
        circle(80, 20, 30);
        const std::vector<uint8_t> before = pixels();
        // Both source areas, (5, 5)-(124, 34) and (30, 10)-(149, 39), measure 120 by 30, so one
        // buffer size fits either.
        unsigned size = imagesize(5, 5, 124, 34);
        std::vector<unsigned char> buffer(size);
        if (r.op == XOR_PUT) getimage(30, 10, 149, 39, buffer.data());
        for (int k = 0; k < 2; ++k) {
            // NOT marks a cell by inverting what is there now, as the
            // selection mark does; XOR puts the same picture twice.
            if (r.op == NOT_PUT) getimage(5, 5, 124, 34, buffer.data());
            putimage(5, 5, buffer.data(), r.op);
            if (k == 0) {
                // The first put must change something; otherwise a put that did nothing would pass
                // the final check.
                EXPECT_NE(pixels(), before);
            }
        }
        EXPECT_EQ(pixels(), before) << r.adapter << " op " << r.op;
        closegraph();
    }
}

TEST_F(GraphicsDrawing, ImageOperations) {
    struct Row { int adapter, op; unsigned screen, image, result; };
    const Row rows[] = {
        {VGA, NOT_PUT, 0, 0, 15}, {VGA, NOT_PUT, 0, 15, 0}, {VGA, NOT_PUT, 0, 3, 12},
        {VGA, NOT_PUT, 7, 12, 3}, {VGA, XOR_PUT, 5, 3, 6}, {VGA, OR_PUT, 5, 3, 7},
        {VGA, AND_PUT, 5, 3, 1}, {VGA, COPY_PUT, 5, 3, 3},
        {CGA, NOT_PUT, 0, 0, 1}, {CGA, NOT_PUT, 0, 1, 0}, {HERCMONO, XOR_PUT, 1, 1, 0},
        {HERCMONO, NOT_PUT, 1, 1, 0}, {EGAMONO, NOT_PUT, 1, 0, 1},
    };
    for (const Row& r : rows) {
        start(r.adapter);
        putpixel(0, 0, static_cast<int>(r.image));
        std::vector<unsigned char> buffer(imagesize(0, 0, 0, 0));
        getimage(0, 0, 0, 0, buffer.data());
        putpixel(50, 50, static_cast<int>(r.screen));
        putimage(50, 50, buffer.data(), r.op);
        EXPECT_EQ(px(50, 50), r.result) << r.adapter << " op " << r.op << " " << r.screen << "," << r.image;
        closegraph();
    }
}

TEST_F(GraphicsDrawing, DrawingIsClippedToTheScreen) {
    struct Row { int adapter; };
    for (Row r : {Row{VGA}, Row{CGA}, Row{HERCMONO}, Row{IBM8514}}) {
        start(r.adapter);
        int mx = getmaxx(), my = getmaxy();
        setfillstyle(SOLID_FILL, 15);
        // A bar running past the bottom-right corner is cut at the edge. It still lights the
        // corner pixel, but column mx - 6, outside the bar, stays dark.
        bar(mx - 5, my - 5, mx + 50, my + 50);
        EXPECT_NE(px(mx, my), 0u);
        EXPECT_EQ(px(mx - 6, my), 0u);
        bar(-20, -20, 3, 3);
        EXPECT_NE(px(0, 0), 0u);
        EXPECT_EQ(px(4, 0), 0u);
        setlinestyle(SOLID_LINE, 0, THICK_WIDTH);
        line(-100, 100, mx + 100, 100);
        EXPECT_NE(px(0, 100), 0u);
        EXPECT_NE(px(mx, 100), 0u);
        circle(0, my, 200);
        arc(mx, 0, 0, 360, 300);
        pieslice(mx / 2, my + 10, 0, 180, 400);
        settextstyle(TRIPLEX_FONT, HORIZ_DIR, 10);
        outtextxy(-30, -30, "Clipped");
        outtextxy(mx - 20, my - 5, "Clipped");
        settextstyle(DEFAULT_FONT, HORIZ_DIR, 4);
        outtextxy(mx - 10, my - 10, "Xy");
        putpixel(-1, 0, 15);
        putpixel(mx + 1, 0, 15);
        // An image read across the edge reads black outside; put back across
        // the edge it writes only what is on the screen.
        std::vector<unsigned char> buffer(imagesize(mx - 9, my - 9, mx + 10, my + 10));
        getimage(mx - 9, my - 9, mx + 10, my + 10, buffer.data());
        // The 20 by 20 image placed at (-10, -10) reaches the screen only in its lower-right 10 by
        // 10 quarter. Placed at (mx - 3, my - 3), only a 4 by 4 corner lands.
        putimage(-10, -10, buffer.data(), XOR_PUT);
        putimage(mx - 3, my - 3, buffer.data(), COPY_PUT);
        // After all the off-screen drawing, the pixel buffer still holds exactly (mx + 1) * (my +
        // 1) entries.
        EXPECT_EQ(pixels().size(), static_cast<size_t>(mx + 1) * (my + 1));
        closegraph();
    }
}

} // namespace
