// SPDX-License-Identifier: GPL-3.0-or-later
// Counting by a number: the lesson that lights the first eleven multiples
// of a step and marks them on the hundred chart, and the free counting
// screen where the child picks any number from 1 to 20.
#include "activities/counting/counting_by.h"

#include <cstdio>
#include <cstring>

#include "activities/counting/number_text.h"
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

// What free counting says aloud.
enum CountingBySpoken { SAY_CHOOSE_STEP, SAY_LESSON, SAY_LESSON_CHART, SAY_COUNTED };
const char* const counting_by_spoken[] = {
    N_("Enter a number from 1 to 20 that you want to count by, and press Enter."),
    // TRANSLATORS: also written above the first eleven numbers counted by; {1} is the number
    // counted by, 1 to 20.
    N_("Let's count by {1}'s."),
    // TRANSLATORS: read aloud; {1} is the number counted by.
    N_("Counting by {1}'s. Press the space bar to continue."),
    // TRANSLATORS: read aloud; {1} is the number counted by.
    N_("Counting by {1}'s. Press Esc to stop, or the space bar to count again."),
};

// Cell size of the hundred chart, which stands from three cells in to
// thirteen cells in, over the full height of ten rows.
int chart_cell_width() { return session.max_x / 14; }
int chart_cell_height() { return session.max_y / 10; }

// A text of several lines ("\n" between them), one line a row from
// first_row down, each centred on unit_x. The lines are one text so that a
// language breaks its sentence where its own words allow.
void write_lines(const char* text, int first_row) {
    for (int row = first_row; *text; ++row) {
        const char* end = std::strchr(text, '\n');
        const size_t length = end ? static_cast<size_t>(end - text) : std::strlen(text);
        char line[64];
        std::snprintf(line, sizeof line, "%.*s", static_cast<int>(length), text);
        gfx::outtextxy(session.unit_x, session.unit_y * row, line);
        text += end ? length + 1 : length;
    }
}

// The strip left of the chart, where the question and the chosen number stand.
void clear_left_strip() {
    erase_box(0, 0, session.max_x / 14 * 3 - 2, session.max_y);
    session.unit_x = static_cast<int16_t>(session.max_x / 9);
}

} // namespace

void run_counting_lesson(int16_t step) {
    draw_title_tab(57);
    session.unit_x = static_cast<int16_t>(session.max_x / 12);
    session.unit_y = static_cast<int16_t>(session.max_y / 10);
    set_text_scale(4);
    const int ux = session.unit_x;
    const int uy = session.unit_y;

    char text[24];
    for (int i = 0; i <= 10; ++i) {
        number_text(static_cast<int16_t>(step * (i + 1)), text);
        gfx::outtextxy((i + 1) * ux, uy * 3, text);
    }
    char step_text[NUMBER_TEXT_SIZE];
    number_text(step, step_text);
    // The sentence written above the numbers is also the one said.
    char sentence[SPOKEN_SIZE];
    compose_spoken(sentence, sizeof sentence, tr(counting_by_spoken[SAY_LESSON]), step_text);
    gfx::outtextxy(ux * 6, uy * 2 - uy / 2, sentence);

    for (int i = 0; i <= 10; ++i) {
        const int cell_x = (i + 1) * ux - ux / 2;
        const int cell_y = uy * 3 - uy / 10 * 4;
        invert_cell(cell_x, cell_y);
        beep(1080, 40);
        wait_ms(session.speed_factor * 10);
        invert_cell(cell_x, cell_y);
    }
    wait_ms(session.speed_factor * 30);
    wait_space_bar(3, sentence);
    if (step == 1) return;

    gfx::clearviewport();
    session.unit_x = static_cast<int16_t>(session.max_x / 9);
    // TRANSLATORS: a heading over the number counted by, written below it in big digits,
    // in the strip left of the hundred chart: about 10 letters.
    gfx::outtextxy(session.unit_x, session.unit_y, tr("Counting by"));
    set_text_scale(5);
    gfx::outtextxy(session.unit_x, session.unit_y * 2, step_text);
    set_text_scale(3);
    draw_hundred_grid();
    draw_hundred_numbers();
    mark_multiples(step);

    session.unit_x = static_cast<int16_t>(session.max_x / 9);
    set_text_scale(3);
    gfx::settextjustify(gfx::CENTER_TEXT, gfx::CENTER_TEXT);
    // TRANSLATORS: lines of the narrow strip left of the hundred chart, about 10 letters
    // each: break the lines with \n where they fit.
    write_lines(tr("(Press\nspace-bar\nto\ncontinue)"), 6);
    ask_spoken(tr(counting_by_spoken[SAY_LESSON_CHART]), step_text);
    session.unit_x = static_cast<int16_t>(session.max_x / 2);
    pc::expect_keys(pc::WANT_SPACE | pc::WANT_ANY);
    pc::getch();
}

void run_counting_by() {
    do {
        count_by_chosen_number();
        pc::expect_keys(pc::WANT_ANY | pc::WANT_ESC);
    } while (pc::getch() != pc::KEY_ESC);
    session.unit_x = static_cast<int16_t>(session.max_x / 2);
}

void count_by_chosen_number() {
    gfx::cleardevice();
    draw_hundred_grid();
    draw_hundred_numbers();
    gfx::settextjustify(gfx::CENTER_TEXT, gfx::CENTER_TEXT);
    set_text_scale(3);
    clear_left_strip();
    // TRANSLATORS: lines of the narrow strip left of the hundred chart, about 10 letters
    // each, above the entry of the number: break the lines with \n where they fit.
    write_lines(tr("Enter\na number\n( 1 - 20 )\nyou want\nto count by:"), 4);
    ask_spoken(tr(counting_by_spoken[SAY_CHOOSE_STEP]));

    set_text_scale(5);
    char chosen[5] = {};
    pc::expect_keys(pc::WANT_NUMBER);
    read_line_centered(session.unit_x, session.unit_y * 2, 0, 3, chosen);
    int value = typed_number(chosen);
    while (value > 20 || value < 1) {
        beep(380, 60);
        read_line_centered(session.unit_x, session.unit_y * 2, 0, 3, chosen);
        value = typed_number(chosen);
    }

    clear_left_strip();
    set_text_scale(3);
    gfx::outtextxy(session.unit_x, session.unit_y, tr("Counting by"));
    set_text_scale(5);
    gfx::outtextxy(session.unit_x, session.unit_y * 2, chosen);
    mark_multiples(static_cast<int16_t>(value));

    set_text_scale(3);
    session.unit_x = static_cast<int16_t>(session.max_x / 9);
    // TRANSLATORS: lines of the narrow strip left of the hundred chart, about 10 letters
    // each: break the lines with \n where they fit.
    write_lines(tr("(Press Esc\nor use\nspace-bar\nto count\nagain.)"), 4);
    // The number counted by, as the chart marks it (what was typed after
    // its digits is not said).
    char counted[8];
    std::snprintf(counted, sizeof counted, "%d", value);
    ask_spoken(tr(counting_by_spoken[SAY_COUNTED]), counted);
}

void draw_hundred_grid() {
    const int cw = chart_cell_width();
    const int ch = chart_cell_height();
    session.unit_x = static_cast<int16_t>(cw);
    session.unit_y = static_cast<int16_t>(ch);
    gfx::setlinestyle(gfx::SOLID_LINE, 0, gfx::NORM_WIDTH);
    for (int i = 0; i <= 10; ++i) gfx::line(3 * cw, i * ch, 13 * cw, i * ch);
    for (int i = 0; i <= 10; ++i) gfx::line((i + 3) * cw, 0, (i + 3) * cw, 10 * ch);
    session.unit_x = static_cast<int16_t>(session.max_x / 2);
}

void draw_hundred_numbers() {
    const int cw = chart_cell_width();
    set_text_scale(4);
    // On a short screen whose cells cannot hold "100" the numbers are smaller.
    if (short_screen() && gfx::textwidth("100") > cw - 3) set_text_scale(3);
    // The numbers stand a little above the middle of their cells; where that
    // would put the top row's above the screen (CGA), they stand in the middle.
    const int ch = chart_cell_height();
    int above_line = session.max_y / 14;
    if (short_screen() && ch - above_line - gfx::textheight("0") / 2 < 1) above_line = ch / 2;
    gfx::settextjustify(gfx::RIGHT_TEXT, gfx::CENTER_TEXT);
    char text[NUMBER_TEXT_SIZE];
    for (int row = 1; row <= 10; ++row) {
        for (int column = 1; column <= 10; ++column) {
            number_text(static_cast<int16_t>((row - 1) * 10 + column), text);
            gfx::outtextxy((column + 3) * cw, row * session.unit_y - above_line, text);
        }
    }
}

void mark_multiples(int16_t step) {
    const int cw = chart_cell_width();
    const int ch = chart_cell_height();
    session.unit_x = static_cast<int16_t>(cw);
    session.unit_y = static_cast<int16_t>(ch);
    if (step > 0) {
        const int count = 100 / step;
        for (int i = 1; i <= count; ++i) {
            const int m = i * step;
            invert_cell(((m - 1) % 10 + 3) * cw, (m - 1) / 10 * ch);
            beep(880, 40);
            wait_ms(session.speed_factor * 5);
        }
    }
    session.unit_x = static_cast<int16_t>(session.max_x / 2);
}
