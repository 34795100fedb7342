// SPDX-License-Identifier: GPL-3.0-or-later
// The stroked font (Triplex): each character drawn as lines between the
// points of its outline, scaled and rounded to pixels. The strokes of the
// last few texts drawn twice are kept in the drawing context and drawn
// again from there.
#include "platform/graphics/context.h"

#include <algorithm>
#include <cstdlib>

namespace gfx::detail {

namespace {

// Starting points this far out are drawn afresh, where the rounding could
// notice the distance.
constexpr int TEXT_KEPT_REACH = 1 << 20;

// How near a half a kept coordinate is rounded afresh at each drawing.
constexpr double TEXT_NEAR_A_HALF = 1e-6;

void draw_kept_text(const Settings& s, Canvas& c, int x, int y, const TextStrokes& kept, uint8_t v) {
    double along = 0, across = 0;
    place_text(s, x, y, kept.run, along, across);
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
void stroke_text_pass(const Settings& s, Canvas& c, int x, int y, const char* text, uint8_t v,
                      TextStrokes* keep_in = nullptr) {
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
    const double run = text_run(s, text);
    const StrokeScale sc = stroke_scale(s);
    double along = 0, across = 0;
    place_text(s, x, y, run, along, across);
    // Horizontal text runs along x and has its cell's top edge across y;
    // vertical text runs up y with the top edge across x.
    const bool horizontal = s.direction == HORIZ_DIR;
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
        keep_in->style = text_style(s);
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

} // namespace

// A text is kept when it is drawn a second time: most texts are drawn once on
// a screen, heavy text seven times over.
void draw_stroke_text(Context& g, Canvas& c, int x, int y, const char* text, uint8_t v) {
    const Settings& s = g.settings;
    if (!(std::abs(x) < TEXT_KEPT_REACH && std::abs(y) < TEXT_KEPT_REACH)) {
        stroke_text_pass<false>(s, c, x, y, text, v);
        return;
    }
    const TextStyle style = text_style(s);
    for (const TextStrokes& kept : g.texts) {
        if (kept.is_for(text, style)) {
            draw_kept_text(s, c, x, y, kept, v);
            return;
        }
    }
    const uint64_t key = text_key(text, style);
    if (std::find(g.texts_seen, g.texts_seen + TEXTS_SEEN, key) == g.texts_seen + TEXTS_SEEN) {
        g.texts_seen[g.next_seen] = key;
        g.next_seen = (g.next_seen + 1) % TEXTS_SEEN;
        stroke_text_pass<false>(s, c, x, y, text, v);
        return;
    }
    stroke_text_pass<true>(s, c, x, y, text, v, &g.texts[g.next_text]);
    g.next_text = (g.next_text + 1) % TEXTS_KEPT;
}

} // namespace gfx::detail
