// SPDX-License-Identifier: GPL-3.0-or-later
// Inside the graphics library only: its drawing context, the one place that
// holds what the routines of graphics.h remember between calls. That is the
// settings a program sets (colours, styles, the current point) and the work
// the library keeps to save redoing it (outlines of circles, strokes of
// texts, the rounding table of an arc). With both in one place, starting the
// graphics puts all of it back at once and closing them forgets the work
// kept, so nothing drawn before can reach into what is drawn next, and a
// test starts from the same library whatever ran before it.
#pragma once

#include "platform/graphics.h"
#include "platform/graphics/raster.h"
#include "platform/graphics_fonts.h"

#include <cstdint>
#include <string>
#include <vector>

namespace gfx::detail {

// What a program sets while drawing; initgraph and setgraphmode put it back.
// The colours here are those of a 16-colour screen; starting the graphics
// sets them to the brightest colour the screen has.
struct Settings {
    int colour = 15;
    int fill_pattern = SOLID_FILL;
    int fill_colour = 15;
    int line_style = SOLID_LINE;
    unsigned user_pattern = 0xFFFF;
    int thickness = NORM_WIDTH;
    int font = DEFAULT_FONT;
    int direction = HORIZ_DIR;
    int charsize = 1;
    int horiz = LEFT_TEXT;
    int vert = TOP_TEXT;
    int mult_x = 1, div_x = 1, mult_y = 1, div_y = 1;
    double shrink = 1.0;   // a fitted text's stroked letters, smaller by this
    int cp_x = 0, cp_y = 0;
    ArcCoords arc{};
};

// The outline of a whole ellipse, as offsets from its centre: the screens
// draw the same circles again and again (a clock face at every question), so
// only the first of them is worked out.
struct Outline {
    int r = -1;  // -1: nothing kept
    double ry = 0;
    std::vector<Point> points;
    bool steps_adjacent = true;  // every point a neighbour of the one before
    // Whether a thick pen widens each point up and down, as the pen does on
    // an arc: by the step onto it, or for the first by the step off it.
    // Worked out when a thick pen first draws the outline.
    std::vector<uint8_t> flat;

    const std::vector<uint8_t>& flat_points() {
        if (flat.size() != points.size()) {
            flat.assign(points.size(), 1);
            for (size_t i = 1; i < points.size(); ++i) flat[i] = flat_step(points[i - 1], points[i]);
            if (points.size() > 1) flat[0] = flat[1];
        }
        return flat;
    }
};

// Everything that places a stroked text's points relative to where it is
// drawn.
struct TextStyle {
    int font, direction, horiz, vert, charsize, mult_x, div_x, mult_y, div_y;
    bool operator==(const TextStyle&) const = default;
};

inline TextStyle text_style(const Settings& s) {
    return {s.font, s.direction, s.horiz, s.vert, s.charsize, s.mult_x, s.div_x, s.mult_y, s.div_y};
}

// The strokes of a text as rounded points relative to the point it was
// drawn at: heavy text draws each string seven times a pixel or two apart,
// and the screens draw the same words again. A text, its font, size,
// direction and justification give the same unrounded points relative to
// any whole-pixel starting point, up to far less than a millionth of a
// pixel; so a rounded point moves with the starting point, unless its
// unrounded point lies that near a half. Such a coordinate is kept
// unrounded, as its distance from where the text starts (along its line, or
// across it), and rounded afresh at each drawing.
struct TextStrokes {
    std::string text;
    TextStyle style{-1, 0, 0, 0, 0, 0, 0, 0, 0};  // a font of -1: nothing kept
    double run = 0;                               // the text's width along its line
    struct Vertex {
        int x, y;
        bool joined;  // a line comes to it from the vertex before
    };
    std::vector<Vertex> vertices;
    struct Unsettled {
        uint32_t vertex;
        bool y;            // which of its coordinates
        bool from_across;  // measured from the cell's top edge, else along the line
        double distance;
    };
    std::vector<Unsettled> unsettled;  // in the order of the vertices

    bool is_for(const char* t, const TextStyle& st) const { return style == st && text == t; }
};

// A point of an arc as its offset from the centre, rounded while the arc is
// traced; `clear` when neither coordinate lay too near a half to trust.
struct ArcOffset {
    int x, y;
    bool clear;
};

constexpr int OUTLINES_KEPT = 8;
constexpr int TEXTS_KEPT = 8;
constexpr int TEXTS_SEEN = 8;

struct Context {
    // The adapter, the mode, the last error and the settings outlive
    // closegraph, to be read as a program left them, until graphics start
    // again.
    bool initialised = false;
    int driver = 0;
    int mode = 0;
    int result = grOk;
    Settings settings;

    // The work kept, emptied whenever a graphics mode starts or the graphics
    // close.
    Outline outlines[OUTLINES_KEPT];  // the last few sizes of circle drawn
    int next_outline = 0;
    TextStrokes texts[TEXTS_KEPT];  // the last few texts drawn a second time
    int next_text = 0;
    uint64_t texts_seen[TEXTS_SEEN] = {};  // texts drawn once lately, by text_key
    int next_seen = 0;
    std::vector<ArcOffset> arc_offsets;  // the rounding table of the arc last traced, its room reused
};

// The library's one context.
Context& context();
inline Settings& settings() { return context().settings; }

// Empties the work kept, giving its memory back.
void forget_kept(Context& g);

// How much work is kept (an entry counts while it holds anything, and the
// rounding table by its room), for the tests that check that starting and
// closing the graphics forget it.
struct KeptCount {
    int outlines, texts, texts_seen;
    size_t arc_offsets;
};
KeptCount kept_count(const Context& g);

// --- The screen, as the current settings draw on it (state.cpp) -------------

bool two_colour();
int max_colour();
// The value stored for a colour number.
uint8_t ink(int colour);
// Lets the backends know the picture changed.
void changed();
Canvas screen_canvas();
Pen pen_of(const Settings& s);
Filler filler_of(const Settings& s);

// --- Text placement, shared by both fonts (text.cpp) --------------------------

// Stroked font scale: pixels per font unit at magnification 1 (fixed size 4).
// Capitals are 21 units tall (about 17 pixels). In font units, y downwards:
// the cell runs from its top (the tallest strokes, 4 units above the
// capitals) to the baseline, 25 units, which is the text's height. Top
// justification puts the cell's top on the point, centring the middle of the
// cell, a third of the way down the capitals, and bottom justification the
// lowest descender, so that text set on a line never reaches below it.
constexpr double STROKE_UNIT_X = 0.8;
constexpr double STROKE_UNIT_Y = 0.83;
constexpr int STROKE_BASELINE = 9;
constexpr int STROKE_CELL_TOP = -16;
constexpr int STROKE_CELL = STROKE_BASELINE - STROKE_CELL_TOP;
constexpr int STROKE_DESCENDER = 16;

inline const pc::detail::StrokeGlyph* stroke_glyph(unsigned char c) {
    if (c < pc::detail::STROKE_FIRST || c > pc::detail::STROKE_LAST) return nullptr;
    return &pc::detail::triplex_glyphs[c - pc::detail::STROKE_FIRST];
}

struct StrokeScale { double x, y; };
StrokeScale stroke_scale(const Settings& s);
int bitmap_size(const Settings& s);
// Width along the line of text, in pixels.
double text_run(const Settings& s, const char* text);
// Where the text starts along its line and where its cell's top edge lies,
// from the point given and the justification.
void place_text(const Settings& s, int x, int y, double run, double& along, double& across);

// --- The two fonts (bitmap_text.cpp, stroked_text.cpp) -------------------------

void draw_bitmap_text(const Settings& s, Canvas& c, int x, int y, const char* text, uint8_t v);
void draw_stroke_text(Context& g, Canvas& c, int x, int y, const char* text, uint8_t v);

} // namespace gfx::detail
