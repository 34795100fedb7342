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

bool box_holds(const Box& box, const Box& drawn) {
    return drawn.left >= box.left && drawn.top >= box.top && drawn.right <= box.right && drawn.bottom <= box.bottom;
}

// A line of a fitted text: where it stands and how small.
struct PlacedLine {
    std::string text;
    int x = 0, y = 0;
    double shrink = 1.0;
    Box extent{};
};

// The text broken into lines no wider than `width` at the settings' size,
// stood where the one line would: ending at its point when it stood on it,
// starting there when it hung from it, else around it.
std::vector<PlacedLine> lay_out_lines(detail::Settings& s, int x, int y, const char* text, double width) {
    const bool across_page = s.direction == HORIZ_DIR;
    const std::vector<std::string> lines = break_lines(s, text, width);
    const double count = static_cast<double>(lines.size());
    const double cell = detail::text_cell(s);
    const int towards_start = across_page ? s.vert : s.horiz;
    const double first = towards_start == (across_page ? static_cast<int>(BOTTOM_TEXT) : static_cast<int>(RIGHT_TEXT))
                             ? -(count - 1) * cell
                         : towards_start == (across_page ? static_cast<int>(TOP_TEXT) : static_cast<int>(LEFT_TEXT))
                             ? 0.0
                             : -(count - 1) / 2 * cell;
    std::vector<PlacedLine> placed;
    const double shrink = s.shrink;
    for (size_t i = 0; i < lines.size(); ++i) {
        PlacedLine line;
        line.text = lines[i];
        line.shrink = shrink;
        const double run = detail::text_run(s, line.text.c_str());
        if (s.font != DEFAULT_FONT && run > width) line.shrink = shrink * width / run;
        const int offset = static_cast<int>(std::lround(first + static_cast<double>(i) * cell));
        line.x = across_page ? x : x + offset;
        line.y = across_page ? y + offset : y;
        s.shrink = line.shrink;
        line.extent = text_extent(s, line.x, line.y, line.text.c_str());
        s.shrink = shrink;
        placed.push_back(line);
    }
    return placed;
}

// Draws a text that must fit its box: as it is when it does; otherwise the
// stroked letters a little smaller (down to three quarters), and where that
// is not enough, the text broken into lines at its spaces, as small as the
// lines must be to stand in the box. A text the program put outside its box
// (an animation's frame coming in from beyond the edge) is drawn as it is.
void draw_fitted(Context& g, int x, int y, const char* text) {
    detail::Settings& s = g.settings;
    const Box box = box_at(x, y);
    const Box as_set = text_extent(s, x, y, text);
    const bool placed_inside = x >= box.left && x <= box.right && y >= box.top && y <= box.bottom;
    if (!placed_inside || box_holds(box, as_set)) {
        trace_fitted(as_set, box);
        draw_text_as_set(g, x, y, text);
        return;
    }
    const double saved = s.shrink;
    const bool stroked = s.font != DEFAULT_FONT;
    if (stroked) {
        for (double f = 0.97; f >= 0.75; f -= 0.03) {
            s.shrink = saved * f;
            const Box smaller = text_extent(s, x, y, text);
            if (box_holds(box, smaller)) {
                trace_fitted(smaller, box);
                draw_text_as_set(g, x, y, text);
                s.shrink = saved;
                return;
            }
        }
    }
    // Broken into lines, each line no wider than the room the justification
    // leaves it; the lines smaller until they all stand in the box.
    const bool across_page = s.direction == HORIZ_DIR;
    const int at = across_page ? x : y;
    const int low = across_page ? box.left : box.top, high = across_page ? box.right : box.bottom;
    const int justify = across_page ? s.horiz : CENTER_TEXT;
    const double width = std::max(1, (justify == LEFT_TEXT    ? high - at
                                      : justify == RIGHT_TEXT ? at - low
                                                              : 2 * std::min(at - low, high - at)) - 1);
    std::vector<PlacedLine> lines;
    for (double f = stroked ? 0.75 : 1.0; f >= 0.3; f -= 0.05) {
        s.shrink = saved * f;
        lines = lay_out_lines(s, x, y, text, width);
        bool all_in = true;
        for (const PlacedLine& line : lines) all_in = all_in && box_holds(box, line.extent);
        if (all_in || !stroked) break;
    }
    for (const PlacedLine& line : lines) {
        s.shrink = line.shrink;
        trace_fitted(line.extent, box);
        draw_text_as_set(g, line.x, line.y, line.text.c_str());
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
