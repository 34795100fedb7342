// SPDX-License-Identifier: GPL-3.0-or-later
// Pies cut into slices by a running remainder, and stacked fraction labels.
#include "activities/time_fractions/pie.h"

#include "kit/sound.h"
#include "platform/graphics.h"
#include "shell/session_state.h"

// The slices differ by at most one degree and together make 360. Unshaded
// pies are cut slice by slice with a rising beep; otherwise the first
// `shaded` slices are filled afterwards, silently.
void draw_pie(int cx, int cy, int r, int shaded, int parts) {
    // A slice count beyond the pie would divide by zero below.
    if (shaded > parts) shaded = parts;

    gfx::setfillstyle(gfx::EMPTY_FILL, 0);
    int start = 0;
    int remaining = 360;
    for (int i = 0; i < parts; ++i) {
        int step = remaining / (parts - i);
        gfx::pieslice(cx, cy, start, start + step, r);
        remaining -= step;
        start += step;
        if (shaded == 0) {
            beep(i * 40 + 880, 80);
            wait_ms(session.speed_factor * 5);
        }
    }
    if (shaded == 0) return;

    gfx::setfillstyle(gfx::INTERLEAVE_FILL, session.fg_color);
    start = 0;
    remaining = 360;
    for (int j = 0; j < shaded; ++j) {
        int step = remaining / (parts - j);
        gfx::pieslice(cx, cy, start, start + step, r);
        remaining -= step;
        start += step;
    }
}

// A bar twice as wide as the denominator at (col * unit_x, row * unit_y),
// the numerator centred above it and the denominator below.
void draw_fraction_label(int col, int row, const char* numerator, const char* denominator) {
    int x0 = col * session.unit_x;
    int y0 = row * session.unit_y;
    int w = gfx::textwidth(denominator);
    int h = gfx::textheight(denominator);
    gfx::setlinestyle(gfx::SOLID_LINE, 1, gfx::THICK_WIDTH);
    gfx::moveto(x0, y0);
    gfx::lineto(x0 + 2 * w, y0);
    gfx::settextjustify(gfx::CENTER_TEXT, gfx::CENTER_TEXT);
    gfx::setlinestyle(gfx::SOLID_LINE, 1, gfx::NORM_WIDTH);
    gfx::outtextxy(x0 + w, y0 - (h / 4) * 3, numerator);
    gfx::outtextxy(x0 + w, y0 + h / 2, denominator);
}
