// SPDX-License-Identifier: GPL-3.0-or-later
// The stroked text's pictures, pixel for pixel: every size, justification
// and direction the program uses, drawn on screens whose hashes were taken
// from the straightforward drawing (every vertex rounded by the maths
// library, every pixel tested against the screen's edges). A faster drawing
// must give the very same pixels.
//
// When the font's placement is changed on purpose, print the new table with
//   TALLYBROOK_PRINT_TEXT_HASHES=1 tallybrook_unit_tests --gtest_filter='StrokedTextPictures.*'
// look at the pictures, and paste it in.
#include "graphics_fixture.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

using namespace gfx;

struct Size {
    const char* name;
    int charsize;                        // 0: the user size below
    int mult_x, div_x, mult_y, div_y;
};

const Size sizes[] = {
    {"size 1", 1, 1, 1, 1, 1},      {"size 4", 4, 1, 1, 1, 1},
    {"size 7", 7, 1, 1, 1, 1},      {"size 10", 10, 1, 1, 1, 1},
    {"user 81/40 117/40", 0, 81, 40, 117, 40},
    {"user 1/3 3/5", 0, 1, 3, 3, 5},
    {"user 7/5 5/4", 0, 7, 5, 5, 4},
};

const char* const texts[] = {
    "Very good, Alexandra", "12 + 7 = 19", "How many apples?", "AaBbQqXyZ !?{}~",
};

// Where texts are drawn: inside, and across every edge of a 640x480 and a
// 640x200 screen, so clipped strokes are covered too.
const int points[][2] = {{320, 240}, {5, 100}, {630, 60}, {300, 3}, {200, 196}, {320, 470}, {-30, 300}};

uint64_t picture_hash() {
    const pc::detail::Screen& s = pc::detail::screen();
    uint64_t h = 1469598103934665603ull;
    for (uint8_t p : s.pixels) {
        h ^= p;
        h *= 1099511628211ull;
    }
    return h;
}

class StrokedTextPictures : public graphics_test::GraphicsScreen {
protected:
    // One screen: every text at every point in every justification, in
    // changing colours, with the heavy text's offsets for the first text.
    // With `moved`, each text is first drawn twice far off the screen (a
    // text is kept at its second drawing), so that it is drawn on it from
    // the strokes kept from there.
    uint64_t draw_all(int adapter, const Size& size, int direction, bool moved = false) {
        start(adapter);
        settextstyle(TRIPLEX_FONT, direction, size.charsize);
        if (size.charsize == 0) setusercharsize(size.mult_x, size.div_x, size.mult_y, size.div_y);
        int colour = 1;
        for (const auto& at : points)
            for (int h = LEFT_TEXT; h <= RIGHT_TEXT; ++h)
                for (int v = BOTTOM_TEXT; v <= TOP_TEXT; ++v)
                    for (const char* text : texts) {
                        settextjustify(h, v);
                        setcolor(colour);
                        colour = colour % 15 + 1;
                        if (moved) {
                            outtextxy(at[0] + h * 3 - 2011, at[1] + v * 5 + 1507, text);
                            outtextxy(at[0] + h * 3 + 1733, at[1] + v * 5 - 1201, text);
                        }
                        outtextxy(at[0] + h * 3, at[1] + v * 5, text);
                    }
        settextjustify(CENTER_TEXT, CENTER_TEXT);
        const int dx[] = {0, -1, -2, 0, 0, -2, -2}, dy[] = {0, 0, 0, 1, 2, 1, 2};
        for (int k = 0; k < 7; ++k) {
            setcolor(k + 9);
            outtextxy(320 + dx[k], 120 + dy[k], texts[0]);
        }
        const uint64_t hash = picture_hash();
        closegraph();
        return hash;
    }
};

struct Expected {
    int adapter;
    int direction;
    uint64_t hash[sizeof sizes / sizeof sizes[0]];
};

const Expected expected[] = {
    {9, 0, {0x1ce3ed0b55d5187dull, 0x9b9e242649d8d3d9ull, 0x6d4096475f83c73full, 0x7a7b0b3381402286ull, 0x923644a66aca61b8ull, 0xe123eaa1d8621325ull, 0xc6adaf8af8430955ull}},
    {9, 1, {0x5e7efeeba4ff36dcull, 0xfdd498f5df2d9f13ull, 0x026a9cc33c281ab0ull, 0x8ba8a64fb8818b84ull, 0xc57e9bd19c24d910ull, 0xf4422f20b575ee43ull, 0xfba7e1c5c6ed2877ull}},
    {1, 0, {0x3bf9f93259fda01bull, 0xa0f38f9e8f1b24f0ull, 0x9efe9e23fec5082bull, 0xb9e59bdbc740d5b8ull, 0x35260f8ee5b717c9ull, 0xbd11774de02fcd7cull, 0xecb02a777aa6767full}},
};

const Expected* expected_for(int adapter, int direction) {
    for (const Expected& e : expected)
        if (e.adapter == adapter && e.direction == direction) return &e;
    return nullptr;
}

TEST_F(StrokedTextPictures, SameAsTheStraightforwardDrawing) {
    const bool print = std::getenv("TALLYBROOK_PRINT_TEXT_HASHES") != nullptr;
    const struct { int adapter, direction; } screens[] = {
        {VGA, HORIZ_DIR}, {VGA, VERT_DIR}, {CGA, HORIZ_DIR},
    };
    for (const auto& sc : screens) {
        if (print) std::printf("    {%d, %d, {", sc.adapter, sc.direction);
        const Expected* want = expected_for(sc.adapter, sc.direction);
        for (size_t i = 0; i < sizeof sizes / sizeof sizes[0]; ++i) {
            const uint64_t got = draw_all(sc.adapter, sizes[i], sc.direction);
            if (print) std::printf("%s0x%016llxull", i ? ", " : "", static_cast<unsigned long long>(got));
            if (!print) {
                ASSERT_NE(want, nullptr);
                EXPECT_EQ(got, want->hash[i]) << "adapter " << sc.adapter << ", direction "
                                              << sc.direction << ", " << sizes[i].name;
            }
        }
        if (print) std::printf("}},\n");
    }
}

// A text drawn again, from the strokes kept from its last drawing somewhere
// else, gives the same pixels as drawn afresh: its points move with it, and
// those whose unrounded place lies at (or next to) a half are rounded again.
TEST_F(StrokedTextPictures, DrawnAgainFromTheKeptStrokes) {
    const struct { int adapter, direction; } screens[] = {
        {VGA, HORIZ_DIR}, {VGA, VERT_DIR}, {CGA, HORIZ_DIR},
    };
    for (const auto& sc : screens) {
        const Expected* want = expected_for(sc.adapter, sc.direction);
        ASSERT_NE(want, nullptr);
        for (size_t i = 0; i < sizeof sizes / sizeof sizes[0]; ++i)
            EXPECT_EQ(draw_all(sc.adapter, sizes[i], sc.direction, true), want->hash[i])
                << "adapter " << sc.adapter << ", direction " << sc.direction << ", " << sizes[i].name;
    }
}

} // namespace
