// SPDX-License-Identifier: GPL-3.0-or-later
// The raster primitives: lines, spans and polygons on a canvas, with the pen
// or filler handed in.
#include "platform/graphics/raster.h"

#include <algorithm>
#include <cstring>

namespace gfx::detail {

// err holds the error of both axes, and each step moves x, y or both. flat is decided once for the
// whole line, so a thick pen widens every pixel the same way. A skipped first pixel does not
// advance the pattern.
void Pen::line(Canvas& c, int x1, int y1, int x2, int y2, bool skip_first) {
    int dx = std::abs(x2 - x1), sx = x1 < x2 ? 1 : -1;
    int dy = -std::abs(y2 - y1), sy = y1 < y2 ? 1 : -1;
    bool flat = dx >= -dy;
    int err = dx + dy;
    bool first = true;
    for (;;) {
        if (!(first && skip_first)) dot(c, x1, y1, flat);
        first = false;
        if (x1 == x2 && y1 == y2) break;
        // Tracing (0,0) to (4,2): err starts at 2, and the pixels are (0,0), (1,1), (2,1), (3,2),
        // (4,2).
        int e2 = 2 * err;
        if (e2 >= dy) { err += dy; x1 += sx; }
        if (e2 <= dx) { err += dx; y1 += sy; }
    }
}

// A line with both ends on the screen needs no test per pixel.
void thin_line(Canvas& c, int x1, int y1, int x2, int y2, uint8_t v) {
    int dx = std::abs(x2 - x1), sx = x1 < x2 ? 1 : -1;
    int dy = -std::abs(y2 - y1), sy = y1 < y2 ? 1 : -1;
    int err = dx + dy;
    // The steps never leave the box spanned by the two ends, so with both ends inside, every pixel
    // is inside.
    if (c.inside(x1, y1) && c.inside(x2, y2)) {
        uint8_t* p = c.px + static_cast<ptrdiff_t>(y1) * c.w + x1;
        const ptrdiff_t step_y = sy * static_cast<ptrdiff_t>(c.w);
        // The same steps as the loop below. Along its longer axis a line
        // steps at every pixel, so only the other axis needs its test; a
        // straight line needs none.
        if (dx == 0) {
            for (int left = -dy; left >= 0; --left, p += step_y) *p = v;
        } else if (dy == 0) {
            // A leftward line has p at its right end, so the row starts dx pixels earlier, with dx
            // + 1 pixels in all.
            std::memset(sx > 0 ? p : p - dx, v, static_cast<size_t>(dx) + 1);
        } else if (dx >= -dy) {
            // x moves at every pixel here, dx + 1 pixels in all, so only the y step is tested.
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
    // Some pixel may be off the screen, so plot clips each one.
    for (;;) {
        c.plot(x1, y1, v);
        if (x1 == x2 && y1 == y2) break;
        int e2 = 2 * err;
        if (e2 >= dy) { err += dy; x1 += sx; }
        if (e2 <= dx) { err += dx; y1 += sy; }
    }
}

void fill_polygon(Canvas& c, const std::vector<Point>& v, const Filler& f) {
    // Fewer than three vertices enclose nothing.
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
        // Horizontal edges add no crossing. Every other edge is stored top down, with its change
        // in x per row.
        if (a.y == b.y) continue;
        if (a.y > b.y) std::swap(a, b);
        edges.push_back({a.y, b.y, static_cast<double>(a.x),
                         static_cast<double>(b.x - a.x) / (b.y - a.y)});
    }
    std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.y0 < b.y0; });

    // These are pointers into edges, which no longer grows, so they stay valid.
    std::vector<const Edge*> active;
    std::vector<double> xs;
    size_t next = 0;
    for (int y = ymin; y <= ymax; ++y) {
        while (next < edges.size() && edges[next].y0 <= y) active.push_back(&edges[next++]);
        // An edge covers rows y0 up to but not including y1, so where one edge ends and the next
        // begins, the shared vertex is counted once.
        active.erase(std::remove_if(active.begin(), active.end(),
                                    [y](const Edge* e) { return e->y1 <= y; }),
                     active.end());
        xs.clear();
        // This is where the edge crosses row y: an edge from (0,0) to (4,8) has slope 0.5 and
        // crosses row 3 at 1.5.
        for (const Edge* e : active) xs.push_back(e->x0 + (y - e->y0) * e->slope);
        std::sort(xs.begin(), xs.end());
        for (size_t i = 0; i + 1 < xs.size(); i += 2) {
            // Sorted crossings pair up even-odd. The ceiling and floor keep the pixels inside each
            // pair, and the small tolerance keeps a crossing that falls exactly on a pixel despite
            // rounding error. The pair 1.5 and 6.0 fills 2 to 6.
            int x1 = static_cast<int>(std::ceil(xs[i] - 1e-9));
            int x2 = static_cast<int>(std::floor(xs[i + 1] + 1e-9));
            f.clipped_span(c, y, x1, x2);
        }
    }
}

} // namespace gfx::detail
