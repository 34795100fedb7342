// SPDX-License-Identifier: GPL-3.0-or-later
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "activities/time_fractions/clock.h"
#include "kit/headless_screen.h"

using namespace kit_test;

namespace {

class ClockPicture : public HeadlessTest {};

constexpr double pi = 3.14159265358979323846;

struct Point {
    double x, y;
};

Point on_circle(int cx, int cy, double length, double degrees, double yscale) {
    double a = degrees * pi / 180;
    return {cx + length * std::cos(a), cy - length * std::sin(a) * yscale};
}

// The lit pixel farthest from the centre.
Point farthest_lit(int cx, int cy) {
    Point best{static_cast<double>(cx), static_cast<double>(cy)};
    double best_d = -1;
    for (int y = 0; y <= gfx::getmaxy(); ++y)
        for (int x = 0; x <= gfx::getmaxx(); ++x)
            if (gfx::getpixel(x, y) != 0) {
                double d = std::hypot(x - cx, y - cy);
                if (d > best_d) {
                    best_d = d;
                    best = {static_cast<double>(x), static_cast<double>(y)};
                }
            }
    return best;
}

// Hand tips: hour hand r - r/2 long at (12 - hour) * 30 + 90 - minutes/2
// degrees, minute hand r - r/4 long at (12 - position) * 30 + 90 degrees,
// the vertical parts corrected for the pixel shape as the library's circles
// are. Each hand is drawn alone on a blank screen, in light red on colour
// screens, and leaves fg_color and the normal solid line behind.
TEST_F(ClockPicture, HandTips) {
    struct Case {
        int adapter;
        bool hour_hand;
        int hour, minutes, position;
        double length, degrees;
    };
    const Case cases[] = {
        {gfx::VGA, true, 3, 0, 0, 75, 0},        {gfx::VGA, false, 3, 0, 0, 113, 90},
        {gfx::VGA, true, 12, 45, 9, 75, 68},     {gfx::VGA, false, 12, 45, 9, 113, 180},
        {gfx::EGA, true, 3, 0, 0, 75, 0},        {gfx::EGA, false, 3, 0, 0, 113, 90},
        {gfx::EGA, true, 12, 45, 9, 75, 68},     {gfx::EGA, false, 12, 45, 9, 113, 180},
        {gfx::VGA, true, 9, 30, 6, 75, 165},     {gfx::HERCMONO, true, 7, 15, 3, 75, 233},
        {gfx::CGA, false, 1, 0, 12, 113, 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "adapter " << c.adapter << (c.hour_hand ? " hour " : " minute ")
                                        << c.hour << ":" << c.minutes);
        start_screen(c.adapter);
        const double yscale = vertical_scale();
        const int cx = session.max_x / 4, cy = session.max_y / 2;
        gfx::setcolor(2);
        if (c.hour_hand)
            draw_hour_hand(1, cx, cy, 150, c.hour, c.minutes);
        else
            draw_minute_hand(1, cx, cy, 150, c.position);

        Point want = on_circle(cx, cy, c.length, c.degrees, yscale);
        Point got = farthest_lit(cx, cy);
        EXPECT_NEAR(got.x, want.x, 2.5);
        EXPECT_NEAR(got.y, want.y, 2.5);
        unsigned hand = shown_colour(session.color_mode == 1 ? 60 : session.fg_color);
        EXPECT_EQ(gfx::getpixel(static_cast<int>(std::lround((cx + want.x) / 2)),
                                static_cast<int>(std::lround((cy + want.y) / 2))),
                  hand);
        EXPECT_EQ(gfx::getcolor(), session.fg_color);
        gfx::LineSettings ls{};
        gfx::getlinesettings(&ls);
        EXPECT_EQ(ls.linestyle, gfx::SOLID_LINE);
        EXPECT_EQ(ls.thickness, gfx::NORM_WIDTH);
        pc::stop();
    }
}

// At 3:00 the hour hand lies along the x axis and is built from lines that
// start above and below the centre; the minute hand stands straight up and
// is built from lines that start left and right of it.
TEST_F(ClockPicture, HandsWidenTowardsTheHub) {
    start_screen(gfx::VGA);
    const int cx = 160, cy = 240;
    draw_hour_hand(1, cx, cy, 150, 3, 0);
    EXPECT_NE(gfx::getpixel(cx + 3, cy - 3), 0u);
    EXPECT_NE(gfx::getpixel(cx + 3, cy + 3), 0u);
    EXPECT_EQ(gfx::getpixel(cx + 60, cy - 3), 0u) << "tapering to the tip";
    gfx::cleardevice();
    draw_minute_hand(1, cx, cy, 150, 0);
    EXPECT_NE(gfx::getpixel(cx - 2, cy - 3), 0u);
    EXPECT_NE(gfx::getpixel(cx + 2, cy - 3), 0u);
    EXPECT_EQ(gfx::getpixel(cx - 3, cy - 90), 0u);
}

// A hand drawn and then drawn again with mode 0 leaves nothing behind, hub
// included.
TEST_F(ClockPicture, ErasingAHandLeavesNoTrace) {
    for (int adapter : {gfx::VGA, gfx::EGA, gfx::HERCMONO}) {
        SCOPED_TRACE(testing::Message() << "adapter " << adapter);
        start_screen(adapter);
        const int cx = session.max_x / 4, cy = session.max_y / 2;
        for (int hour = 1; hour <= 12; ++hour) {
            draw_minute_hand(1, cx, cy, 150, hour);
            draw_hour_hand(1, cx, cy, 150, hour, 45);
            EXPECT_GT(lit_in(cx - 8, cy - 8, cx + 8, cy + 8), 0);
            draw_hour_hand(0, cx, cy, 150, hour, 45);
            draw_minute_hand(0, cx, cy, 150, hour);
            EXPECT_EQ(lit_in(0, 0, gfx::getmaxx(), gfx::getmaxy()), 0) << hour;
        }
        pc::stop();
    }
}

// Numerals at their usual places on the circle of radius r, plain up to
// scale 2 and bold above; the ring of 1 stands at the top, inside.
TEST_F(ClockPicture, FaceNumeralsAndRings) {
    struct Case {
        int adapter;
        int scale;
        size_t draws_per_numeral;
    };
    const Case cases[] = {{gfx::VGA, 2, 1}, {gfx::VGA, 4, 4}, {gfx::EGA, 3, 4}, {gfx::HERCMONO, 4, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "adapter " << c.adapter << " scale " << c.scale);
        start_screen(c.adapter);
        const double yscale = vertical_scale();
        const int cx = session.max_x / 4, cy = session.max_y / 2, r = 150;
        gfx::settextjustify(gfx::LEFT_TEXT, gfx::TOP_TEXT);
        pc::clear_trace();
        draw_clock_face(cx, cy, r, c.scale);

        std::vector<TextDraw> draws = text_draws();
        ASSERT_EQ(draws.size(), 12 * c.draws_per_numeral);
        for (int i = 1; i <= 12; ++i) {
            SCOPED_TRACE(i);
            const TextDraw& d = draws[(i - 1) * c.draws_per_numeral];
            EXPECT_EQ(d.text, std::to_string(i));
            Point want = on_circle(cx, cy, r, (12 - i) * 30 + 90, yscale);
            EXPECT_NEAR(d.x, want.x, 1.5);
            EXPECT_NEAR(d.y, want.y, 1.5);
            EXPECT_EQ(d.colour, session.color_mode == 1 ? 59 : session.fg_color);
        }
        // The ring of 1 at the top, 120 pixels out (corrected), radius 3.
        int ring_top = static_cast<int>(std::lround(cy - 120 * yscale));
        EXPECT_NE(lit_in(cx - 1, ring_top - 4, cx + 1, ring_top - 2), 0);
        EXPECT_EQ(gfx::getpixel(cx, ring_top), 0u);
        // The hub.
        EXPECT_NE(lit_in(cx + 5, cy - 1, cx + 7, cy + 1), 0);

        gfx::TextSettings ts{};
        gfx::gettextsettings(&ts);
        EXPECT_EQ(ts.horiz, gfx::CENTER_TEXT);
        EXPECT_EQ(ts.vert, gfx::CENTER_TEXT);
        EXPECT_EQ(ts.charsize, 0);
        gfx::LineSettings ls{};
        gfx::getlinesettings(&ls);
        EXPECT_EQ(ls.linestyle, gfx::SOLID_LINE);
        EXPECT_EQ(ls.thickness, gfx::NORM_WIDTH);
        EXPECT_EQ(gfx::getcolor(), session.fg_color);
        pc::stop();
    }
}

// The face is yellow on colour screens; the eyes' irises sit r/3 either
// side of the centre and (r/40) * 11 above it.
TEST_F(ClockPicture, Smile) {
    for (int adapter : {gfx::VGA, gfx::HERCMONO}) {
        SCOPED_TRACE(testing::Message() << "adapter " << adapter);
        start_screen(adapter);
        const int cx = session.max_x / 4, cy = session.max_y / 2;
        gfx::setcolor(session.fg_color);
        draw_clock_smile(cx, cy, 150);
        unsigned colour = shown_colour(session.color_mode == 1 ? 62 : session.fg_color);
        const int eye_y = cy - 33;
        for (int ex : {cx - 50, cx + 50}) {
            EXPECT_EQ(gfx::getpixel(ex, eye_y), 0u);                     // inside the pupil
            EXPECT_NE(lit_in(ex + 5, eye_y - 1, ex + 7, eye_y + 1, static_cast<int>(colour)), 0);
            EXPECT_NE(lit_in(ex + 11, eye_y - 1, ex + 13, eye_y + 1, static_cast<int>(colour)), 0);
        }
        EXPECT_EQ(gfx::getcolor(), session.fg_color);
        gfx::LineSettings ls{};
        gfx::getlinesettings(&ls);
        EXPECT_EQ(ls.thickness, gfx::NORM_WIDTH);
        pc::stop();
    }
}

} // namespace
