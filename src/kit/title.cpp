// SPDX-License-Identifier: GPL-3.0-or-later
// The title screen: the maker's logo, two bursts of random digits, symbols
// and shapes with rising beeps, and the framed title panel, ending with the
// title tune. No key is read here; keys pressed meanwhile wait for the
// sign-in.
#include "kit/title.h"

#include <string>

#include "kit/screen.h"
#include "kit/sound.h"
#include "kit/spoken.h"
#include "language/language.h"
#include "platform/graphics.h"
#include "platform/speaker_clock.h"
#include "shell/session_state.h"

namespace {

// The maker's name as two big initials and the rest of each word. The rest
// of the first word stands high beside its initial, the rest of the second
// low beside its own, so initials open at the upper and lower right suit.
const char logo_initials[2][2] = {"L", "P"};
const char logo_word_rests[2][8] = {"iro", "ento"};
const char logo_software[] = "  s o f t w a r e";

// The small print beside the ring. The two lines stand two pixels apart, so
// each keeps to its own side of the common centre.
const char logo_small_print[2][24] = {"Copyright          ", "              1991"};

const char digit_texts[10][2] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
const char symbol_texts[10][2] = {"+", "-", "X", "?", "=", "A", "B", "C", "0", "1"};

using gfx::CENTER_TEXT;

// A plate in fg_color over the logo with the logo in black on it; random
// shapes may have covered it.
void restore_logo() {
    gfx::setfillstyle(gfx::SOLID_FILL, session.fg_color);
    gfx::setcolor(session.fg_color);
    const int ux = session.max_x / 10;
    const int uy = session.max_y / 10;
    gfx::bar(ux - ux / 5, uy / 6, 3 * ux + ux / 3 + ux / 10, 3 * uy - uy / 6);
    draw_logo(0);
}

void first_burst() {
    const int max_x = session.max_x;
    const int max_y = session.max_y;
    for (int i = 0; i <= 4; ++i) {
        beep(880 + 60 * i, 100);

        int size = pc::rand() % 3 + 8;
        int x = pc::rand() % (max_x - max_x / 5) + max_x / 10;
        int y = pc::rand() % (max_y - max_y / 4) + max_y / 5;
        set_color_if_color(pc::rand() % 6 + 57);
        draw_heavy_text(x, y, size, digit_texts[pc::rand() % 10]);
        wait_ms(session.speed_factor * 1);

        size = pc::rand() % 4 + 7;
        x = pc::rand() % (max_x - max_x / 5) + max_x / 10;
        y = pc::rand() % (max_y - max_y / 4) + max_y / 10;
        set_color_if_color(pc::rand() % 6 + 57);
        draw_heavy_text(x, y, size, symbol_texts[pc::rand() % 10]);
        wait_ms(session.speed_factor * 1);

        gfx::setfillstyle(gfx::SOLID_FILL, session.fg_color);
        if (i == 4) restore_logo();
    }
}

void second_burst() {
    const int max_x = session.max_x;
    const int max_y = session.max_y;
    const int w = max_x - max_x / 3;
    const int h = max_y - max_y / 3;
    for (int i = 0; i <= 3; ++i) {
        // Arguments are drawn left to right, one rand() each.
        const int ux = session.unit_x;
        const int uy = session.unit_y;
        beep(440 + 120 * i, 60 + 10 * i);

        int x = pc::rand() % w + max_x / 4;
        int y = pc::rand() % h + max_y / 10;
        gfx::setfillstyle(gfx::SOLID_FILL, session.fg_color);
        set_color_if_color(pc::rand() % 6 + 57);
        const int start = pc::rand() % 30;
        const int end = pc::rand() % 360;
        const int radius = pc::rand() % ux;
        gfx::pieslice(x, y, start, end, radius);
        wait_ms(session.speed_factor * 1);

        x = pc::rand() % w + max_x / 10;
        y = pc::rand() % h + max_y / 10;
        set_color_if_color(pc::rand() % 6 + 57);
        gfx::pieslice(x, y, 0, 360, pc::rand() % ux);
        wait_ms(session.speed_factor * 1);

        const int bx = pc::rand() % (3 * ux) + 3 * ux;
        const int by = pc::rand() % (3 * uy) + 2 * uy;
        if (session.color_mode == 1) {
            gfx::setfillstyle(gfx::SOLID_FILL, pc::rand() % 6 + 57);
        } else {
            gfx::setfillstyle(gfx::SOLID_FILL, session.fg_color);
        }
        const int bw = pc::rand() % (3 * ux);
        const int bh = pc::rand() % (3 * ux);
        gfx::bar(bx, by, bx + bw, by + bh);
        wait_ms(session.speed_factor * 1);

        restore_logo();
    }
}

// The underline, the spaced word, the small print, the TM mark and the ring,
// in black on the plate.
void logo_small_parts() {
    const int ux = session.unit_x;
    const int uy = session.unit_y;
    gfx::setcolor(0);
    set_text_scale(3);
    gfx::line(ux - ux / 9, 3 * uy - uy / 4, 3 * ux + ux / 3, 3 * uy - uy / 4);
    gfx::outtextxy(2 * ux - ux / 20, 3 * uy - uy / 3, logo_software);
    set_text_scale(2);
    gfx::outtextxy(2 * ux + ux / 6, uy - uy / 3 - uy / 20, logo_small_print[0]);
    gfx::outtextxy(2 * ux + ux / 6, uy - uy / 3 - uy / 10, logo_small_print[1]);
    gfx::settextstyle(gfx::DEFAULT_FONT, gfx::HORIZ_DIR, 1);
    gfx::outtextxy(3 * ux + ux / 11, uy + uy / 5, "TM");
    // The ring around the C: on 200 lines a quarter of a unit down would
    // be too small to see, so it is never narrower than an eighth across.
    const int ring = uy / 4 > ux / 8 ? uy / 4 : ux / 8;
    gfx::circle(ux + ux / 4 + ux / 12, uy / 2, ring);
}

// The panel whose black centre opens outward and leaves a frame.
void title_panel() {
    session.unit_x = session.max_x / 14;
    session.unit_y = session.max_y / 10;
    const int ux = session.unit_x;
    const int uy = session.unit_y;
    if (session.color_mode == 1) {
        gfx::setfillstyle(gfx::SOLID_FILL, 59);
    } else {
        gfx::setfillstyle(gfx::SOLID_FILL, session.fg_color);
    }
    gfx::bar(ux, 3 * uy, 13 * ux, 7 * uy);
    gfx::setcolor(session.fg_color);
    gfx::setfillstyle(gfx::EMPTY_FILL, 0);
    gfx::bar(6 * ux, 4 * uy, 8 * ux, 6 * uy);
    for (int i = 0; i <= 11; ++i) {
        gfx::bar(5 * ux - i * (ux / 3), 4 * uy - i * (uy / 12),
                 9 * ux + i * (ux / 3), 6 * uy + i * (uy / 12));
    }
    gfx::setlinestyle(gfx::SOLID_LINE, 0, gfx::THICK_WIDTH);
    set_color_if_color(62);
    gfx::rectangle(ux, 3 * uy, 13 * ux, 7 * uy);
    gfx::setcolor(session.fg_color);
}

void title_text() {
    const int ux = session.unit_x;
    const int uy = session.unit_y;
    set_text_scale(7);
    const int triangle_colour = session.color_mode > 0 ? 58 : session.fg_color;
    draw_dot_triangle(1, 2 * ux, 5 * uy - uy / 2, triangle_colour);
    draw_dot_triangle(0, 12 * ux - ux / 5, 5 * uy - uy / 2, triangle_colour);
    set_color_if_color(58);
    draw_heavy_text(7 * ux, 5 * uy, 0, "Tallybrook 1+2");
    gfx::settextstyle(gfx::DEFAULT_FONT, gfx::HORIZ_DIR, 1);
    gfx::outtextxy(12 * ux - ux / 4, 4 * uy - uy / 7, "TM");
    // TRANSLATORS: under the program's name on the title screen; {1} is the version number.
    const std::string version = compose_text(tr("Version {1}"), "1.0");
    gfx::outtextxy(7 * ux, 6 * uy + uy / 6, version.c_str());
    gfx::setcolor(session.fg_color);
}

} // namespace

void draw_logo(int colour) {
    session.unit_x = session.max_x / 5;
    session.unit_y = session.max_y / 10;
    gfx::settextjustify(CENTER_TEXT, gfx::BOTTOM_TEXT);
    gfx::setcolor(colour);
    set_text_scale(7);
    int ux = session.unit_x;
    const int uy = session.unit_y;
    draw_heavy_text(ux - ux / 5, 2 * uy, 0, logo_initials[0]);
    draw_heavy_text(ux + ux / 5, 2 * uy, 0, logo_initials[1]);

    session.unit_x = session.max_x / 10;
    ux = session.unit_x;
    set_text_scale(3);
    gfx::outtextxy(2 * ux - ux / 16, 2 * uy - uy / 2, logo_word_rests[0]);
    gfx::outtextxy(3 * ux - ux / 3 + ux / 20, 2 * uy - uy / 5, logo_word_rests[1]);
    if (colour == 0) gfx::setcolor(session.fg_color);
}

void show_title_screen() {
    gfx::clearviewport();
    // The first colour comes from the generator before it is seeded, so it
    // is the same on every run.
    draw_logo(session.color_mode > 0 ? pc::rand() % 7 + 56 : session.fg_color);
    pc::srand(static_cast<unsigned>(pc::time_of_day()));
    first_burst();
    second_burst();
    logo_small_parts();
    title_panel();
    title_text();
    play_tune(title_tune);
}
