// SPDX-License-Identifier: GPL-3.0-or-later
// Lines, rectangles, bars and pixels in the current colours and styles, and
// the current point.
#include "platform/graphics.h"

#include "platform/graphics/context.h"

#include <algorithm>

namespace gfx {

using detail::Canvas;
using detail::Pen;
using detail::settings;

namespace {

// Each call makes a fresh pen from the current settings, so every line starts its pattern at bit
// 15. Before graphics start the canvas has no pixels, and nothing is drawn or marked changed.
void draw_line(int x1, int y1, int x2, int y2) {
    Canvas c = detail::screen_canvas();
    if (!c.px) return;
    Pen pen = detail::pen_of(settings());
    pen.line(c, x1, y1, x2, y2);
    detail::changed();
}

} // namespace

void moveto(int x, int y) {
    settings().cp_x = x;
    settings().cp_y = y;
}

int getx() { return settings().cp_x; }
int gety() { return settings().cp_y; }

void lineto(int x, int y) {
    // The segment starts at the current point, and (x, y) then becomes the current point, so
    // successive calls chain into a connected path.
    draw_line(settings().cp_x, settings().cp_y, x, y);
    moveto(x, y);
}

// From a current point of (10, 5), linerel(3, -2) draws to (13, 3) and leaves the current point
// there.
void linerel(int dx, int dy) { lineto(settings().cp_x + dx, settings().cp_y + dy); }

void line(int x1, int y1, int x2, int y2) { draw_line(x1, y1, x2, y2); }

void rectangle(int left, int top, int right, int bottom) {
    Canvas c = detail::screen_canvas();
    if (!c.px) return;
    const detail::Settings& s = settings();
    // Thick horizontal sides reach one pixel further so the corners are full.
    int grow = s.thickness == THICK_WIDTH ? 1 : 0;
    // The horizontal sides run from the lesser to the greater x whatever order the corners came
    // in, so grow always widens them outward.
    int l = std::min(left, right), r = std::max(left, right);
    // Each side starts the line pattern afresh.
    { Pen p = detail::pen_of(s); p.line(c, l - grow, top, r + grow, top); }
    { Pen p = detail::pen_of(s); p.line(c, right, top, right, bottom); }
    { Pen p = detail::pen_of(s); p.line(c, r + grow, bottom, l - grow, bottom); }
    { Pen p = detail::pen_of(s); p.line(c, left, bottom, left, top); }
    detail::changed();
}

void bar(int left, int top, int right, int bottom) {
    Canvas c = detail::screen_canvas();
    if (!c.px) return;
    // After sorting, clipping can leave left above right when the bar lies wholly off one side,
    // which the loop tests for.
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    left = std::max(left, 0);
    right = std::min(right, c.w - 1);
    top = std::max(top, 0);
    bottom = std::min(bottom, c.h - 1);
    const detail::Filler f = detail::filler_of(settings());
    for (int y = top; y <= bottom && left <= right; ++y) f.span(c, y, left, right);
    detail::changed();
}

void bar3d(int left, int top, int right, int bottom, int depth, int topflag) {
    bar(left, top, right, bottom);
    rectangle(left, top, right, bottom);
    if (depth <= 0) return;
    // Integer division: a depth of 10 gives a rise of 7, so the back edges sit 10 right of and 7
    // above the front ones.
    int rise = depth * 3 / 4;
    if (topflag) {
        line(left, top, left + depth, top - rise);
        line(left + depth, top - rise, right + depth, top - rise);
    }
    line(right + depth, top - rise, right + depth, bottom - rise);
    line(right, bottom, right + depth, bottom - rise);
    if (topflag) line(right, top, right + depth, top - rise);
}

void putpixel(int x, int y, int color) {
    Canvas c = detail::screen_canvas();
    if (!c.px) return;
    c.plot(x, y, detail::ink(color));
    detail::changed();
}

unsigned getpixel(int x, int y) {
    const Canvas c = detail::screen_canvas();
    // Off the screen, or before graphics start (the canvas then has no size, so nothing is
    // inside), the answer is colour 0.
    if (!c.inside(x, y)) return 0;
    return c.px[static_cast<size_t>(y) * c.w + x];
}

} // namespace gfx
