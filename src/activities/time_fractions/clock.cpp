// SPDX-License-Identifier: GPL-3.0-or-later
// The analogue clock. Every point is found by drawing an arc in colour 0
// (invisible on the black background) and reading its end point back, so
// the points lie on the graphics library's own circles, corrected for the
// shape of the screen's pixels.
#include "activities/time_fractions/clock.h"

#include <cstdint>

#include "kit/screen.h"
#include "platform/graphics.h"
#include "shell/session_state.h"

namespace {

struct Point {
    int x, y;
};

// r divided as an unsigned 16-bit number.
int part_of(int r, unsigned divisor) { return static_cast<uint16_t>(r) / divisor; }

// Angle sums are 16-bit and wrap.
int16_t angle(int value) { return static_cast<int16_t>(value); }

// Draws the arc (in the current colour) and returns its end point.
Point arc_end(int cx, int cy, int start, int end, int radius) {
    gfx::arc(cx, cy, start, end, radius);
    gfx::ArcCoords coords{};
    gfx::getarccoords(&coords);
    return {coords.xend, coords.yend};
}

int hand_colour(int mode) {
    if (mode != 1) return 0;
    return session.color_mode == 1 ? 60 : session.fg_color;
}

// The hub in the hand's colour (so erasing a hand erases the hub too).
void draw_hub(int cx, int cy) {
    gfx::setlinestyle(gfx::SOLID_LINE, 0, gfx::NORM_WIDTH);
    gfx::setlinestyle(gfx::SOLID_LINE, 0, gfx::THICK_WIDTH);
    gfx::circle(cx, cy, 6);
    gfx::setlinestyle(gfx::SOLID_LINE, 0, gfx::NORM_WIDTH);
    gfx::setcolor(session.fg_color);
}

} // namespace

void draw_clock_face(int cx, int cy, int r, int numeral_scale) {
    Point ring[13];
    Point numeral[13];
    gfx::settextjustify(gfx::CENTER_TEXT, gfx::CENTER_TEXT);
    for (int n = 12; n >= 1; --n) {
        int16_t base = angle((12 - n) * 30);
        gfx::setcolor(0);
        ring[n] = arc_end(cx, cy, angle(base + 90), angle(base + 120), r - part_of(r, 5));
        numeral[n] = arc_end(cx, cy, angle(base + 60), angle(base + 90), r);
        gfx::setcolor(session.fg_color);
    }
    set_text_scale(numeral_scale);
    gfx::settextjustify(gfx::CENTER_TEXT, gfx::CENTER_TEXT);
    set_color_if_color(59);
    for (int i = 1; i <= 12; ++i) {
        gfx::circle(ring[i].x, ring[i].y, 3);
        gfx::circle(ring[i].x, ring[i].y, 2);
        char digits[3] = {};
        if (i >= 10) {
            digits[0] = '1';
            digits[1] = static_cast<char>('0' + i - 10);
        } else {
            digits[0] = static_cast<char>('0' + i);
        }
        if (numeral_scale <= 2)
            gfx::outtextxy(numeral[i].x, numeral[i].y, digits);
        else
            draw_bold_text(numeral[i].x, numeral[i].y, 0, digits);
    }
    gfx::setlinestyle(gfx::SOLID_LINE, 0, gfx::THICK_WIDTH);
    gfx::circle(cx, cy, 6);
    gfx::setlinestyle(gfx::SOLID_LINE, 0, gfx::NORM_WIDTH);
    gfx::setcolor(session.fg_color);
}

// A thick wedge from the hub to the tip, half as long as the radius,
// turned half a degree clockwise per minute past the hour.
void draw_hour_hand(int mode, int cx, int cy, int r, int hour, int minutes) {
    int16_t base = angle(angle((11 - hour) * 30) - minutes / 2);
    gfx::setcolor(0);
    Point tip = arc_end(cx, cy, angle(base + 90), angle(base + 120), r - part_of(r, 2));
    gfx::setcolor(hand_colour(mode));
    gfx::setlinestyle(gfx::SOLID_LINE, 0, gfx::THICK_WIDTH);
    bool near_vertical = hour == 1 || hour == 5 || hour == 6 || hour == 7 || hour == 11 || hour == 12;
    gfx::line(cx, cy, tip.x, tip.y);
    if (near_vertical) {
        gfx::line(cx - 3, cy, tip.x, tip.y);
        gfx::line(cx + 3, cy, tip.x, tip.y);
    } else {
        gfx::line(cx, cy + 3, tip.x, tip.y);
        gfx::line(cx, cy - 3, tip.x, tip.y);
    }
    draw_hub(cx, cy);
}

// Longer and narrower than the hour hand: three quarters of the radius.
void draw_minute_hand(int mode, int cx, int cy, int r, int position) {
    int16_t base = angle((11 - position) * 30);
    gfx::setcolor(0);
    Point tip = arc_end(cx, cy, angle(base + 90), angle(base + 120), r - part_of(r, 4));
    gfx::setcolor(hand_colour(mode));
    bool near_vertical = position == 0 || position == 1 || position == 5 || position == 6 ||
                         position == 7 || position == 11 || position == 12;
    gfx::setlinestyle(gfx::SOLID_LINE, 0, gfx::NORM_WIDTH);
    gfx::line(cx, cy, tip.x, tip.y);
    gfx::setlinestyle(gfx::SOLID_LINE, 0, gfx::THICK_WIDTH);
    if (near_vertical) {
        gfx::line(cx - 2, cy, tip.x, tip.y);
        gfx::line(cx + 2, cy, tip.x, tip.y);
    } else {
        gfx::line(cx, cy + 2, tip.x, tip.y);
        gfx::line(cx, cy - 2, tip.x, tip.y);
    }
    draw_hub(cx, cy);
}

// Eyes with lids and brows, and two smile lines, over the clock.
void draw_clock_smile(int cx, int cy, int r) {
    gfx::setlinestyle(gfx::SOLID_LINE, 0, gfx::THICK_WIDTH);
    set_color_if_color(62);
    const int eye_x[2] = {cx - part_of(r, 3), cx + part_of(r, 3)};
    for (int ex : eye_x) {
        gfx::setlinestyle(gfx::SOLID_LINE, 0, gfx::THICK_WIDTH);
        gfx::arc(ex, cy - part_of(r, 8), 40, 140, part_of(r, 4));
        gfx::arc(ex, cy - part_of(r, 5), 40, 140, part_of(r, 4));
        gfx::setlinestyle(gfx::SOLID_LINE, 0, gfx::THICK_WIDTH);
        gfx::arc(ex, cy - part_of(r, 3), 220, 320, part_of(r, 4));
        gfx::setlinestyle(gfx::SOLID_LINE, 0, gfx::THICK_WIDTH);
        gfx::circle(ex, cy - part_of(r, 40) * 11, 12);
        gfx::circle(ex, cy - part_of(r, 40) * 11, 6);
    }
    gfx::arc(cx, cy, 210, 336, part_of(r, 2));
    gfx::arc(cx, cy - part_of(r, 10) * 2, 232, 316, r - part_of(r, 3));
    gfx::setlinestyle(gfx::SOLID_LINE, 0, gfx::NORM_WIDTH);
    gfx::setcolor(session.fg_color);
}
