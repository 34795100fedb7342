// The graphics library in software: every routine of graphics.h drawing into
// the indexed framebuffer of the emulated screen.
#include "platform/graphics.h"

#include "platform/device.h"
#include "platform/graphics_fonts.h"
#include "platform/trace.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace gfx {

namespace {

using pc::detail::Screen;
using pc::detail::screen;

constexpr double PI = 3.14159265358979323846;

// Highest graphics mode of each driver, indexed by driver number.
constexpr int highest_mode[] = {0, 4, 5, 1, 1, 3, 1, 0, 5, 2, 0};
constexpr int DRIVER_COUNT = 10;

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

// Magnification of the fixed sizes 1 to 10, as numerator and denominator.
constexpr int fixed_size_scale[10][2] = {
    {3, 5}, {2, 3}, {3, 4}, {1, 1}, {4, 3}, {5, 3}, {2, 1}, {5, 2}, {3, 1}, {4, 1},
};

// Line patterns: bit 15 is the first pixel of a line.
constexpr uint16_t line_patterns[] = {
    0xFFFF,  // SOLID_LINE
    0xCCCC,  // DOTTED_LINE: two on, two off
    0xFC78,  // CENTER_LINE: long and short dashes
    0xF8F8,  // DASHED_LINE: five on, three off
};
constexpr int USERBIT_LINE = 4;

// Fill patterns 0 to 11: eight rows from the top, bit 7 is the left column.
// The pattern is tied to the screen, so neighbouring fills line up.
constexpr uint8_t fill_patterns[12][8] = {
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},  // empty: background
    {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},  // solid
    {0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00},  // horizontal lines
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // light slashes
    {0x07, 0x0E, 0x1C, 0x38, 0x70, 0xE0, 0xC1, 0x83},  // thick slashes
    {0xE0, 0x70, 0x38, 0x1C, 0x0E, 0x07, 0x83, 0xC1},  // thick backslashes
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // light backslashes
    {0xFF, 0x88, 0x88, 0x88, 0xFF, 0x88, 0x88, 0x88},  // light hatch
    {0xC3, 0xE7, 0x7E, 0x3C, 0x3C, 0x7E, 0xE7, 0xC3},  // heavy cross hatch
    {0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33},  // interleaving lines
    {0x80, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00},  // wide dots
    {0xAA, 0x00, 0x55, 0x00, 0xAA, 0x00, 0x55, 0x00},  // close dots
};

struct State {
    bool initialised = false;
    int driver = 0;
    int mode = 0;
    int result = grOk;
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
    int cp_x = 0, cp_y = 0;
    ArcCoords arc{};
};

State& state() {
    static State s;
    return s;
}

bool two_colour() { return pc::detail::adapter_is_two_colour(screen().adapter); }
int max_colour() { return two_colour() ? 1 : 15; }

// The value stored for a colour number: its low four bits on 16-colour
// screens; on two-colour screens every non-zero number is the foreground.
uint8_t ink(int colour) {
    if (two_colour()) return colour != 0 ? 1 : 0;
    return static_cast<uint8_t>(colour & 15);
}

void reset_settings() {
    State& g = state();
    g.colour = max_colour();
    g.fill_pattern = SOLID_FILL;
    g.fill_colour = max_colour();
    g.line_style = SOLID_LINE;
    g.user_pattern = 0xFFFF;
    g.thickness = NORM_WIDTH;
    g.font = DEFAULT_FONT;
    g.direction = HORIZ_DIR;
    g.charsize = 1;
    g.horiz = LEFT_TEXT;
    g.vert = TOP_TEXT;
    g.mult_x = g.div_x = g.mult_y = g.div_y = 1;
    g.cp_x = g.cp_y = 0;
    g.arc = ArcCoords{};
}

void changed() { ++screen().version; }

// --- Pixels ------------------------------------------------------------------

struct Canvas {
    uint8_t* px = nullptr;
    int w = 0, h = 0;

    Canvas() {
        Screen& s = screen();
        if (s.width > 0 && s.height > 0 &&
            s.pixels.size() == static_cast<size_t>(s.width) * s.height) {
            px = s.pixels.data();
            w = s.width;
            h = s.height;
        }
    }
    bool inside(int x, int y) const {
        return static_cast<unsigned>(x) < static_cast<unsigned>(w) &&
               static_cast<unsigned>(y) < static_cast<unsigned>(h);
    }
    void plot(int x, int y, uint8_t v) {
        if (inside(x, y)) px[static_cast<size_t>(y) * w + x] = v;
    }
};

void clear_pixels() {
    Screen& s = screen();
    s.pixels.assign(static_cast<size_t>(s.width) * s.height, 0);
}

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

// --- Lines ---------------------------------------------------------------------

// Draws lines in the current colour, line style and thickness. The pattern
// runs on along a chain of segments (the outline of an arc).
struct Pen {
    uint8_t value;
    uint16_t pattern;
    bool thick;
    int step = 0;

    Pen() {
        const State& g = state();
        value = ink(g.colour);
        pattern = g.line_style == USERBIT_LINE ? static_cast<uint16_t>(g.user_pattern)
                                               : line_patterns[g.line_style];
        thick = g.thickness == THICK_WIDTH;
    }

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
    void line(Canvas& c, int x1, int y1, int x2, int y2, bool skip_first = false) {
        int dx = std::abs(x2 - x1), sx = x1 < x2 ? 1 : -1;
        int dy = -std::abs(y2 - y1), sy = y1 < y2 ? 1 : -1;
        bool flat = dx >= -dy;
        int err = dx + dy;
        bool first = true;
        for (;;) {
            if (!(first && skip_first)) dot(c, x1, y1, flat);
            first = false;
            if (x1 == x2 && y1 == y2) break;
            int e2 = 2 * err;
            if (e2 >= dy) { err += dy; x1 += sx; }
            if (e2 <= dx) { err += dx; y1 += sy; }
        }
    }
};

// A plain one-pixel solid line (the strokes of the text). A line with both
// ends on the screen needs no test per pixel.
void thin_line(Canvas& c, int x1, int y1, int x2, int y2, uint8_t v) {
    int dx = std::abs(x2 - x1), sx = x1 < x2 ? 1 : -1;
    int dy = -std::abs(y2 - y1), sy = y1 < y2 ? 1 : -1;
    int err = dx + dy;
    if (c.inside(x1, y1) && c.inside(x2, y2)) {
        uint8_t* p = c.px + static_cast<ptrdiff_t>(y1) * c.w + x1;
        const ptrdiff_t step_y = sy * static_cast<ptrdiff_t>(c.w);
        // The same steps as the loop below. Along its longer axis a line
        // steps at every pixel, so only the other axis needs its test; a
        // straight line needs none.
        if (dx == 0) {
            for (int left = -dy; left >= 0; --left, p += step_y) *p = v;
        } else if (dy == 0) {
            std::memset(sx > 0 ? p : p - dx, v, static_cast<size_t>(dx) + 1);
        } else if (dx >= -dy) {
            for (int left = dx;; --left) {
                *p = v;
                if (left == 0) break;
                const int e2 = 2 * err;
                err += dy;
                p += sx;
                if (e2 <= dx) { err += dx; p += step_y; }
            }
        } else {
            for (int left = -dy;; --left) {
                *p = v;
                if (left == 0) break;
                const int e2 = 2 * err;
                if (e2 >= dy) { err += dy; p += sx; }
                err += dx;
                p += step_y;
            }
        }
        return;
    }
    for (;;) {
        c.plot(x1, y1, v);
        if (x1 == x2 && y1 == y2) break;
        int e2 = 2 * err;
        if (e2 >= dy) { err += dy; x1 += sx; }
        if (e2 <= dx) { err += dx; y1 += sy; }
    }
}

void draw_line(int x1, int y1, int x2, int y2) {
    Canvas c;
    if (!c.px) return;
    Pen pen;
    pen.line(c, x1, y1, x2, y2);
    changed();
}

// --- Fills ---------------------------------------------------------------------

struct Filler {
    uint8_t fg;
    const uint8_t* rows;
    bool solid;
    bool empty;

    Filler() {
        const State& g = state();
        fg = ink(g.fill_colour);
        rows = fill_patterns[g.fill_pattern];
        solid = g.fill_pattern == SOLID_FILL;
        empty = g.fill_pattern == EMPTY_FILL;
    }

    // Pixels x1..x2 of row y, already clipped.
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

struct Point {
    int x, y;
    bool operator==(const Point&) const = default;
};

// Scanline fill of a closed polygon (even-odd rule, pixel centres).
void fill_polygon(Canvas& c, const std::vector<Point>& v, const Filler& f) {
    if (v.size() < 3) return;
    int ymin = v[0].y, ymax = v[0].y;
    for (const Point& p : v) {
        ymin = std::min(ymin, p.y);
        ymax = std::max(ymax, p.y);
    }
    ymin = std::max(ymin, 0);
    ymax = std::min(ymax, c.h - 1);

    struct Edge { int y0, y1; double x0, slope; };
    std::vector<Edge> edges;
    edges.reserve(v.size());
    for (size_t i = 0; i < v.size(); ++i) {
        Point a = v[i], b = v[(i + 1) % v.size()];
        if (a.y == b.y) continue;
        if (a.y > b.y) std::swap(a, b);
        edges.push_back({a.y, b.y, static_cast<double>(a.x),
                         static_cast<double>(b.x - a.x) / (b.y - a.y)});
    }
    std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.y0 < b.y0; });

    std::vector<const Edge*> active;
    std::vector<double> xs;
    size_t next = 0;
    for (int y = ymin; y <= ymax; ++y) {
        while (next < edges.size() && edges[next].y0 <= y) active.push_back(&edges[next++]);
        active.erase(std::remove_if(active.begin(), active.end(),
                                    [y](const Edge* e) { return e->y1 <= y; }),
                     active.end());
        xs.clear();
        for (const Edge* e : active) xs.push_back(e->x0 + (y - e->y0) * e->slope);
        std::sort(xs.begin(), xs.end());
        for (size_t i = 0; i + 1 < xs.size(); i += 2) {
            int x1 = static_cast<int>(std::ceil(xs[i] - 1e-9));
            int x2 = static_cast<int>(std::floor(xs[i + 1] + 1e-9));
            f.clipped_span(c, y, x1, x2);
        }
    }
}

// --- Ellipses ------------------------------------------------------------------

// Circles are corrected for the pixel shape of the screen shown at 4:3: the
// vertical radius is the horizontal one times height / (width * 3/4).
double vertical_radius(int r) {
    const Screen& s = screen();
    if (s.width <= 0) return r;
    return r * (s.height * 4.0) / (s.width * 3.0);
}

Point ellipse_point(int cx, int cy, int r, double ry, double degrees) {
    double a = degrees * PI / 180.0;
    return {cx + static_cast<int>(std::lround(r * std::cos(a))),
            cy - static_cast<int>(std::lround(ry * std::sin(a)))};
}

struct Sweep { double start, extent; };

// An end angle below the start wraps through 360; angles of 360 and more
// mean the same direction as their remainder.
Sweep sweep_of(int stangle, int endangle) {
    long s = stangle, e = endangle;
    if (e < s) e += 360L * ((s - e + 359) / 360);
    long extent = std::min(e - s, 360L);
    long start = ((s % 360) + 360) % 360;
    return {static_cast<double>(start), static_cast<double>(extent)};
}

// Keeps the points of an arc as they come, less repeats and the corner
// pixels that would make a diagonal step look thick: a point goes when the
// one after it is a neighbour of the one before it. Only the newest point can
// still go, so a point is handed to the sink (settled) once a later one is
// kept; finish() settles the last.
template <class Sink>
struct Thinning {
    Sink sink;
    Point before{}, last{};
    int kept = 0;

    void add(Point p) {
        if (kept == 0) {
            last = p;
            kept = 1;
            return;
        }
        if (p == last) return;
        if (kept == 2 && std::abs(p.x - before.x) <= 1 && std::abs(p.y - before.y) <= 1) {
            last = p;
            return;
        }
        sink.settled(last);
        before = last;
        last = p;
        kept = 2;
    }
    void finish() {
        if (kept) sink.settled(last);
    }
};

// The pixels of an arc, from its start to its end, handed to sink.settled()
// in order: the rounded points of the ellipse about a pixel apart, thinned.
// The sink is worked on as a copy of its own, which the compiler can keep in
// registers while pixels are written, and handed back.
//
// The points' angles step evenly, so their cosines and sines follow by turning
// the last one by the step, started afresh from the maths library every
// RESTART points. Turning is off from the library's values by far less than
// `margin`; a coordinate that close to a half is taken from ellipse_point
// itself, so every point rounds exactly as ellipse_point rounds it.
template <class Sink>
Sink trace_arc(int cx, int cy, int r, double ry, Sweep sw, Sink sink) {
    double longest = std::max(static_cast<double>(r), ry);
    int n = static_cast<int>(std::ceil(sw.extent * PI / 180.0 * longest));
    n = std::max(n, sw.extent >= 360 ? 8 : 1);
    Thinning<Sink> thin{std::move(sink)};
    constexpr int RESTART = 64;
    const double margin = 1e-7 * (longest + 1.0);
    const double step = sw.extent * PI / 180.0 / n;
    const double turn_cos = std::cos(step), turn_sin = std::sin(step);

    // The rounded offsets of the points from the centre. A whole ellipse from
    // 0 degrees is symmetric about its horizontal axis: point n - i lies at
    // 360 degrees less the angle of point i, with the same cosine and the
    // opposite sine, so only the first half is worked out. A coordinate too
    // near a half is left to ellipse_point at each point's own angle.
    struct Offset { int x, y; bool clear; };
    static std::vector<Offset> offsets;
    const bool whole = sw.start == 0 && sw.extent == 360;
    const int worked = whole ? n / 2 : n;
    offsets.resize(static_cast<size_t>(worked) + 1);
    double cos_a = 0, sin_a = 0;
    for (int i = 0; i <= worked; ++i) {
        if (i % RESTART == 0) {
            const double a = (sw.start + sw.extent * i / n) * PI / 180.0;
            cos_a = std::cos(a);
            sin_a = std::sin(a);
        }
        Offset& o = offsets[static_cast<size_t>(i)];
        bool near = false;
        o.x = round_noting(r * cos_a, margin, near);
        o.y = round_noting(ry * sin_a, margin, near);
        o.clear = !near;
        const double next_cos = cos_a * turn_cos - sin_a * turn_sin;
        sin_a = sin_a * turn_cos + cos_a * turn_sin;
        cos_a = next_cos;
    }

    const Offset* worked_out = offsets.data();
    for (int i = 0; i <= worked; ++i) {
        const Offset o = worked_out[i];
        thin.add(o.clear ? Point{cx + o.x, cy - o.y} : ellipse_point(cx, cy, r, ry, sw.start + sw.extent * i / n));
    }
    for (int i = worked + 1; i <= n; ++i) {
        const Offset o = worked_out[n - i];
        thin.add(o.clear ? Point{cx + o.x, cy + o.y} : ellipse_point(cx, cy, r, ry, sw.start + sw.extent * i / n));
    }
    thin.finish();
    return std::move(thin.sink);
}

// Whether a thick pen widens the point it steps onto up and down (a flat
// step), or else sideways.
inline bool flat_step(Point a, Point b) { return std::abs(b.x - a.x) >= std::abs(b.y - a.y); }

// Collects the pixels of an arc (the rim of a pie slice).
struct PointList {
    std::vector<Point> pts;
    bool steps_adjacent = true;  // every point a neighbour of the one before

    void settled(Point p) {
        if (!pts.empty() && (std::abs(p.x - pts.back().x) > 1 || std::abs(p.y - pts.back().y) > 1))
            steps_adjacent = false;
        pts.push_back(p);
    }
};

std::vector<Point> arc_points(int cx, int cy, int r, double ry, Sweep sw) {
    return trace_arc(cx, cy, r, ry, sw, PointList{}).pts;
}

// Draws the pixels of an arc with the pen as they are settled: points a pixel
// apart need no line; the pen puts down the next point (and the first),
// widened across the step when thick, as a line would. A thin solid pen on an
// arc that stays on the screen simply sets the pixels (`px` is set for that).
struct Stroke {
    Canvas* c;
    Pen* pen;
    uint8_t* px = nullptr;
    int w = 0;
    uint8_t value = 0;
    bool thick = false;
    Point prev{};
    int count = 0;

    void plain_dot(Point p, ptrdiff_t across) {
        uint8_t* at = px + static_cast<ptrdiff_t>(p.y) * w + p.x;
        at[0] = value;
        if (across) at[-across] = at[across] = value;
    }

    void settled(Point b) {
        if (++count == 1) {
            prev = b;
            return;
        }
        const Point a = prev;
        prev = b;
        const int dx = std::abs(b.x - a.x), dy = std::abs(b.y - a.y);
        if (dx > 1 || dy > 1) {
            pen->line(*c, a.x, a.y, b.x, b.y, count > 2);
            return;
        }
        if (px) {
            // A thick pen widens the point across the step: a row wider
            // above and below a flat step, a column either side of a steep one.
            const ptrdiff_t across = !thick ? 0 : flat_step(a, b) ? w : 1;
            if (count == 2) plain_dot(a, across);
            plain_dot(b, across);
            return;
        }
        const bool flat = flat_step(a, b);
        if (count == 2) pen->dot(*c, a.x, a.y, flat);
        pen->dot(*c, b.x, b.y, flat);
    }
    void finish() {
        if (count == 1) pen->dot(*c, prev.x, prev.y, true);
    }
};

// Lets the stroke set pixels plainly when its pen is solid and the ellipse,
// widened by the pen, stays on the screen (every point lies within a pixel of
// the ellipse's bounding box); true when it does.
bool set_plainly(Stroke& stroke, int cx, int cy, int r, double ry) {
    const Canvas& c = *stroke.c;
    const Pen& pen = *stroke.pen;
    const int reach = pen.thick ? 2 : 1;
    const int reach_x = r + reach, reach_y = static_cast<int>(std::ceil(ry)) + reach;
    if (pen.pattern != 0xFFFF || cx - reach_x < 0 || cx + reach_x >= c.w || cy - reach_y < 0 ||
        cy + reach_y >= c.h)
        return false;
    stroke.px = c.px;
    stroke.w = c.w;
    stroke.value = pen.value;
    stroke.thick = pen.thick;
    return true;
}

void stroke_arc(Canvas& c, Pen& pen, int cx, int cy, int r, double ry, Sweep sw) {
    Stroke stroke{&c, &pen};
    set_plainly(stroke, cx, cy, r, ry);
    trace_arc(cx, cy, r, ry, sw, stroke).finish();
}

// The outline of a whole ellipse, as offsets from its centre, for the last
// few sizes drawn: the screens draw the same circles again and again (a clock
// face at every question), so only the first of them is worked out.
struct Outline {
    int r = -1;
    double ry = 0;
    PointList points;
    // Whether a thick pen widens each point up and down, as Stroke does: by
    // the step onto it, or for the first by the step off it. Worked out when
    // a thick pen first draws the outline.
    std::vector<uint8_t> flat;

    const std::vector<uint8_t>& flat_points() {
        const std::vector<Point>& pts = points.pts;
        if (flat.size() != pts.size()) {
            flat.assign(pts.size(), 1);
            for (size_t i = 1; i < pts.size(); ++i) flat[i] = flat_step(pts[i - 1], pts[i]);
            if (pts.size() > 1) flat[0] = flat[1];
        }
        return flat;
    }
};

Outline& whole_outline(int r, double ry) {
    constexpr int KEPT = 8;
    static Outline kept[KEPT];
    static int next = 0;
    for (Outline& o : kept)
        if (o.r == r && o.ry == ry) return o;
    Outline& o = kept[next];
    next = (next + 1) % KEPT;
    o.r = -1;
    // Worked out into the vector already there, whose room is kept.
    o.points.pts.clear();
    o.points.pts.reserve(static_cast<size_t>(std::ceil(2 * PI * std::max(static_cast<double>(r), ry))) + 2);
    o.points.steps_adjacent = true;
    o.points = trace_arc(0, 0, r, ry, Sweep{0, 360}, std::move(o.points));
    o.flat.clear();
    o.r = r;
    o.ry = ry;
    return o;
}

void stroke_points(Canvas& c, Pen& pen, const std::vector<Point>& pts) {
    Stroke stroke{&c, &pen};
    for (const Point& p : pts) stroke.settled(p);
    stroke.finish();
}

void remember_arc(int x, int y, int r, double ry, Sweep sw) {
    Point a = ellipse_point(x, y, r, ry, sw.start);
    Point b = ellipse_point(x, y, r, ry, sw.start + sw.extent);
    state().arc = ArcCoords{x, y, a.x, a.y, b.x, b.y};
}

// --- Text ----------------------------------------------------------------------

struct StrokeScale { double x, y; };

StrokeScale stroke_scale() {
    const State& g = state();
    if (g.charsize == 0)
        return {STROKE_UNIT_X * g.mult_x / g.div_x, STROKE_UNIT_Y * g.mult_y / g.div_y};
    const int* m = fixed_size_scale[g.charsize - 1];
    return {STROKE_UNIT_X * m[0] / m[1], STROKE_UNIT_Y * m[0] / m[1]};
}

const pc::detail::StrokeGlyph* stroke_glyph(unsigned char c) {
    if (c < pc::detail::STROKE_FIRST || c > pc::detail::STROKE_LAST) return nullptr;
    return &pc::detail::triplex_glyphs[c - pc::detail::STROKE_FIRST];
}

int stroke_units(const char* text) {
    int units = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
        if (const auto* g = stroke_glyph(*p)) units += g->right - g->left;
    return units;
}

int bitmap_size() { return std::max(state().charsize, 1); }

// Width along the line of text and height across it, in pixels.
double text_run(const char* text) {
    if (state().font == DEFAULT_FONT)
        return 8.0 * bitmap_size() * static_cast<double>(std::strlen(text));
    return stroke_units(text) * stroke_scale().x;
}

double text_cell() {
    if (state().font == DEFAULT_FONT) return 8.0 * bitmap_size();
    return STROKE_CELL * stroke_scale().y;
}

// How far below the cell's top the centring line and the bottom line lie.
struct CellLines { double centre, bottom; };

CellLines cell_lines() {
    if (state().font == DEFAULT_FONT) return {text_cell() / 2, text_cell()};
    double sy = stroke_scale().y;
    return {STROKE_CELL * sy / 2, (STROKE_DESCENDER - STROKE_CELL_TOP) * sy};
}

// Where the text starts along its line and where its cell's top edge lies,
// from the point given and the justification. For vertical text the line
// runs upwards and the cell's top is on the left.
void place_text(int x, int y, double run, double& along, double& across) {
    const State& g = state();
    CellLines cell = cell_lines();
    if (g.direction == HORIZ_DIR) {
        along = g.horiz == CENTER_TEXT ? x - run / 2 : g.horiz == RIGHT_TEXT ? x - run : x;
        across = g.vert == CENTER_TEXT ? y - cell.centre : g.vert == BOTTOM_TEXT ? y - cell.bottom : y;
    } else {
        along = g.vert == CENTER_TEXT ? y + run / 2 : g.vert == TOP_TEXT ? y + run : y;
        across = g.horiz == CENTER_TEXT ? x - cell.centre : g.horiz == RIGHT_TEXT ? x - cell.bottom : x;
    }
}

void draw_bitmap_text(Canvas& c, int x, int y, const char* text, uint8_t v) {
    const State& g = state();
    int n = bitmap_size();
    double along = 0, across = 0;
    place_text(x, y, text_run(text), along, across);
    int a0 = static_cast<int>(std::lround(along));
    int t0 = static_cast<int>(std::lround(across));
    int i = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p, ++i) {
        const uint8_t* glyph = pc::detail::font8_glyph(*p);
        for (int row = 0; row < 8; ++row) {
            for (int col = 0; col < 8; ++col) {
                if (!(glyph[row] & (0x80 >> col))) continue;
                int u = i * 8 * n + col * n;  // along the line
                int w = row * n;              // down from the cell's top
                for (int dy = 0; dy < n; ++dy)
                    for (int dx = 0; dx < n; ++dx) {
                        if (g.direction == HORIZ_DIR)
                            c.plot(a0 + u + dx, t0 + w + dy, v);
                        else
                            c.plot(t0 + w + dy, a0 - u - dx, v);
                    }
            }
        }
    }
}

// The strokes of a text as rounded points relative to the point it was
// drawn at, for the last few texts drawn: heavy text draws each string seven
// times a pixel or two apart, and the screens draw the same words again. A
// text, its font, size, direction and justification give the same unrounded
// points relative to any whole-pixel starting point, up to far less than a
// millionth of a pixel; so a rounded point moves with the starting point,
// unless its unrounded point lies that near a half. Such a coordinate is kept
// unrounded, as its distance from where the text starts (along its line, or
// across it), and rounded afresh at each drawing.
struct TextStyle {
    int font, direction, horiz, vert, charsize, mult_x, div_x, mult_y, div_y;
    bool operator==(const TextStyle&) const = default;
};

TextStyle text_style(const State& g) {
    return {g.font, g.direction, g.horiz, g.vert, g.charsize, g.mult_x, g.div_x, g.mult_y, g.div_y};
}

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

constexpr int TEXTS_KEPT = 8;
TextStrokes texts_kept[TEXTS_KEPT];
int next_text_kept = 0;

// Starting points this far out are drawn afresh, where the rounding could
// notice the distance.
constexpr int TEXT_KEPT_REACH = 1 << 20;

// How near a half a kept coordinate is rounded afresh at each drawing.
constexpr double TEXT_NEAR_A_HALF = 1e-6;

void draw_kept_text(Canvas& c, int x, int y, const TextStrokes& kept, uint8_t v) {
    double along = 0, across = 0;
    place_text(x, y, kept.run, along, across);
    const TextStrokes::Unsettled* next = kept.unsettled.data();
    const TextStrokes::Unsettled* const no_more = next + kept.unsettled.size();
    Point last{0, 0};
    const uint32_t count = static_cast<uint32_t>(kept.vertices.size());
    for (uint32_t i = 0; i < count; ++i) {
        const TextStrokes::Vertex& vx = kept.vertices[i];
        Point q{x + vx.x, y + vx.y};
        for (; next != no_more && next->vertex == i; ++next) {
            const int at = round_to_int((next->from_across ? across : along) + next->distance);
            (next->y ? q.y : q.x) = at;
        }
        if (vx.joined) thin_line(c, last.x, last.y, q.x, q.y, v);
        last = q;
    }
}

// Draws a text as its points are worked out; with KEEP, keeps them in `keep`
// as well (the cost of a text drawn only once is kept down by not keeping).
template <bool KEEP>
void stroke_text_pass(Canvas& c, int x, int y, const char* text, uint8_t v, TextStrokes* keep_in = nullptr) {
    const State& g = state();
    TextStrokes::Vertex* first = nullptr;
    TextStrokes::Vertex* out = nullptr;
    if constexpr (KEEP) {
        TextStrokes& keep = *keep_in;
        keep.style.font = -1;
        keep.unsettled.clear();
        size_t most = 0;
        for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
            if (const pc::detail::StrokeGlyph* glyph = stroke_glyph(*p)) most += static_cast<size_t>(glyph->count);
        keep.vertices.resize(most);
        first = out = keep.vertices.data();
    }
    const double run = text_run(text);
    const StrokeScale sc = stroke_scale();
    double along = 0, across = 0;
    place_text(x, y, run, along, across);
    // Horizontal text runs along x and has its cell's top edge across y;
    // vertical text runs up y with the top edge across x.
    const bool horizontal = g.direction == HORIZ_DIR;
    int pen_units = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        const pc::detail::StrokeGlyph* glyph = stroke_glyph(*p);
        if (!glyph) continue;
        bool down = false;
        Point last{0, 0};
        for (int k = 0; k < glyph->count; ++k) {
            const int8_t* pt = pc::detail::triplex_points[glyph->first + k];
            if (pt[0] == pc::detail::STROKE_PEN_UP) {
                down = false;
                continue;
            }
            const double u = (pen_units + pt[0] - glyph->left) * sc.x;
            const double w = (pt[1] - STROKE_CELL_TOP) * sc.y;
            const double along_by = horizontal ? u : -u;
            Point q;
            if constexpr (KEEP) {
                bool near_along = false, near_across = false;
                const int on_line = round_noting(along + along_by, TEXT_NEAR_A_HALF, near_along);
                const int off_line = round_noting(across + w, TEXT_NEAR_A_HALF, near_across);
                q = horizontal ? Point{on_line, off_line} : Point{off_line, on_line};
                if (near_along | near_across) {
                    const uint32_t at = static_cast<uint32_t>(out - first);
                    if (near_along) keep_in->unsettled.push_back({at, !horizontal, false, along_by});
                    if (near_across) keep_in->unsettled.push_back({at, horizontal, true, w});
                }
                *out++ = TextStrokes::Vertex{q.x - x, q.y - y, down};
            } else {
                const int on_line = round_to_int(along + along_by);
                const int off_line = round_to_int(across + w);
                q = horizontal ? Point{on_line, off_line} : Point{off_line, on_line};
            }
            if (down) thin_line(c, last.x, last.y, q.x, q.y, v);
            last = q;
            down = true;
        }
        pen_units += glyph->right - glyph->left;
    }
    if constexpr (KEEP) {
        keep_in->vertices.resize(static_cast<size_t>(out - first));
        keep_in->run = run;
        keep_in->text = text;
        keep_in->style = text_style(g);
    }
}

// A text and its style, as a number: texts seen once lately are told by it.
uint64_t text_key(const char* text, const TextStyle& style) {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](uint64_t value) {
        h ^= value;
        h *= 1099511628211ull;
    };
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) mix(*p);
    for (int value : {style.font, style.direction, style.horiz, style.vert, style.charsize, style.mult_x,
                      style.div_x, style.mult_y, style.div_y})
        mix(static_cast<uint32_t>(value) + 0x100u);
    return h;
}

// A text is kept when it is drawn a second time: most texts are drawn once on
// a screen, heavy text seven times over.
void draw_stroke_text(Canvas& c, int x, int y, const char* text, uint8_t v) {
    if (!(std::abs(x) < TEXT_KEPT_REACH && std::abs(y) < TEXT_KEPT_REACH)) {
        stroke_text_pass<false>(c, x, y, text, v);
        return;
    }
    const TextStyle style = text_style(state());
    for (const TextStrokes& kept : texts_kept) {
        if (kept.is_for(text, style)) {
            draw_kept_text(c, x, y, kept, v);
            return;
        }
    }
    constexpr int SEEN = 8;
    static uint64_t seen_once[SEEN] = {};
    static int next_seen = 0;
    const uint64_t key = text_key(text, style);
    if (std::find(seen_once, seen_once + SEEN, key) == seen_once + SEEN) {
        seen_once[next_seen] = key;
        next_seen = (next_seen + 1) % SEEN;
        stroke_text_pass<false>(c, x, y, text, v);
        return;
    }
    stroke_text_pass<true>(c, x, y, text, v, &texts_kept[next_text_kept]);
    next_text_kept = (next_text_kept + 1) % TEXTS_KEPT;
}

void to_text_screen() {
    Screen& s = screen();
    std::memset(s.text, ' ', sizeof s.text);
    s.cursor_row = 0;
    s.cursor_col = 0;
    if (s.graphics) {
        s.graphics = false;
        pc::detail::trace("mode text");
    }
    changed();
}

void to_graphics_screen() {
    Screen& s = screen();
    pc::detail::Size size = pc::detail::adapter_size(s.adapter);
    s.width = size.width;
    s.height = size.height;
    s.graphics = true;
    clear_pixels();
    reset_settings();
    changed();
    pc::detail::trace("mode graphics");
}

} // namespace

// --- Set-up ----------------------------------------------------------------------

int registerdriver(int driver) {
    if (driver < 1 || driver > DRIVER_COUNT) {
        state().result = grInvalidDriver;
        return grInvalidDriver;
    }
    return driver;
}

int registerfont(int font) {
    if (font != DEFAULT_FONT && font != TRIPLEX_FONT) {
        state().result = grInvalidFontNum;
        return grInvalidFontNum;
    }
    return font;
}

void initgraph(int* driver, int* mode, const char*) {
    State& g = state();
    Screen& s = screen();
    int d = driver ? *driver : DETECT;
    if (d == DETECT) {
        d = s.adapter;
        if (d < 1 || d > DRIVER_COUNT) {
            g.result = grNotDetected;
            if (driver) *driver = grNotDetected;
            return;
        }
        if (mode) *mode = highest_mode[d];
    } else if (d < 1 || d > DRIVER_COUNT) {
        g.result = grInvalidDriver;
        if (driver) *driver = grInvalidDriver;
        return;
    } else if (mode && (*mode < 0 || *mode > highest_mode[d])) {
        g.result = grInvalidMode;
        return;
    }
    if (driver) *driver = d;
    s.adapter = d;
    g.driver = d;
    g.mode = mode ? *mode : highest_mode[d];
    g.initialised = true;
    g.result = grOk;
    to_graphics_screen();
}

int graphresult() {
    int r = state().result;
    state().result = grOk;
    return r;
}

const char* grapherrormsg(int code) {
    switch (code) {
    case grOk: return "No error";
    case grNoInitGraph: return "Graphics not started";
    case grNotDetected: return "No graphics adapter found";
    case grFileNotFound: return "Driver file not found";
    case grInvalidDriver: return "Not a known graphics driver";
    case grNoLoadMem: return "Not enough memory for the driver";
    case grNoScanMem: return "Not enough memory to fill";
    case grNoFloodMem: return "Not enough memory to flood fill";
    case grFontNotFound: return "Font file not found";
    case grNoFontMem: return "Not enough memory for the font";
    case grInvalidMode: return "Not a mode of this driver";
    case grError: return "Graphics error";
    case grIOerror: return "Graphics input or output error";
    case grInvalidFont: return "Not a usable font";
    case grInvalidFontNum: return "Not a known font number";
    default: return "Unknown graphics error";
    }
}

int getmaxx() { return screen().width - 1; }
int getmaxy() { return screen().height - 1; }
int getgraphmode() { return state().mode; }

void setgraphmode(int mode) {
    State& g = state();
    if (!g.initialised) {
        g.result = grNoInitGraph;
        return;
    }
    if (mode < 0 || mode > highest_mode[g.driver]) {
        g.result = grInvalidMode;
        return;
    }
    g.mode = mode;
    to_graphics_screen();
}

void restorecrtmode() { to_text_screen(); }

void closegraph() {
    state().initialised = false;
    to_text_screen();
    screen().pixels.clear();
}

void cleardevice() {
    clear_pixels();
    state().cp_x = state().cp_y = 0;
    changed();
    pc::detail::trace("clear");
}

void clearviewport() { cleardevice(); }

// --- Settings --------------------------------------------------------------------

void setcolor(int color) { state().colour = color; }
int getcolor() { return state().colour; }

void setfillstyle(int pattern, int color) {
    if (pattern < EMPTY_FILL || pattern > CLOSE_DOT_FILL) {
        state().result = grError;
        return;
    }
    state().fill_pattern = pattern;
    state().fill_colour = color;
}

void getfillsettings(FillSettings* settings) {
    if (settings) *settings = {state().fill_pattern, state().fill_colour};
}

void setlinestyle(int style, unsigned pattern, int thickness) {
    if (style < SOLID_LINE || style > USERBIT_LINE ||
        (thickness != NORM_WIDTH && thickness != THICK_WIDTH)) {
        state().result = grError;
        return;
    }
    state().line_style = style;
    state().user_pattern = pattern & 0xFFFF;
    state().thickness = thickness;
}

void getlinesettings(LineSettings* settings) {
    if (!settings) return;
    const State& g = state();
    unsigned pattern = g.line_style == USERBIT_LINE ? g.user_pattern : line_patterns[g.line_style];
    *settings = {g.line_style, pattern, g.thickness};
}

void settextstyle(int font, int direction, int charsize) {
    State& g = state();
    if (font != DEFAULT_FONT && font != TRIPLEX_FONT) {
        g.result = grInvalidFontNum;
        return;
    }
    g.font = font;
    g.direction = direction == VERT_DIR ? VERT_DIR : HORIZ_DIR;
    if (charsize < 0) charsize = 1;
    if (charsize > 10) charsize = 10;
    if (font == DEFAULT_FONT && charsize == 0) charsize = 1;
    g.charsize = charsize;
}

void setusercharsize(int multx, int divx, int multy, int divy) {
    if (multx <= 0 || divx <= 0 || multy <= 0 || divy <= 0) {
        state().result = grError;
        return;
    }
    State& g = state();
    g.mult_x = multx;
    g.div_x = divx;
    g.mult_y = multy;
    g.div_y = divy;
}

void settextjustify(int horiz, int vert) {
    if (horiz < LEFT_TEXT || horiz > RIGHT_TEXT || vert < BOTTOM_TEXT || vert > TOP_TEXT) {
        state().result = grError;
        return;
    }
    state().horiz = horiz;
    state().vert = vert;
}

void gettextsettings(TextSettings* settings) {
    if (!settings) return;
    const State& g = state();
    *settings = {g.font, g.direction, g.charsize, g.horiz, g.vert};
}

int textwidth(const char* text) {
    return text ? static_cast<int>(std::lround(text_run(text))) : 0;
}

int textheight(const char*) { return static_cast<int>(std::lround(text_cell())); }

void outtextxy(int x, int y, const char* text) {
    if (!text) return;
    if (screen().graphics && pc::detail::tracing())
        pc::detail::trace("text " + std::to_string(x) + " " + std::to_string(y) + " " +
                                    std::to_string(state().colour) + " " + pc::detail::quote(text));
    Canvas c;
    if (!c.px) return;
    uint8_t v = ink(state().colour);
    if (state().font == DEFAULT_FONT)
        draw_bitmap_text(c, x, y, text, v);
    else
        draw_stroke_text(c, x, y, text, v);
    changed();
}

// --- Drawing ---------------------------------------------------------------------

void moveto(int x, int y) {
    state().cp_x = x;
    state().cp_y = y;
}

int getx() { return state().cp_x; }
int gety() { return state().cp_y; }

void lineto(int x, int y) {
    draw_line(state().cp_x, state().cp_y, x, y);
    moveto(x, y);
}

void linerel(int dx, int dy) { lineto(state().cp_x + dx, state().cp_y + dy); }

void line(int x1, int y1, int x2, int y2) { draw_line(x1, y1, x2, y2); }

void rectangle(int left, int top, int right, int bottom) {
    Canvas c;
    if (!c.px) return;
    // Thick horizontal sides reach one pixel further so the corners are full.
    int grow = state().thickness == THICK_WIDTH ? 1 : 0;
    int l = std::min(left, right), r = std::max(left, right);
    { Pen p; p.line(c, l - grow, top, r + grow, top); }
    { Pen p; p.line(c, right, top, right, bottom); }
    { Pen p; p.line(c, r + grow, bottom, l - grow, bottom); }
    { Pen p; p.line(c, left, bottom, left, top); }
    changed();
}

void bar(int left, int top, int right, int bottom) {
    Canvas c;
    if (!c.px) return;
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    left = std::max(left, 0);
    right = std::min(right, c.w - 1);
    top = std::max(top, 0);
    bottom = std::min(bottom, c.h - 1);
    Filler f;
    for (int y = top; y <= bottom && left <= right; ++y) f.span(c, y, left, right);
    changed();
}

void bar3d(int left, int top, int right, int bottom, int depth, int topflag) {
    bar(left, top, right, bottom);
    rectangle(left, top, right, bottom);
    if (depth <= 0) return;
    int rise = depth * 3 / 4;
    if (topflag) {
        line(left, top, left + depth, top - rise);
        line(left + depth, top - rise, right + depth, top - rise);
    }
    line(right + depth, top - rise, right + depth, bottom - rise);
    line(right, bottom, right + depth, bottom - rise);
    if (topflag) line(right, top, right + depth, top - rise);
}

void circle(int x, int y, int radius) {
    Canvas c;
    if (!c.px || radius < 0) return;
    Pen pen;
    const double ry = vertical_radius(radius);
    // Outlines are kept for circles up to a few screens across; one larger
    // is drawn as it is worked out.
    if (std::max(static_cast<double>(radius), ry) > 2048) {
        stroke_arc(c, pen, x, y, radius, ry, Sweep{0, 360});
        changed();
        return;
    }
    Outline& outline = whole_outline(radius, ry);
    const std::vector<Point>& pts = outline.points.pts;
    Stroke stroke{&c, &pen};
    if (set_plainly(stroke, x, y, radius, ry) && outline.points.steps_adjacent) {
        uint8_t* const centre = c.px + static_cast<ptrdiff_t>(y) * c.w + x;
        const ptrdiff_t w = c.w;
        const uint8_t value = pen.value;
        if (!pen.thick) {
            for (const Point& p : pts) centre[p.y * w + p.x] = value;
        } else {
            const std::vector<uint8_t>& flat = outline.flat_points();
            for (size_t i = 0; i < pts.size(); ++i) {
                uint8_t* at = centre + pts[i].y * w + pts[i].x;
                const ptrdiff_t across = flat[i] ? w : 1;
                at[-across] = at[0] = at[across] = value;
            }
        }
    } else {
        for (const Point& p : pts) stroke.settled({x + p.x, y + p.y});
        stroke.finish();
    }
    changed();
}

void arc(int x, int y, int stangle, int endangle, int radius) {
    if (radius < 0) return;
    Sweep sw = sweep_of(stangle, endangle);
    double ry = vertical_radius(radius);
    remember_arc(x, y, radius, ry, sw);
    Canvas c;
    if (!c.px) return;
    Pen pen;
    stroke_arc(c, pen, x, y, radius, ry, sw);
    changed();
}

void getarccoords(ArcCoords* coords) {
    if (coords) *coords = state().arc;
}

void pieslice(int x, int y, int stangle, int endangle, int radius) {
    if (radius < 0) return;
    Sweep sw = sweep_of(stangle, endangle);
    double ry = vertical_radius(radius);
    remember_arc(x, y, radius, ry, sw);
    Canvas c;
    if (!c.px) return;
    std::vector<Point> rim = arc_points(x, y, radius, ry, sw);
    bool whole = sw.extent >= 360;

    std::vector<Point> outline;
    if (!whole) outline.push_back({x, y});
    outline.insert(outline.end(), rim.begin(), rim.end());
    fill_polygon(c, outline, Filler{});

    Pen edge;
    stroke_points(c, edge, rim);
    if (!whole) {
        const ArcCoords& a = state().arc;
        Pen first;
        first.line(c, x, y, a.xstart, a.ystart);
        Pen last;
        last.line(c, x, y, a.xend, a.yend);
    }
    changed();
}

void putpixel(int x, int y, int color) {
    Canvas c;
    if (!c.px) return;
    c.plot(x, y, ink(color));
    changed();
}

unsigned getpixel(int x, int y) {
    Canvas c;
    if (!c.inside(x, y)) return 0;
    return c.px[static_cast<size_t>(y) * c.w + x];
}

// --- Images: a header of width and height (16 bits each), then one byte per
// pixel, row by row. ------------------------------------------------------------

namespace {
constexpr unsigned IMAGE_HEADER = 4;

void image_box(int& left, int& top, int& right, int& bottom) {
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
}
} // namespace

unsigned imagesize(int left, int top, int right, int bottom) {
    image_box(left, top, right, bottom);
    unsigned w = static_cast<unsigned>(right - left + 1);
    unsigned h = static_cast<unsigned>(bottom - top + 1);
    if (w > 0xFFFF || h > 0xFFFF) return 0;
    return IMAGE_HEADER + w * h;
}

void getimage(int left, int top, int right, int bottom, void* buffer) {
    if (!buffer) return;
    image_box(left, top, right, bottom);
    uint16_t w = static_cast<uint16_t>(right - left + 1);
    uint16_t h = static_cast<uint16_t>(bottom - top + 1);
    uint8_t* out = static_cast<uint8_t*>(buffer);
    std::memcpy(out, &w, 2);
    std::memcpy(out + 2, &h, 2);
    out += IMAGE_HEADER;
    Canvas c;
    for (int y = 0; y < h; ++y) {
        int sy = top + y;
        uint8_t* row = out + static_cast<size_t>(y) * w;
        if (sy < 0 || sy >= c.h) {
            std::memset(row, 0, w);
            continue;
        }
        const uint8_t* src = c.px + static_cast<size_t>(sy) * c.w;
        for (int x = 0; x < w; ++x) {
            int sx = left + x;
            row[x] = (sx >= 0 && sx < c.w) ? src[sx] : 0;
        }
    }
}

void putimage(int left, int top, const void* buffer, int op) {
    if (!buffer || op < COPY_PUT || op > NOT_PUT) return;
    const uint8_t* in = static_cast<const uint8_t*>(buffer);
    uint16_t w = 0, h = 0;
    std::memcpy(&w, in, 2);
    std::memcpy(&h, in + 2, 2);
    in += IMAGE_HEADER;
    Canvas c;
    if (!c.px) return;
    uint8_t mask = static_cast<uint8_t>(max_colour());
    for (int y = 0; y < h; ++y) {
        int dy = top + y;
        if (dy < 0 || dy >= c.h) continue;
        const uint8_t* src = in + static_cast<size_t>(y) * w;
        uint8_t* dst = c.px + static_cast<size_t>(dy) * c.w;
        int x0 = std::max(0, -left), x1 = std::min<int>(w, c.w - left);
        switch (op) {
        case COPY_PUT:
            if (x1 > x0) std::memcpy(dst + left + x0, src + x0, static_cast<size_t>(x1 - x0));
            break;
        case XOR_PUT: for (int x = x0; x < x1; ++x) dst[left + x] ^= src[x]; break;
        case OR_PUT: for (int x = x0; x < x1; ++x) dst[left + x] |= src[x]; break;
        case AND_PUT: for (int x = x0; x < x1; ++x) dst[left + x] &= src[x]; break;
        case NOT_PUT:
            for (int x = x0; x < x1; ++x) dst[left + x] = static_cast<uint8_t>(~src[x] & mask);
            break;
        }
    }
    changed();
}

} // namespace gfx
