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
#include <vector>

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
        return {STROKE_UNIT_X * s.mult_x / s.div_x * s.shrink, STROKE_UNIT_Y * s.mult_y / s.div_y * s.shrink};
    const int* m = fixed_size_scale[s.charsize - 1];
    return {STROKE_UNIT_X * m[0] / m[1] * s.shrink, STROKE_UNIT_Y * m[0] / m[1] * s.shrink};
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

namespace {

// Fitting texts into their places: off (the program's own words are drawn
// as they are), or on for words in another language.
bool fitting = false;

// The panels drawn since the screen was last cleared, the latest last.
struct Box { int left, top, right, bottom; };
std::vector<Box> text_boxes;

void draw_text_as_set(Context& g, int x, int y, const char* text) {
    detail::Canvas c = detail::screen_canvas();
    if (!c.px) return;
    uint8_t v = detail::ink(g.settings.colour);
    if (g.settings.font == DEFAULT_FONT)
        detail::draw_bitmap_text(g.settings, c, x, y, text, v);
    else
        detail::draw_stroke_text(g, c, x, y, text, v);
    detail::changed();
}

// The place a text at (x, y) must keep to: the latest panel around the
// point, or the screen.
Box box_at(int x, int y) {
    for (auto b = text_boxes.rbegin(); b != text_boxes.rend(); ++b)
        if (x >= b->left && x <= b->right && y >= b->top && y <= b->bottom) return *b;
    const pc::detail::Screen& m = pc::detail::screen();
    return Box{0, 0, m.width - 1, m.height - 1};
}

// The rectangle a text covers when drawn at (x, y) with the settings.
Box text_extent(const detail::Settings& s, int x, int y, const char* text) {
    double along = 0, across = 0;
    const double run = detail::text_run(s, text);
    detail::place_text(s, x, y, run, along, across);
    const double cell = detail::text_cell(s);
    if (s.direction == HORIZ_DIR)
        return Box{static_cast<int>(std::floor(along)), static_cast<int>(std::floor(across)),
                   static_cast<int>(std::ceil(along + run)) - 1, static_cast<int>(std::ceil(across + cell)) - 1};
    return Box{static_cast<int>(std::floor(across)), static_cast<int>(std::floor(along - run)),
               static_cast<int>(std::ceil(across + cell)) - 1, static_cast<int>(std::ceil(along)) - 1};
}

void trace_fitted(const Box& drawn, const Box& box) {
    if (!pc::detail::screen().graphics || !pc::detail::tracing()) return;
    pc::detail::trace("text-box " + std::to_string(drawn.left) + " " + std::to_string(drawn.top) + " " +
                      std::to_string(drawn.right) + " " + std::to_string(drawn.bottom) + " in " +
                      std::to_string(box.left) + " " + std::to_string(box.top) + " " + std::to_string(box.right) +
                      " " + std::to_string(box.bottom));
}

// The lines a text breaks into so that each is at most `width` wide with
// the settings (at the spaces; a word longer than the width stands alone).
std::vector<std::string> break_lines(const detail::Settings& s, const std::string& text, double width) {
    std::vector<std::string> lines;
    std::string line;
    size_t at = 0;
    while (at <= text.size()) {
        size_t end = text.find(' ', at);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(at, end - at);
        const std::string longer = line.empty() ? word : line + " " + word;
        if (!line.empty() && detail::text_run(s, longer.c_str()) > width) {
            lines.push_back(line);
            line = word;
        } else {
            line = longer;
        }
        at = end + 1;
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

// Draws a text that must fit its box: as it is when it does; otherwise the
// stroked letters a little smaller (down to three quarters), and where that
// is not enough, the text broken into lines at its spaces, each line as
// small as it must be, the lines standing where the one line would have.
void draw_fitted(Context& g, int x, int y, const char* text) {
    detail::Settings& s = g.settings;
    const Box box = box_at(x, y);
    const double run = detail::text_run(s, text);
    const bool across_page = s.direction == HORIZ_DIR;
    // The room along the line and across it, from the text's point to the
    // box's edges as the justification places the text.
    const auto room_from = [](int at, int low, int high, int justify_low, int justify_high, int justify) {
        int room = high - low;
        if (at >= low && at <= high) {
            if (justify == justify_low)
                room = high - at;
            else if (justify == justify_high)
                room = at - low;
            else
                room = 2 * std::min(at - low, high - at);
        }
        return static_cast<double>(std::max(room - 1, 1));
    };
    const double limit = across_page ? room_from(x, box.left, box.right, LEFT_TEXT, RIGHT_TEXT, s.horiz)
                                     : room_from(y, box.top, box.bottom, -1, -1, 0);   // upright: as if centred
    const double height = across_page ? room_from(y, box.top, box.bottom, TOP_TEXT, BOTTOM_TEXT, s.vert)
                                      : room_from(x, box.left, box.right, LEFT_TEXT, RIGHT_TEXT, s.horiz);
    const double cell_now = detail::text_cell(s);
    if (run <= limit && cell_now <= height) {
        trace_fitted(text_extent(s, x, y, text), box);
        draw_text_as_set(g, x, y, text);
        return;
    }
    const double saved = s.shrink;
    const bool stroked = s.font != DEFAULT_FONT;
    if (stroked && run * 0.75 <= limit && cell_now * 0.75 <= height) {
        s.shrink = saved * std::min(limit / run, height / cell_now);
        trace_fitted(text_extent(s, x, y, text), box);
        draw_text_as_set(g, x, y, text);
        s.shrink = saved;
        return;
    }
    // Broken into lines: at three quarters of the size for stroked letters.
    if (stroked) s.shrink = saved * 0.75;
    const std::vector<std::string> lines = break_lines(s, text, limit);
    const double cell = detail::text_cell(s);
    const double first = -(static_cast<double>(lines.size()) - 1) / 2 * cell;
    for (size_t i = 0; i < lines.size(); ++i) {
        const double line_shrink = s.shrink;
        const double line_run = detail::text_run(s, lines[i].c_str());
        if (stroked && line_run > limit) s.shrink = line_shrink * limit / line_run;
        const int offset = static_cast<int>(std::lround(first + static_cast<double>(i) * cell));
        const int lx = across_page ? x : x + offset;
        const int ly = across_page ? y + offset : y;
        trace_fitted(text_extent(s, lx, ly, lines[i].c_str()), box);
        draw_text_as_set(g, lx, ly, lines[i].c_str());
        s.shrink = line_shrink;
    }
    s.shrink = saved;
}

} // namespace

void settextfitting(bool on) { fitting = on; }

void addtextbox(int left, int top, int right, int bottom) {
    if (!fitting) return;
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    text_boxes.push_back(Box{left, top, right, bottom});
    if (text_boxes.size() > 64) text_boxes.erase(text_boxes.begin());
}

void cleartextboxes() { text_boxes.clear(); }

void outtextxy(int x, int y, const char* text) {
    if (!text) return;
    Context& g = context();
    if (pc::detail::screen().graphics && pc::detail::tracing())
        pc::detail::trace("text " + std::to_string(x) + " " + std::to_string(y) + " " +
                          std::to_string(g.settings.colour) + " " + pc::detail::quote(text));
    if (fitting)
        draw_fitted(g, x, y, text);
    else
        draw_text_as_set(g, x, y, text);
}

} // namespace gfx
