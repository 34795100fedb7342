// SPDX-License-Identifier: GPL-3.0-or-later
// Arcs, circles, getarccoords and pie slices: the points the clock hands and
// the pies are built from, with the correction for the pixel shape.
#include "graphics_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

using namespace gfx;
using graphics_test::GraphicsScreen;

namespace {

class GraphicsArcs : public GraphicsScreen {};

// The telling-time clock stands at (max_x / 4, max_y / 2) with radius 150:
// (159, 239) on VGA, (159, 174) on EGA. Hands are found as the end points of
// invisible arcs; EGA's vertical radii are 350 / 480 of the horizontal ones.
TEST_F(GraphicsArcs, EndPointsOfTheClockHands) {
    struct Row {
        const char* what;
        int adapter, cx, cy, stangle, endangle, radius;
        int xend, yend;
    };
    const Row rows[] = {
        // 3:00, hour hand (r - r/2 = 75) along angle 0.
        {"3:00 hour", VGA, 159, 239, 330, 360, 75, 234, 239},
        {"3:00 hour", EGA, 159, 174, 330, 360, 75, 234, 174},
        // 3:00, minute hand (r - r/4 = 113) straight up, angles above 360.
        {"3:00 minute", VGA, 159, 239, 420, 450, 113, 159, 126},
        {"3:00 minute", EGA, 159, 174, 420, 450, 113, 159, 92},
        // 12:45, hour hand at 90 - 22 = 68 degrees (towards the 1).
        {"12:45 hour", VGA, 159, 239, 38, 68, 75, 187, 169},
        {"12:45 hour", EGA, 159, 174, 38, 68, 75, 187, 123},
        // 12:45, minute hand (position 9) at 180 degrees, to the left.
        {"12:45 minute", VGA, 159, 239, 150, 180, 113, 46, 239},
        {"12:45 minute", EGA, 159, 174, 150, 180, 113, 46, 174},
        // Hour 2: the arc starts at 360 and ends at 390, that is 30 degrees.
        {"from 360", VGA, 159, 239, 360, 390, 100, 246, 189},
        {"from 360", EGA, 159, 174, 360, 390, 100, 246, 138},
        // Hour 12 with 45 minutes: 16-bit sums give 38 to 68 as above; the
        // three o'clock numeral of the sub-menu clock (radius 80).
        {"numeral 3", VGA, 511, 117, 330, 360, 80, 591, 117},
        // 8514: square pixels like VGA.
        {"12:45 hour", IBM8514, 159, 383, 38, 68, 75, 187, 313},
        // Hercules: 348 lines on a 720-wide screen shown at 4:3.
        {"3:00 minute", HERCMONO, 179, 173, 420, 450, 113, 179, 100},
        // CGA: 200 lines, vertical radius 113 * 200 / 480 = 47.08.
        {"3:00 minute", CGA, 159, 99, 420, 450, 113, 159, 52},
    };
    for (const Row& r : rows) {
        start(r.adapter);
        setcolor(0);
        arc(r.cx, r.cy, r.stangle, r.endangle, r.radius);
        ArcCoords a{};
        getarccoords(&a);
        EXPECT_EQ(a.x, r.cx) << r.what << " on " << r.adapter;
        EXPECT_EQ(a.y, r.cy) << r.what << " on " << r.adapter;
        EXPECT_EQ(a.xend, r.xend) << r.what << " on " << r.adapter;
        EXPECT_EQ(a.yend, r.yend) << r.what << " on " << r.adapter;
        // Drawn in colour 0 the arc leaves no trace.
        EXPECT_TRUE(lit_box().empty()) << r.what;
        closegraph();
    }
}

TEST_F(GraphicsArcs, StartPointsAndWrapThroughZero) {
    struct Row {
        int adapter, cx, cy, stangle, endangle, radius;
        int xstart, ystart, xend, yend;
    };
    const Row rows[] = {
        {VGA, 159, 239, 38, 68, 75, 218, 193, 187, 169},
        {EGA, 159, 174, 38, 68, 75, 218, 140, 187, 123},
        // The end angle below the start: the arc runs from 300 through 360 to 60.
        {VGA, 159, 239, 300, 60, 100, 209, 326, 209, 152},
        {EGA, 159, 174, 300, 60, 100, 209, 237, 209, 111},
    };
    for (const Row& r : rows) {
        start(r.adapter);
        arc(r.cx, r.cy, r.stangle, r.endangle, r.radius);
        ArcCoords a{};
        getarccoords(&a);
        EXPECT_EQ(a.xstart, r.xstart) << r.stangle;
        EXPECT_EQ(a.ystart, r.ystart) << r.stangle;
        EXPECT_EQ(a.xend, r.xend) << r.stangle;
        EXPECT_EQ(a.yend, r.yend) << r.stangle;
        if (r.stangle > r.endangle) {
            // It passes through angle 0 and not through 180.
            EXPECT_NE(px(r.cx + r.radius, r.cy), 0u);
            EXPECT_EQ(px(r.cx - r.radius, r.cy), 0u);
        }
        closegraph();
    }
}

// A circle is round as shown: its height on the screen is its width times
// the screen's height / (width * 3/4).
TEST_F(GraphicsArcs, CirclesAreCorrectedForThePixelShape) {
    struct Row { int adapter, half_height; };
    const Row rows[] = {
        {VGA, 100}, {IBM8514, 100}, {EGA, 73}, {EGAMONO, 73}, {CGA, 42}, {HERCMONO, 64},
    };
    for (const Row& r : rows) {
        start(r.adapter);
        circle(300, 150, 100);
        graphics_test::Box b = lit_box();
        EXPECT_EQ(b.left, 200) << r.adapter;
        EXPECT_EQ(b.right, 400) << r.adapter;
        EXPECT_EQ(b.top, 150 - r.half_height) << r.adapter;
        EXPECT_EQ(b.bottom, 150 + r.half_height) << r.adapter;
        closegraph();
    }
}

// Seven slices laid out as the pies do: 0-51, 51-102, 102-153, 153-204,
// 204-256, 256-308, 308-360; then the first two shaded.
TEST_F(GraphicsArcs, SevenSlicesMeetAndTheFirstAreShaded) {
    start(VGA);
    const int cx = 320, cy = 240, r = 150;
    const int edges[] = {0, 51, 102, 153, 204, 256, 308, 360};
    setcolor(60);
    setfillstyle(EMPTY_FILL, 0);
    int start_angle = 0, remaining = 360;
    for (int i = 0; i < 7; ++i) {
        int step = remaining / (7 - i);
        EXPECT_EQ(start_angle, edges[i]);
        EXPECT_EQ(start_angle + step, edges[i + 1]);
        pieslice(cx, cy, start_angle, start_angle + step, r);
        remaining -= step;
        start_angle += step;
    }
    setfillstyle(SOLID_FILL, 63);
    pieslice(cx, cy, 0, 51, r);
    pieslice(cx, cy, 51, 102, r);

    auto point = [&](double degrees, double dist) {
        double a = degrees * 3.14159265358979 / 180;
        return std::pair{cx + static_cast<int>(std::lround(dist * std::cos(a))),
                         cy - static_cast<int>(std::lround(dist * std::sin(a)))};
    };
    auto at = [&](double degrees, double dist) {
        auto [x, y] = point(degrees, dist);
        return px(x, y);
    };
    // A line passes within a pixel of the true point.
    auto near = [&](double degrees, double dist, unsigned colour) {
        auto [x, y] = point(degrees, dist);
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (px(x + dx, y + dy) == colour) return true;
        return false;
    };
    // Every edge is drawn in the outline colour, also where a shaded slice
    // was filled next to it.
    for (int e : {0, 51, 102, 153, 204, 256, 308})
        EXPECT_TRUE(near(e, r / 2.0, 12)) << "edge " << e;
    // Inside: the shaded slices in the fill colour, the others black.
    struct Inside { double angle; unsigned colour; };
    const Inside inside[] = {{25, 15}, {76, 15}, {127, 0}, {178, 0}, {230, 0}, {282, 0}, {334, 0}};
    for (const Inside& in : inside) EXPECT_EQ(at(in.angle, r / 2.0), in.colour) << in.angle;
    // The rim is whole.
    for (int deg = 0; deg < 360; deg += 7) EXPECT_TRUE(near(deg, r, 12)) << deg;
    // Nothing outside the pie.
    EXPECT_EQ(at(45, r + 3), 0u);
    ArcCoords a{};
    getarccoords(&a);
    EXPECT_EQ(a.xstart, 320 + 94);  // 150 cos 51 = 94.4
    EXPECT_EQ(a.ystart, 240 - 117); // 150 sin 51 = 116.6
}

TEST_F(GraphicsArcs, FullPieIsADiscWithoutARadius) {
    start(VGA);
    setcolor(12);
    setfillstyle(SOLID_FILL, 59);
    pieslice(200, 200, 0, 360, 50);
    EXPECT_EQ(px(200, 200), 11u);
    EXPECT_EQ(px(225, 200), 11u);  // no edge line to the right
    EXPECT_EQ(px(250, 200), 12u);  // the rim
    EXPECT_EQ(px(200, 150), 12u);
    EXPECT_EQ(px(252, 200), 0u);
}

TEST_F(GraphicsArcs, QuarterSlicesShadeTheRightQuarters) {
    // Three of four shaded: right-top, left-top and left-bottom.
    start(EGA);
    setcolor(60);
    setfillstyle(SOLID_FILL, 63);
    for (int q = 0; q < 3; ++q) pieslice(300, 175, q * 90, q * 90 + 90, 80);
    setfillstyle(EMPTY_FILL, 0);
    pieslice(300, 175, 270, 360, 80);
    EXPECT_EQ(px(330, 155), 15u);
    EXPECT_EQ(px(270, 155), 15u);
    EXPECT_EQ(px(270, 195), 15u);
    EXPECT_EQ(px(330, 195), 0u);
    EXPECT_EQ(px(300, 175 - 58), 12u);  // top of the rim: 80 * 350 / 480 = 58.3
    EXPECT_EQ(px(300, 175 - 60), 0u);
}

// The arcs' pixels are those of the plain sampling: the ellipse's points
// about a pixel apart, each rounded by the maths library, without repeats
// and without the middle pixel of a diagonal corner. The drawing finds the
// points by turning from one to the next; it must land on the same pixels for
// every radius the screens can show, every pixel shape, and any sweep.
std::vector<std::pair<int, int>> sampled_arc(int cx, int cy, int r, double ry, double start,
                                             double extent) {
    const double pi = 3.14159265358979323846;
    const double longest = std::max(static_cast<double>(r), ry);
    int n = static_cast<int>(std::ceil(extent * pi / 180.0 * longest));
    n = std::max(n, extent >= 360 ? 8 : 1);
    std::vector<std::pair<int, int>> pts;
    for (int i = 0; i <= n; ++i) {
        const double a = (start + extent * i / n) * pi / 180.0;
        const std::pair<int, int> p{cx + static_cast<int>(std::lround(r * std::cos(a))),
                                    cy - static_cast<int>(std::lround(ry * std::sin(a)))};
        if (!pts.empty() && pts.back() == p) continue;
        if (pts.size() >= 2) {
            const auto& before = pts[pts.size() - 2];
            if (std::abs(p.first - before.first) <= 1 && std::abs(p.second - before.second) <= 1)
                pts.pop_back();
        }
        pts.push_back(p);
    }
    return pts;
}

TEST_F(GraphicsArcs, PixelsOfThePlainSampling) {
    struct Sweep { int stangle, endangle; double start, extent; };
    const Sweep sweeps[] = {
        {0, 360, 0, 360}, {0, 90, 0, 90}, {45, 300, 45, 255}, {330, 360, 330, 30},
        {300, 30, 300, 90}, {420, 450, 60, 30}, {17, 18, 17, 1},
    };
    for (int adapter : {VGA, EGA, CGA, HERCMONO, IBM8514}) {
        start(adapter);
        const int w = getmaxx() + 1, h = getmaxy() + 1;
        const int cx = w / 2, cy = h / 2;
        const double aspect = (h * 4.0) / (w * 3.0);
        const std::vector<uint8_t> blank(static_cast<size_t>(w) * h, 0);
        for (const Sweep& sw : sweeps) {
            const int largest = sw.extent >= 360 ? 520 : 300;
            const int stride = sw.extent >= 360 ? 1 : 7;
            // A whole circle is drawn twice: the second time from the
            // outline kept from the first.
            for (int k = 0; k <= 2 * largest + 1; k += sw.extent >= 360 ? 1 : 2 * stride) {
                const int r = k / 2;
                setcolor(1);
                if (sw.extent >= 360)
                    circle(cx, cy, r);
                else
                    arc(cx, cy, sw.stangle, sw.endangle, r);
                // Every sampled pixel is lit; taking them off leaves nothing.
                auto& px = pc::detail::screen().pixels;
                bool same = true;
                std::vector<size_t> want;
                for (const auto& p : sampled_arc(cx, cy, r, r * aspect, sw.start, sw.extent))
                    if (p.first >= 0 && p.first < w && p.second >= 0 && p.second < h)
                        want.push_back(static_cast<size_t>(p.second) * w + p.first);
                for (size_t i : want) same = same && px[i] != 0;
                for (size_t i : want) px[i] = 0;
                if (!same || std::memcmp(px.data(), blank.data(), px.size()) != 0) {
                    ADD_FAILURE() << "adapter " << adapter << ", radius " << r << ", sweep "
                                  << sw.stangle << ".." << sw.endangle;
                    cleardevice();
                }
            }
        }
        closegraph();
    }
}

// A circle clear of the screen's edges sets its pixels straight; one that
// touches an edge, or has a pattern, is drawn point by point with the pen.
// Both give the same picture: a circle one pixel from the left edge, drawn
// once with and once without the checks, matches itself moved by a pixel.
TEST_F(GraphicsArcs, CirclesOnAndAtTheEdgeOfTheScreenAgree) {
    for (int adapter : {VGA, CGA}) {
        for (int thickness : {NORM_WIDTH, THICK_WIDTH}) {
            for (int radius : {1, 5, 37, 150}) {
                start(adapter);
                const int w = getmaxx() + 1, h = getmaxy() + 1;
                setlinestyle(SOLID_LINE, 0, thickness);
                setcolor(2);
                const int reach = thickness == THICK_WIDTH ? 2 : 1;
                // Touching the left edge: drawn with the checks.
                circle(radius + reach - 1, h / 2, radius);
                std::vector<uint8_t> at_edge = pc::detail::screen().pixels;
                cleardevice();
                // A pixel further right: drawn straight.
                circle(radius + reach, h / 2, radius);
                const auto& moved = pc::detail::screen().pixels;
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x + 1 < w; ++x)
                        ASSERT_EQ(at_edge[static_cast<size_t>(y) * w + x],
                                  moved[static_cast<size_t>(y) * w + x + 1])
                            << "adapter " << adapter << ", thickness " << thickness << ", radius "
                            << radius << " at (" << x << ", " << y << ")";
                // The same outline as an arc all the way round, traced afresh.
                cleardevice();
                arc(radius + reach, h / 2, 0, 360, radius);
                EXPECT_EQ(pc::detail::screen().pixels, moved)
                    << "adapter " << adapter << ", thickness " << thickness << ", radius " << radius;
                closegraph();
            }
        }
    }
}

} // namespace
