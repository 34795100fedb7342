// SPDX-License-Identifier: GPL-3.0-or-later
// Demo screens: every primitive of the graphics library and the Triplex text
// at several scales, drawn on each supported adapter and written as PNG files
// to graphics-demo/ in the test output directory, to be looked at; VGA and
// CGA are compared with their reference pictures.
#include "platform/device.h"
#include "platform/graphics.h"
#include "support/reference_picture.h"
#include "support/screen_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

using namespace gfx;

namespace {

struct DemoAdapter {
    const char* name;
    int driver;
    int char_mul_x, char_mul_y;
    int fg;
    bool layout_640;  // layout spans 640 columns whatever the screen's width
};

const DemoAdapter demo_adapters[] = {
    {"vga", VGA, 9, 13, 63, true},       {"ega", EGA, 9, 10, 63, true},
    {"egamono", EGAMONO, 9, 10, 63, true}, {"cga", CGA, 9, 6, 15, false},
    {"hercules", HERCMONO, 10, 10, 1, false}, {"ibm8514", IBM8514, 9, 13, 63, true},
};

void text_scale(const DemoAdapter& a, int n) {
    settextstyle(TRIPLEX_FONT, HORIZ_DIR, 0);
    setusercharsize(n * a.char_mul_x, 40, n * a.char_mul_y, 40);
}

void slices(int cx, int cy, int r, int shaded, int parts, int fg) {
    setfillstyle(EMPTY_FILL, 0);
    int start = 0, remaining = 360;
    for (int i = 0; i < parts; ++i) {
        int step = remaining / (parts - i);
        pieslice(cx, cy, start, start + step, r);
        remaining -= step;
        start += step;
    }
    setfillstyle(INTERLEAVE_FILL, fg);
    start = 0;
    remaining = 360;
    for (int j = 0; j < shaded; ++j) {
        int step = remaining / (parts - j);
        pieslice(cx, cy, start, start + step, r);
        remaining -= step;
        start += step;
    }
}

void draw_demo(const DemoAdapter& a) {
    int mx = a.layout_640 ? 639 : getmaxx();
    int my = getmaxy();
    int fg = a.fg;
    setcolor(fg);

    // Fill patterns 0 to 11 as framed boxes along the top.
    int w = mx / 12;
    settextjustify(CENTER_TEXT, TOP_TEXT);
    for (int p = 0; p <= 11; ++p) {
        setfillstyle(p, p == 0 ? 0 : 57 + p % 6);
        bar3d(p * w + 2, 2, p * w + w - 3, my / 8, 0, 1);
        char label[4];
        std::snprintf(label, sizeof label, "%d", p);
        settextstyle(DEFAULT_FONT, HORIZ_DIR, 1);
        outtextxy(p * w + w / 2, my / 8 + 3, label);
    }

    // Lines: solid, dotted, dashed at both widths.
    const int styles[] = {SOLID_LINE, DOTTED_LINE, DASHED_LINE};
    for (int i = 0; i < 3; ++i) {
        setlinestyle(styles[i], 0, NORM_WIDTH);
        line(4, my / 5 + i * my / 40, mx / 3, my / 5 + i * my / 40);
        setlinestyle(styles[i], 0, THICK_WIDTH);
        line(4, my / 5 + (i + 3) * my / 40, mx / 3, my / 5 + (i + 3) * my / 40);
    }
    setlinestyle(DASHED_LINE, 0, NORM_WIDTH);
    moveto(4, my / 5 + 7 * my / 40);
    lineto(mx / 6, my / 2);
    linerel(mx / 6, -(my / 20));
    setlinestyle(SOLID_LINE, 0, THICK_WIDTH);
    rectangle(mx / 3 + 10, my / 5, mx / 2, my / 5 + my / 6);
    setlinestyle(SOLID_LINE, 0, NORM_WIDTH);

    // Circles (round on every screen), an arc that wraps through 360, and a
    // clock face whose points come from getarccoords.
    int cx = mx / 8 * 5, cy = my / 3;
    circle(cx, cy, 60);
    setlinestyle(SOLID_LINE, 0, THICK_WIDTH);
    circle(cx, cy, 6);
    setlinestyle(DOTTED_LINE, 0, NORM_WIDTH);
    arc(cx, cy, 300, 60, 75);
    setlinestyle(SOLID_LINE, 0, NORM_WIDTH);
    text_scale(a, 2);
    settextjustify(CENTER_TEXT, CENTER_TEXT);
    for (int n = 12; n >= 1; --n) {
        ArcCoords ac{};
        setcolor(0);
        arc(cx, cy, (12 - n) * 30 + 60, (12 - n) * 30 + 90, 48);
        getarccoords(&ac);
        setcolor(fg);
        char num[4];
        std::snprintf(num, sizeof num, "%d", n);
        outtextxy(ac.xend, ac.yend, num);
    }
    ArcCoords tip{};
    setcolor(0);
    arc(cx, cy, 330, 360, 30);  // 3 o'clock hour hand
    getarccoords(&tip);
    setcolor(60);
    setlinestyle(SOLID_LINE, 0, THICK_WIDTH);
    line(cx, cy, tip.xend, tip.yend);
    setcolor(0);
    arc(cx, cy, 60, 90, 45);  // minute hand at 12
    getarccoords(&tip);
    setcolor(60);
    line(cx, cy, tip.xend, tip.yend);
    setlinestyle(SOLID_LINE, 0, NORM_WIDTH);
    setcolor(fg);

    // Pies: seven parts with two shaded, a quarter pie with three shaded,
    // and a disc.
    setcolor(60);
    setlinestyle(SOLID_LINE, 0, THICK_WIDTH);
    slices(mx / 8 * 7, my / 3, 55, 2, 7, fg);
    setlinestyle(SOLID_LINE, 0, NORM_WIDTH);
    slices(mx / 8 * 7, my * 62 / 100, 40, 3, 4, fg);
    setfillstyle(SOLID_FILL, 59);
    pieslice(mx / 8 * 5, my * 60 / 100, 0, 360, 30);
    setcolor(fg);

    // Text: fixed sizes 1 to 5 and the 8x8 font at sizes 1 and 2.
    settextjustify(LEFT_TEXT, BOTTOM_TEXT);
    int x = 4;
    for (int size = 1; size <= 5; ++size) {
        settextstyle(TRIPLEX_FONT, HORIZ_DIR, size);
        outtextxy(x, my * 62 / 100, "Ag");
        x += textwidth("Ag") + 6;
    }
    settextstyle(DEFAULT_FONT, HORIZ_DIR, 1);
    outtextxy(x, my * 62 / 100, "8x8 font");
    settextstyle(DEFAULT_FONT, HORIZ_DIR, 2);
    outtextxy(x, my * 62 / 100 - 12, "TM");

    // User scales 7 (heavy), 5 and 3, centred on their points.
    settextjustify(CENTER_TEXT, CENTER_TEXT);
    text_scale(a, 7);
    setcolor(58);
    for (int k = 0; k < 7; ++k) {
        const int dx[] = {0, -1, -2, 0, 0, -2, -2}, dy[] = {0, 0, 0, 1, 2, 1, 2};
        outtextxy(mx / 3 + dx[k], my * 73 / 100 + dy[k], "Tallybrook 1+2");
    }
    setcolor(fg);
    text_scale(a, 5);
    outtextxy(mx / 4, my * 86 / 100, "Fractions 3/4");
    setcolor(62);
    text_scale(a, 3);
    outtextxy(mx / 4 * 3, my * 86 / 100, "Type your LAST name:");
    setcolor(fg);

    // NOT inverts a box over the scale-5 text; XOR puts the same picture over
    // a blue bar.
    int il = mx / 4 - mx / 10, it = my * 83 / 100;
    unsigned size = imagesize(il, it, il + mx / 10, it + my / 20);
    std::vector<unsigned char> img(size);
    getimage(il, it, il + mx / 10, it + my / 20, img.data());
    putimage(il, it, img.data(), NOT_PUT);
    setfillstyle(SOLID_FILL, 57);
    bar(mx / 8 * 7, my * 73 / 100, mx / 8 * 7 + mx / 20, my * 73 / 100 + my / 20);
    putimage(mx / 8 * 7 - mx / 40, my * 73 / 100 + my / 40, img.data(), XOR_PUT);

    // The main-menu prompt at scale 3, centred on its bottom line.
    text_scale(a, 3);
    settextjustify(CENTER_TEXT, BOTTOM_TEXT);
    outtextxy(mx / 2, my - my / 36, "  Press 1, 2, 3, or 4   ( Esc = Exit    ALT-F9 = Options, Help )");
}

// The picture stretched to 4:3 as a display shows it, so that circles can be
// checked for roundness by eye.
bool write_shown_png(const pc::detail::Screen& s, const std::string& path) {
    std::vector<uint32_t> rgb;
    int w = 0, h = 0;
    pc::detail::render_rgb(s, rgb, w, h);
    int shown_h = w * 3 / 4;
    std::vector<uint32_t> shown(static_cast<size_t>(w) * shown_h);
    for (int y = 0; y < shown_h; ++y) {
        int sy = y * h / shown_h;
        for (int x = 0; x < w; ++x) shown[static_cast<size_t>(y) * w + x] = rgb[static_cast<size_t>(sy) * w + x];
    }
    return screen::write_rgb_png(path, w, shown_h, shown);
}

// Each adapter on its own: ".../vga" and ".../cga" are compared with their
// reference pictures.
class GraphicsDemo : public screen::GraphicsTestWithParam<DemoAdapter> {};

TEST_P(GraphicsDemo, DrawsEveryPrimitive) {
    const DemoAdapter& a = GetParam();
    const std::filesystem::path picture = screen::output_file("graphics-demo", std::string(a.name) + ".png");
    const std::filesystem::path shown = screen::output_file("graphics-demo", std::string(a.name) + "-shown.png");
    pc::detail::Screen& s = pc::detail::screen();
    ASSERT_NO_FATAL_FAILURE(screen::open_graphics(a.driver));
    draw_demo(a);
    EXPECT_TRUE(pc::detail::write_png(s, picture.string())) << a.name;
    // Every primitive kept pixel for pixel on a colour and a two-colour adapter.
    if (a.driver == VGA || a.driver == CGA) {
        EXPECT_TRUE(reference::matches("platform", std::string("graphics-demo-") + a.name, picture));
    }
    EXPECT_TRUE(write_shown_png(s, shown.string())) << a.name;
    // Every text fits on the screen: nothing was drawn on the right edge
    // column by the prompt, whose width the layout depends on.
    text_scale(a, 3);
    EXPECT_LE(textwidth("  Press 1, 2, 3, or 4   ( Esc = Exit    ALT-F9 = Options, Help )"),
              getmaxx() + 1) << a.name;
}

INSTANTIATE_TEST_SUITE_P(Adapters, GraphicsDemo, ::testing::ValuesIn(demo_adapters), screen::by_name);

} // namespace
