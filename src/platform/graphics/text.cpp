// SPDX-License-Identifier: GPL-3.0-or-later
// Text: its settings, its size and its placement, the same for both fonts;
// each font draws its own (bitmap_text.cpp, stroked_text.cpp).
#include "platform/graphics.h"

#include "platform/device.h"
#include "platform/graphics/context.h"
#include "platform/trace.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace gfx {

namespace detail {

namespace {

// Magnification of the fixed sizes 1 to 10, as numerator and denominator.
constexpr int fixed_size_scale[10][2] = {
    {3, 5}, {2, 3}, {3, 4}, {1, 1}, {4, 3}, {5, 3}, {2, 1}, {5, 2}, {3, 1}, {4, 1},
};

int stroke_units(const char* text) {
    int units = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
        if (const auto* g = stroke_glyph(*p)) units += g->right - g->left;
    return units;
}

// Height across the line of text, in pixels.
double text_cell(const Settings& s) {
    if (s.font == DEFAULT_FONT) return 8.0 * bitmap_size(s);
    return STROKE_CELL * stroke_scale(s).y;
}

// How far below the cell's top the centring line and the bottom line lie.
struct CellLines { double centre, bottom; };

CellLines cell_lines(const Settings& s) {
    if (s.font == DEFAULT_FONT) return {text_cell(s) / 2, text_cell(s)};
    double sy = stroke_scale(s).y;
    return {STROKE_CELL * sy / 2, (STROKE_DESCENDER - STROKE_CELL_TOP) * sy};
}

} // namespace

StrokeScale stroke_scale(const Settings& s) {
    if (s.charsize == 0)
        return {STROKE_UNIT_X * s.mult_x / s.div_x, STROKE_UNIT_Y * s.mult_y / s.div_y};
    const int* m = fixed_size_scale[s.charsize - 1];
    return {STROKE_UNIT_X * m[0] / m[1], STROKE_UNIT_Y * m[0] / m[1]};
}

int bitmap_size(const Settings& s) { return std::max(s.charsize, 1); }

double text_run(const Settings& s, const char* text) {
    if (s.font == DEFAULT_FONT) return 8.0 * bitmap_size(s) * static_cast<double>(std::strlen(text));
    return stroke_units(text) * stroke_scale(s).x;
}

// For vertical text the line runs upwards and the cell's top is on the left.
void place_text(const Settings& s, int x, int y, double run, double& along, double& across) {
    CellLines cell = cell_lines(s);
    if (s.direction == HORIZ_DIR) {
        along = s.horiz == CENTER_TEXT ? x - run / 2 : s.horiz == RIGHT_TEXT ? x - run : x;
        across = s.vert == CENTER_TEXT ? y - cell.centre : s.vert == BOTTOM_TEXT ? y - cell.bottom : y;
    } else {
        along = s.vert == CENTER_TEXT ? y + run / 2 : s.vert == TOP_TEXT ? y + run : y;
        across = s.horiz == CENTER_TEXT ? x - cell.centre : s.horiz == RIGHT_TEXT ? x - cell.bottom : x;
    }
}

} // namespace detail

using detail::Context;
using detail::context;
using detail::settings;

void settextstyle(int font, int direction, int charsize) {
    Context& g = context();
    if (font != DEFAULT_FONT && font != TRIPLEX_FONT) {
        g.result = grInvalidFontNum;
        return;
    }
    detail::Settings& s = g.settings;
    s.font = font;
    s.direction = direction == VERT_DIR ? VERT_DIR : HORIZ_DIR;
    if (charsize < 0) charsize = 1;
    if (charsize > 10) charsize = 10;
    // Size 0 (the user's magnification) is for the stroked font only.
    if (font == DEFAULT_FONT && charsize == 0) charsize = 1;
    s.charsize = charsize;
}

void setusercharsize(int multx, int divx, int multy, int divy) {
    if (multx <= 0 || divx <= 0 || multy <= 0 || divy <= 0) {
        context().result = grError;
        return;
    }
    detail::Settings& s = settings();
    s.mult_x = multx;
    s.div_x = divx;
    s.mult_y = multy;
    s.div_y = divy;
}

void settextjustify(int horiz, int vert) {
    if (horiz < LEFT_TEXT || horiz > RIGHT_TEXT || vert < BOTTOM_TEXT || vert > TOP_TEXT) {
        context().result = grError;
        return;
    }
    settings().horiz = horiz;
    settings().vert = vert;
}

void gettextsettings(TextSettings* out) {
    if (!out) return;
    const detail::Settings& s = settings();
    *out = {s.font, s.direction, s.charsize, s.horiz, s.vert};
}

int textwidth(const char* text) {
    return text ? static_cast<int>(std::lround(detail::text_run(settings(), text))) : 0;
}

int textheight(const char*) { return static_cast<int>(std::lround(detail::text_cell(settings()))); }

void outtextxy(int x, int y, const char* text) {
    if (!text) return;
    Context& g = context();
    if (pc::detail::screen().graphics && pc::detail::tracing())
        pc::detail::trace("text " + std::to_string(x) + " " + std::to_string(y) + " " +
                          std::to_string(g.settings.colour) + " " + pc::detail::quote(text));
    detail::Canvas c = detail::screen_canvas();
    if (!c.px) return;
    uint8_t v = detail::ink(g.settings.colour);
    if (g.settings.font == DEFAULT_FONT)
        detail::draw_bitmap_text(g.settings, c, x, y, text, v);
    else
        detail::draw_stroke_text(g, c, x, y, text, v);
    detail::changed();
}

} // namespace gfx
