// SPDX-License-Identifier: GPL-3.0-or-later
// Inside the graphics library only: the raster primitives. They draw on the
// canvas and with the pen or filler they are handed and read no setting of
// the library, so that every routine of graphics.h decides once what it
// draws with and the pixel loops stay free of look-ups.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace gfx::detail {

constexpr double PI = 3.14159265358979323846;

struct Point {
    int x, y;
    bool operator==(const Point&) const = default;
};

// The pixels drawn on: the screen's, or none (px null, no size) before
// graphics start, so that every drawing clips to nothing.
struct Canvas {
    uint8_t* px = nullptr;
    int w = 0, h = 0;

    bool inside(int x, int y) const {
        return static_cast<unsigned>(x) < static_cast<unsigned>(w) &&
               static_cast<unsigned>(y) < static_cast<unsigned>(h);
    }
    void plot(int x, int y, uint8_t v) {
        if (inside(x, y)) px[static_cast<size_t>(y) * w + x] = v;
    }
};

// Draws lines in one colour, line pattern and thickness. The pattern runs on
// along a chain of segments (the outline of an arc), so a pen is made afresh
// for each figure that starts its pattern again.
struct Pen {
    uint8_t value;
    uint16_t pattern;  // bit 15 is the first pixel of a line
    bool thick;
    int step = 0;

    void dot(Canvas& c, int x, int y, bool flat) {
        bool on = pattern & (0x8000u >> (step & 15));
        ++step;
        if (!on) return;
        c.plot(x, y, value);
        if (thick) {
            if (flat) {
                c.plot(x, y - 1, value);
                c.plot(x, y + 1, value);
            } else {
                c.plot(x - 1, y, value);
                c.plot(x + 1, y, value);
            }
        }
    }

    // From (x1, y1) to (x2, y2) inclusive; skip_first leaves out the first
    // pixel when it was the last pixel of the previous segment.
    void line(Canvas& c, int x1, int y1, int x2, int y2, bool skip_first = false);
};

// Whether a thick pen widens the point it steps onto up and down (a flat
// step), or else sideways.
inline bool flat_step(Point a, Point b) { return std::abs(b.x - a.x) >= std::abs(b.y - a.y); }

// A plain one-pixel solid line (the strokes of the text).
void thin_line(Canvas& c, int x1, int y1, int x2, int y2, uint8_t v);

// Fills with one colour in an 8x8 pattern. The pattern is tied to the
// screen, so neighbouring fills line up.
struct Filler {
    uint8_t fg;
    const uint8_t* rows;  // eight rows from the top, bit 7 is the left column
    bool solid;
    bool empty;  // the background colour, whatever the fill colour

    // Pixels x1..x2 of row y, already clipped. Here rather than with the
    // other primitives so that a fill's loop over its rows keeps the
    // filler in registers.
    void span(Canvas& c, int y, int x1, int x2) const {
        uint8_t* row = c.px + static_cast<size_t>(y) * c.w;
        if (solid || empty) {
            std::memset(row + x1, empty ? 0 : fg, static_cast<size_t>(x2 - x1 + 1));
            return;
        }
        uint8_t bits = rows[y & 7];
        uint8_t look[8];
        for (int i = 0; i < 8; ++i) look[i] = (bits & (0x80 >> i)) ? fg : 0;
        int x = x1;
        for (; x <= x2 && (x & 7); ++x) row[x] = look[x & 7];
        for (; x + 7 <= x2; x += 8) std::memcpy(row + x, look, 8);
        for (; x <= x2; ++x) row[x] = look[x & 7];
    }

    void clipped_span(Canvas& c, int y, int x1, int x2) const {
        if (y < 0 || y >= c.h) return;
        x1 = std::max(x1, 0);
        x2 = std::min(x2, c.w - 1);
        if (x1 <= x2) span(c, y, x1, x2);
    }
};

// Scanline fill of a closed polygon (even-odd rule, pixel centres).
void fill_polygon(Canvas& c, const std::vector<Point>& v, const Filler& f);

// Rounds to the nearest whole number, halves away from zero: the result of
// std::lround, without a call into the maths library for every vertex of
// the text. From a magnitude of 0.5 up, adding a half is exact or rounds
// within the same whole number (the sum never crosses a whole number it
// does not reach), so truncating it decides the halves as std::lround does;
// below 0.5, where the sum could round up to 1, the answer is 0.
inline int round_to_int(double v) {
    const double magnitude = std::fabs(v);
    if (!(magnitude < 1e9)) return static_cast<int>(std::lround(v));
    if (magnitude < 0.5) return 0;
    return static_cast<int>(v + std::copysign(0.5, v));
}

// round_to_int(v), setting `near` when v lies within `margin` (at least a
// millionth of a millionth of a pixel, at most a half) of a half, where an
// approximation of v might round the other way than the exact value. Away
// from the halves, v is lifted by a whole number so that truncating rounds
// it: below ROUNDING_LIFT / 2 the sum is exact to far less than the margin,
// and its part above the whole number is exact. Near a half, round_to_int
// decides.
constexpr double ROUNDING_LIFT = 1 << 22;
inline int round_noting(double v, double margin, bool& near) {
    if (std::fabs(v) < ROUNDING_LIFT / 2) {
        const double lifted = v + (ROUNDING_LIFT + 0.5);
        const int whole = static_cast<int>(lifted);
        if (std::fabs(lifted - whole - 0.5) <= 0.5 - margin) return whole - static_cast<int>(ROUNDING_LIFT);
    }
    near = true;
    return round_to_int(v);
}

} // namespace gfx::detail
