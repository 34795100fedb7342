// SPDX-License-Identifier: GPL-3.0-or-later
// Cut the pie: the child presses 2 to 9 and the pie is cut into that many
// slices with one shaded, beside the fraction; Esc ends the screen.
#include "activities/time_fractions/pie.h"
#include "activities/time_fractions/time_fractions.h"

#include <cstdint>
#include <cstdio>

#include "kit/entry.h"
#include "kit/screen.h"
#include "kit/sound.h"
#include "kit/spoken.h"
#include "language/language.h"
#include "platform/speech.h"
#include "platform/console.h"
#include "platform/graphics.h"
#include "shell/session_state.h"

namespace {

constexpr int KEY_ESC = 27;
constexpr int PIE_RADIUS = 100;

// What Cut the Pie says aloud: the question, then one piece of the pie as
// it is cut into 2 to 9 pieces. Each piece is a whole sentence, so that a
// language whose words agree with the piece's name says it its own way.
enum CutThePieSpoken { SAY_HOW_MANY };
const char* const cut_the_pie_spoken[] = {
    N_("How many pieces? Press 2 to 9, or Escape to stop."),
};
const char* const piece_sentences[8] = {
    // TRANSLATORS: read aloud as the pie is cut into 2 to 9 pieces, one of them shaded.
    N_("One half of the pie."),
    N_("One third of the pie."),
    N_("One quarter of the pie."),
    N_("One fifth of the pie."),
    N_("One sixth of the pie."),
    N_("One seventh of the pie."),
    N_("One eighth of the pie."),
    N_("One ninth of the pie."),
};

bool is_pie_digit(int key) { return key >= '2' && key <= '9'; }

// Clears the box the pie stands in, two pixels wider than the pie all round.
// The library draws circles shorter than wide on screens with tall pixels,
// so the box is only as tall as the pie is drawn: on a 200-line screen a
// square box would reach the title and the prompt line.
void clear_pie_square(int px, int py) {
    gfx::setcolor(0);
    gfx::arc(px, py, 0, 90, PIE_RADIUS);
    gfx::ArcCoords top{};
    gfx::getarccoords(&top);
    gfx::setcolor(session.fg_color);
    const int half_height = py - top.yend + 2;
    erase_box(px - (PIE_RADIUS + 2), py - half_height, px + (PIE_RADIUS + 2), py + half_height);
}

} // namespace

void run_cut_the_pie() {
    const int16_t max_x = session.max_x;
    const int16_t max_y = session.max_y;
    gfx::clearviewport();
    draw_title_tab(3);
    gfx::settextjustify(gfx::CENTER_TEXT, gfx::CENTER_TEXT);

    set_text_scale(7);
    draw_bold_text(max_x / 3 * 2, max_y / 12, 0, tr("Cut the Pie"));
    set_text_scale(4);
    // TRANSLATORS: in the left half of the screen, beside the pie.
    gfx::outtextxy(max_x / 4, max_y / 12 * 3, tr("How many pieces?"));
    set_text_scale(3);
    gfx::outtextxy(max_x / 4, max_y / 3 + max_y / 50, "( 2 - 9 )");
    gfx::outtextxy(max_x / 2, max_y / 12 * 11, tr("Press 2-9 for more, or Esc to exit."));

    // The whole pie, uncut.
    const int px = max_x / 3 * 2;
    const int py = max_y / 2;
    clear_pie_square(px, py);
    gfx::setlinestyle(gfx::SOLID_LINE, 0, gfx::THICK_WIDTH);
    set_color_if_color(60);
    gfx::circle(px, py, PIE_RADIUS);
    gfx::setcolor(session.fg_color);

    ask_spoken(tr(cut_the_pie_spoken[SAY_HOW_MANY]));
    set_text_scale(5);
    blink_cursor_until_key(px, py, (pc::WANT_DIGITS & ~(pc::want_digit(0) | pc::want_digit(1))) | pc::WANT_ESC);
    session.unit_x = static_cast<int16_t>(max_x / 20);
    session.unit_y = static_cast<int16_t>(max_y / 12);

    // The label of the last choice, erased before the next one is written.
    char previous[12] = {};
    int key = pc::getch();
    while (key != KEY_ESC) {
        while (!is_pie_digit(key) && key != KEY_ESC) {
            beep(187, 40);
            key = pc::getch();
        }
        if (key == KEY_ESC) break;
        const int pieces = key - '0';

        clear_pie_square(px, py);
        set_color_if_color(60);
        gfx::setlinestyle(gfx::SOLID_LINE, 0, gfx::THICK_WIDTH);
        draw_pie(px, py, PIE_RADIUS, 1, pieces);
        gfx::setcolor(session.fg_color);

        set_text_scale(6);
        if (previous[0] != 0) {
            gfx::setcolor(0);
            draw_fraction_label(4, 7, "1", previous);
            gfx::setcolor(session.fg_color);
        }
        std::snprintf(previous, sizeof previous, "%d", pieces);
        draw_fraction_label(4, 7, "1", previous);

        set_text_scale(4);
        // TRANSLATORS: written under the fraction 1 over 2 to 9 (the shaded piece), so that
        // they read together: "1/5 of the pie."; in the left half of the screen.
        gfx::outtextxy(max_x / 4, max_y / 12 * 9, tr("of the pie."));
        say_spoken(tr(piece_sentences[pieces - 2]));
        beep(880, 40);
        wait_ms(session.speed_factor);
        beep(1040, 40);
        key = pc::getch();
    }

    session.unit_x = static_cast<int16_t>(max_x / 10);
    session.unit_y = static_cast<int16_t>(max_y / 12);
}
