// SPDX-License-Identifier: GPL-3.0-or-later
// Circles, arcs and pie slices: ellipses corrected for the screen's pixel
// shape, traced point by point.
#include "platform/graphics.h"

#include "platform/device.h"
#include "platform/graphics/context.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace gfx {

namespace detail {

namespace {

using pc::detail::Screen;
using pc::detail::screen;

// Outlines are kept for circles up to a few screens across; one larger is
// drawn as it is worked out.
constexpr double LARGEST_KEPT_OUTLINE = 2048;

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
// registers while pixels are written, and handed back. `table` is the room
// the rounded offsets are worked out in, kept from arc to arc.
//
// The points' angles step evenly, so their cosines and sines follow by turning
// the last one by the step, started afresh from the maths library every
// RESTART points. Turning is off from the library's values by far less than
// `margin`; a coordinate that close to a half is taken from ellipse_point
// itself, so every point rounds exactly as ellipse_point rounds it.
template <class Sink>
Sink trace_arc(std::vector<ArcOffset>& table, int cx, int cy, int r, double ry, Sweep sw, Sink sink) {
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
    const bool whole = sw.start == 0 && sw.extent == 360;
    const int worked = whole ? n / 2 : n;
    table.resize(static_cast<size_t>(worked) + 1);
    double cos_a = 0, sin_a = 0;
    for (int i = 0; i <= worked; ++i) {
        if (i % RESTART == 0) {
            const double a = (sw.start + sw.extent * i / n) * PI / 180.0;
            cos_a = std::cos(a);
            sin_a = std::sin(a);
        }
        ArcOffset& o = table[static_cast<size_t>(i)];
        bool near = false;
        o.x = round_noting(r * cos_a, margin, near);
        o.y = round_noting(ry * sin_a, margin, near);
        o.clear = !near;
        const double next_cos = cos_a * turn_cos - sin_a * turn_sin;
        sin_a = sin_a * turn_cos + cos_a * turn_sin;
        cos_a = next_cos;
    }

    const ArcOffset* worked_out = table.data();
    for (int i = 0; i <= worked; ++i) {
        const ArcOffset o = worked_out[i];
        thin.add(o.clear ? Point{cx + o.x, cy - o.y} : ellipse_point(cx, cy, r, ry, sw.start + sw.extent * i / n));
    }
    for (int i = worked + 1; i <= n; ++i) {
        const ArcOffset o = worked_out[n - i];
        thin.add(o.clear ? Point{cx + o.x, cy + o.y} : ellipse_point(cx, cy, r, ry, sw.start + sw.extent * i / n));
    }
    thin.finish();
    return std::move(thin.sink);
}

// Collects the pixels of an arc (the rim of a pie slice, an outline to keep).
// Its own to this file, so that the compiler puts it inside the tracing.
struct PointList {
    std::vector<Point> pts;
    bool steps_adjacent = true;  // every point a neighbour of the one before

    void settled(Point p) {
        if (!pts.empty() && (std::abs(p.x - pts.back().x) > 1 || std::abs(p.y - pts.back().y) > 1))
            steps_adjacent = false;
        pts.push_back(p);
    }
};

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

void stroke_arc(std::vector<ArcOffset>& table, Canvas& c, Pen& pen, int cx, int cy, int r, double ry, Sweep sw) {
    Stroke stroke{&c, &pen};
    set_plainly(stroke, cx, cy, r, ry);
    trace_arc(table, cx, cy, r, ry, sw, stroke).finish();
}

// The kept outline of a whole ellipse of these radii, worked out now when
// none is kept (in place of the one kept longest).
Outline& whole_outline(Context& g, int r, double ry) {
    for (Outline& o : g.outlines)
        if (o.r == r && o.ry == ry) return o;
    Outline& o = g.outlines[g.next_outline];
    g.next_outline = (g.next_outline + 1) % OUTLINES_KEPT;
    o.r = -1;
    // Worked out into the vector already there, whose room is kept.
    PointList traced{std::move(o.points)};
    traced.pts.clear();
    traced.pts.reserve(static_cast<size_t>(std::ceil(2 * PI * std::max(static_cast<double>(r), ry))) + 2);
    traced = trace_arc(g.arc_offsets, 0, 0, r, ry, Sweep{0, 360}, std::move(traced));
    o.points = std::move(traced.pts);
    o.steps_adjacent = traced.steps_adjacent;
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

// getarccoords reports the centre and ends of the last arc or pie slice.
void remember_arc(Settings& s, int x, int y, int r, double ry, Sweep sw) {
    Point a = ellipse_point(x, y, r, ry, sw.start);
    Point b = ellipse_point(x, y, r, ry, sw.start + sw.extent);
    s.arc = ArcCoords{x, y, a.x, a.y, b.x, b.y};
}

} // namespace

} // namespace detail

using detail::Canvas;
using detail::Context;
using detail::Pen;
using detail::Point;

void circle(int x, int y, int radius) {
    Canvas c = detail::screen_canvas();
    if (!c.px || radius < 0) return;
    Context& g = detail::context();
    Pen pen = detail::pen_of(g.settings);
    const double ry = detail::vertical_radius(radius);
    if (std::max(static_cast<double>(radius), ry) > detail::LARGEST_KEPT_OUTLINE) {
        detail::stroke_arc(g.arc_offsets, c, pen, x, y, radius, ry, detail::Sweep{0, 360});
        detail::changed();
        return;
    }
    detail::Outline& outline = detail::whole_outline(g, radius, ry);
    const std::vector<Point>& pts = outline.points;
    detail::Stroke stroke{&c, &pen};
    if (detail::set_plainly(stroke, x, y, radius, ry) && outline.steps_adjacent) {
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
    detail::changed();
}

void arc(int x, int y, int stangle, int endangle, int radius) {
    if (radius < 0) return;
    Context& g = detail::context();
    detail::Sweep sw = detail::sweep_of(stangle, endangle);
    double ry = detail::vertical_radius(radius);
    detail::remember_arc(g.settings, x, y, radius, ry, sw);
    Canvas c = detail::screen_canvas();
    if (!c.px) return;
    Pen pen = detail::pen_of(g.settings);
    detail::stroke_arc(g.arc_offsets, c, pen, x, y, radius, ry, sw);
    detail::changed();
}

void getarccoords(ArcCoords* coords) {
    if (coords) *coords = detail::settings().arc;
}

void pieslice(int x, int y, int stangle, int endangle, int radius) {
    if (radius < 0) return;
    Context& g = detail::context();
    detail::Sweep sw = detail::sweep_of(stangle, endangle);
    double ry = detail::vertical_radius(radius);
    detail::remember_arc(g.settings, x, y, radius, ry, sw);
    Canvas c = detail::screen_canvas();
    if (!c.px) return;
    std::vector<Point> rim =
        detail::trace_arc(g.arc_offsets, x, y, radius, ry, sw, detail::PointList{}).pts;
    bool whole = sw.extent >= 360;

    // The slice's outline: its centre (none for a whole ellipse), then the
    // rim, in room made for both at once.
    std::vector<Point> outline;
    outline.reserve(rim.size() + 1);
    if (!whole) outline.push_back({x, y});
    outline.insert(outline.end(), rim.begin(), rim.end());
    detail::fill_polygon(c, outline, detail::filler_of(g.settings));

    // The rim and each straight edge start the line pattern afresh.
    Pen edge = detail::pen_of(g.settings);
    detail::stroke_points(c, edge, rim);
    if (!whole) {
        const ArcCoords& a = g.settings.arc;
        Pen first = detail::pen_of(g.settings);
        first.line(c, x, y, a.xstart, a.ystart);
        Pen last = detail::pen_of(g.settings);
        last.line(c, x, y, a.xend, a.yend);
    }
    detail::changed();
}

} // namespace gfx
