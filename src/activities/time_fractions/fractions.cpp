// SPDX-License-Identifier: GPL-3.0-or-later
// The fractions lesson: picture screens stepped through with the space bar,
// ending with the cut-the-pie screen. Nothing is asked or scored.
#include "activities/time_fractions/fractions.h"
#include "activities/time_fractions/pie.h"
#include "activities/time_fractions/time_fractions.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "kit/entry.h"
#include "kit/screen.h"
#include "kit/sound.h"
#include "kit/spoken.h"
#include "language/language.h"
#include "platform/speech.h"
#include "platform/graphics.h"
#include "shell/session_state.h"

namespace {

using gfx::CENTER_TEXT;

// k tenths of a second.
// What the fractions lesson says aloud: the two first pages' words, and
// each later page's fraction by its name; each with the key that goes on.
enum FractionSpoken { SAY_FRACTION_NAME, SAY_CHART, SAY_HALVES_AND_QUARTERS };
const char* const fraction_spoken[] = {
    // TRANSLATORS: read aloud: {1} is a fraction's name ("One Quarter") as its page shows it.
    N_("{1}."),
    N_("One whole, one half, one quarter, one eighth."),
    N_("One whole is two halves. One whole is four quarters."),
};

void wait_tenths(int k) { wait_ms(session.speed_factor * k); }

// The picture screens' units: thirtieths of the width, 24ths of the height.
void set_picture_units() {
    session.unit_x = static_cast<int16_t>(session.max_x / 30);
    session.unit_y = static_cast<int16_t>(session.max_y / 24);
}

void set_page_units() {
    session.unit_x = static_cast<int16_t>(session.max_x / 10);
    session.unit_y = static_cast<int16_t>(session.max_y / 12);
}

// Cutting lines are drawn piece by piece, every other piece in black, so
// they look dashed; a beep sounds each time the colour turns visible again.
void dash_toggle(int beep_ms) {
    if (gfx::getcolor() == session.fg_color) {
        gfx::setcolor(0);
    } else {
        gfx::setcolor(session.fg_color);
        beep(880, beep_ms);
    }
}

void thick_shape_line() { gfx::setlinestyle(gfx::SOLID_LINE, 1, gfx::THICK_WIDTH); }

// Four texts at four points, in the current colour.
struct Point {
    int x, y;
};

template <int N>
void texts_at(const Point (&points)[N], const char* text) {
    for (const Point& p : points) gfx::outtextxy(p.x, p.y, text);
}

// A text of one or more lines ("\n" between them), `pitch` apart, centred
// as a block on y. The lines are one text so that a language breaks its
// words where it needs to.
void lines_centred_at(int x, int y, int pitch, const char* text) {
    int count = 1;
    for (const char* c = text; *c; ++c)
        if (*c == '\n') ++count;
    int line_y = y - (count - 1) * pitch / 2;
    while (*text) {
        const char* end = std::strchr(text, '\n');
        const size_t length = end ? static_cast<size_t>(end - text) : std::strlen(text);
        char line[64];
        std::snprintf(line, sizeof line, "%.*s", static_cast<int>(length), text);
        gfx::outtextxy(x, line_y, line);
        line_y += pitch;
        text += end ? length + 1 : length;
    }
}

} // namespace

void run_fractions() {
    gfx::clearviewport();
    gfx::settextjustify(CENTER_TEXT, CENTER_TEXT);
    draw_title_tab(3);
    show_fraction_chart();

    gfx::clearviewport();
    draw_title_tab(3);
    show_halves_and_quarters();

    // TRANSLATORS: a fraction's name above its label, in the right part of the screen.
    show_fraction_page(1, 4, tr("One Quarter"), "1", "4");
    show_fraction_page(1, 3, tr("One Third"), "1", "3");
    show_fraction_page(1, 2, tr("One Half"), "1", "2");
    show_fraction_page(3, 4, tr("Three Quarters"), "3", "4");

    run_cut_the_pie();
}

void show_fraction_page(int numerator, int denominator, const char* name, const char* numerator_text,
                        const char* denominator_text) {
    gfx::clearviewport();
    draw_title_tab(3);

    gfx::setlinestyle(gfx::SOLID_LINE, 0, gfx::THICK_WIDTH);
    set_color_if_color(60);
    draw_pie(session.max_x / 3, session.max_y / 2, 100, numerator, denominator);
    gfx::setcolor(session.fg_color);

    set_page_units();
    set_text_scale(4);
    gfx::outtextxy(session.max_x / 10 * 6, session.max_y / 5, name);
    set_text_scale(7);
    draw_fraction_label(6, 6, numerator_text, denominator_text);
    char sentence[SPOKEN_SIZE];
    compose_spoken(sentence, sizeof sentence, tr(fraction_spoken[SAY_FRACTION_NAME]), name);
    wait_space_bar(3, sentence);
}

void show_fraction_chart() {
    set_picture_units();
    const int u = session.unit_x;
    const int v = session.unit_y;
    const int circle_y = session.max_y / 4;

    // The circle's top and bottom as the library draws it on this screen.
    gfx::setcolor(0);
    gfx::arc(24 * u, circle_y, 90, 270, 2 * u);
    gfx::ArcCoords arc{};
    gfx::getarccoords(&arc);
    const int yend = arc.yend;
    const int p1 = arc.ystart - yend;  // negative: upwards, the circle's height
    gfx::setcolor(session.fg_color);

    set_text_scale(3);
    gfx::settextjustify(CENTER_TEXT, CENTER_TEXT);

    // One whole.
    thick_shape_line();
    set_color_if_color(58);
    gfx::circle(24 * u, circle_y, 2 * u);
    gfx::rectangle(5 * u, 4 * v, 9 * u, 8 * v);
    gfx::setcolor(session.fg_color);
    set_text_scale(4);
    // TRANSLATORS: the fraction chart's names, each in the middle of the screen between a
    // square and a circle (about a third of the screen's width).
    gfx::outtextxy(session.max_x / 2, 6 * v, tr("one whole"));
    wait_tenths(30);
    draw_fraction_label(2, 6, "1", "1");
    draw_fraction_label(28, 6, "1", "1");
    wait_tenths(30);

    // The halving lines: up through the circle, down through the square.
    gfx::setlinestyle(gfx::SOLID_LINE, 0, gfx::NORM_WIDTH);
    for (int k = 1; k <= 12; ++k) {
        gfx::moveto(24 * u, yend + k * (p1 / 12));
        gfx::linerel(0, p1 / 12);
        gfx::moveto(7 * u, 4 * v + k * ((4 * v) / 12));
        gfx::linerel(0, (8 * v - 4 * v) / 12);
        wait_tenths(2);
        dash_toggle(80);
    }
    wait_tenths(20);

    // One half.
    thick_shape_line();
    set_color_if_color(58);
    gfx::rectangle(7 * u, 9 * v + v / 3, 9 * u, 13 * v + v / 3);
    gfx::setfillstyle(gfx::EMPTY_FILL, 0);
    gfx::pieslice(24 * u, 12 * v - v / 4, 270, 89, 2 * u);
    gfx::setcolor(session.fg_color);
    gfx::outtextxy(session.max_x / 2, 11 * v, tr("one half"));
    wait_tenths(30);
    draw_fraction_label(3, 11, "1", "2");
    draw_fraction_label(27, 11, "1", "2");
    wait_tenths(30);

    // The quartering lines, across the halves.
    gfx::setlinestyle(gfx::DASHED_LINE, 0, gfx::NORM_WIDTH);
    for (int k = 1; k <= 8; ++k) {
        gfx::moveto(22 * u + k * ((2 * u) / 10), 12 * v - v / 7);
        gfx::linerel((4 * u) / 8, 0);
        gfx::moveto(7 * u + k * ((2 * u) / 8), 11 * v + v / 3);
        gfx::linerel((9 * u - 7 * u) / 8, 0);
        wait_tenths(2);
        dash_toggle(40);
    }
    wait_tenths(20);

    // One quarter.
    gfx::setlinestyle(gfx::SOLID_LINE, 0, gfx::THICK_WIDTH);
    gfx::setfillstyle(gfx::EMPTY_FILL, 0);
    set_color_if_color(58);
    gfx::rectangle(7 * u, 16 * v - v / 2, 9 * u, 18 * v - v / 2);
    gfx::pieslice(24 * u, 15 * v, 180, 270, 2 * u);
    gfx::setcolor(session.fg_color);
    gfx::outtextxy(session.max_x / 2, 16 * v, tr("one quarter"));
    wait_tenths(30);
    draw_fraction_label(4, 16, "1", "4");
    draw_fraction_label(26, 16, "1", "4");
    wait_tenths(30);

    // The eighth lines: along the middle of the quarter, down the square.
    gfx::setlinestyle(gfx::DASHED_LINE, 0, gfx::NORM_WIDTH);
    for (int k = 0; k <= 5; ++k) {
        gfx::moveto(24 * u - k * ((3 * u) / 10), 15 * v - v / 5 + k * ((3 * u) / 10));
        gfx::linerel(-((3 * u) / 15), (3 * u) / 15);
        gfx::moveto(8 * u, 16 * v - v / 2 + k * ((4 * v) / 10));
        gfx::linerel(0, (4 * u) / 10);
        wait_tenths(2);
        dash_toggle(40);
    }
    wait_tenths(20);

    // One eighth.
    gfx::setlinestyle(gfx::SOLID_LINE, 0, gfx::THICK_WIDTH);
    set_color_if_color(58);
    gfx::rectangle(8 * u, 20 * v - v / 2, 9 * u, 22 * v - v / 2);
    gfx::pieslice(24 * u, 19 * v, 225, 270, 2 * u);
    gfx::setcolor(session.fg_color);
    gfx::outtextxy(session.max_x / 2, 20 * v, tr("one eighth"));
    wait_tenths(30);
    draw_fraction_label(5, 20, "1", "8");
    draw_fraction_label(25, 20, "1", "8");
    wait_tenths(40);

    set_page_units();
    wait_space_bar(3, tr(fraction_spoken[SAY_CHART]));
}

void show_halves_and_quarters() {
    set_picture_units();
    const int u = session.unit_x;
    const int v = session.unit_y;
    const int max_x = session.max_x;
    gfx::settextjustify(CENTER_TEXT, CENTER_TEXT);

    // The whole circle and square.
    set_color_if_color(61);
    thick_shape_line();
    gfx::circle(8 * u, 14 * v, 4 * u);
    thick_shape_line();
    gfx::rectangle(20 * u, 10 * v, 28 * u, 18 * v);
    gfx::setcolor(session.fg_color);

    set_text_scale(4);
    // "one" above "whole" in the middle of each shape, two units apart.
    const Point middles[] = {{8 * u, 14 * v - v / 2}, {24 * u, 14 * v - v / 2}};
    // TRANSLATORS: in the middle of a circle and of a square, about 8 letters wide: break the
    // lines with \n.
    const char* const one_whole = tr("one\nwhole");
    for (const Point& p : middles) lines_centred_at(p.x, p.y, 2 * v, one_whole);
    wait_tenths(30);
    gfx::setcolor(0);
    for (const Point& p : middles) lines_centred_at(p.x, p.y, 2 * v, one_whole);
    gfx::setcolor(session.fg_color);

    // The cut across both.
    set_color_if_color(61);
    thick_shape_line();
    gfx::line(4 * u, 14 * v, 12 * u, 14 * v);
    thick_shape_line();
    gfx::line(20 * u, 14 * v, 28 * u, 14 * v);

    // The upper halves are lifted half a unit.
    gfx::setcolor(0);
    thick_shape_line();
    gfx::arc(8 * u, 14 * v, 0, 180, 4 * u);
    thick_shape_line();
    gfx::rectangle(20 * u, 10 * v, 28 * u, 14 * v - v / 5);
    gfx::setcolor(session.fg_color);
    gfx::setfillstyle(gfx::EMPTY_FILL, 0);
    set_color_if_color(61);
    thick_shape_line();
    gfx::pieslice(8 * u, 14 * v - v / 2, 0, 180, 4 * u);
    thick_shape_line();
    gfx::rectangle(20 * u, 10 * v, 28 * u, 14 * v - v / 2);
    gfx::setcolor(session.fg_color);

    const Point halves[] = {{8 * u, 6 * v}, {8 * u, 21 * v}, {24 * u, 7 * v}, {24 * u, 20 * v}};
    texts_at(halves, "1/2");
    wait_tenths(30);
    gfx::setcolor(0);
    texts_at(halves, "1/2");

    // Still in black: the circle's right quarters and the square's left
    // quarters are wiped.
    thick_shape_line();
    gfx::pieslice(8 * u, 14 * v - v / 2, 0, 90, 4 * u);
    gfx::setfillstyle(gfx::EMPTY_FILL, 0);
    thick_shape_line();
    gfx::pieslice(8 * u, 14 * v, 270, 360, 4 * u);
    thick_shape_line();
    gfx::pieslice(8 * u - max_x / 200, 14 * v, 270, 360, 4 * u);
    thick_shape_line();
    gfx::pieslice(8 * u + 2, 14 * v, 270, 360, 4 * u);
    thick_shape_line();
    gfx::rectangle(20 * u, 10 * v, 24 * u, 14 * v - v / 2);
    thick_shape_line();
    gfx::rectangle(20 * u, 14 * v, 24 * u, 18 * v);
    gfx::setcolor(session.fg_color);

    const Point quarters[] = {{3 * u, 9 * v},           {3 * u, 18 * v},          {14 * u - u / 2, 9 * v},
                              {14 * u - u / 2, 18 * v}, {21 * u, 8 * v - v / 3},  {27 * u, 8 * v - v / 3},
                              {21 * u, 20 * v - v / 2}, {27 * u, 20 * v - v / 2}};
    texts_at(quarters, "1/4");

    // The quarters apart: the circle's right ones move right, the square's
    // left ones left, by half a vertical unit.
    set_color_if_color(61);
    thick_shape_line();
    gfx::pieslice(8 * u + v / 2, 14 * v - v / 2, 0, 90, 4 * u);
    thick_shape_line();
    gfx::pieslice(8 * u, 14 * v - v / 2, 90, 180, 4 * u);
    thick_shape_line();
    gfx::pieslice(8 * u, 14 * v, 180, 270, 4 * u);
    thick_shape_line();
    gfx::pieslice(8 * u + v / 2, 14 * v, 270, 360, 4 * u);
    thick_shape_line();
    gfx::rectangle(20 * u - v / 2, 10 * v, 24 * u - v / 2, 14 * v - v / 2);
    thick_shape_line();
    gfx::rectangle(20 * u - v / 2, 14 * v, 24 * u - v / 2, 18 * v);
    thick_shape_line();
    gfx::rectangle(24 * u, 10 * v, 28 * u, 14 * v - v / 2);
    thick_shape_line();
    gfx::rectangle(24 * u, 14 * v, 28 * u, 18 * v);
    gfx::setcolor(session.fg_color);

    wait_tenths(30);
    set_page_units();
    wait_space_bar(3, tr(fraction_spoken[SAY_HALVES_AND_QUARTERS]));
}
