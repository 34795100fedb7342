// SPDX-License-Identifier: GPL-3.0-or-later
// "What number comes next?": the first four terms of a sequence are shown
// and the child types the fifth, with two tries and a hint of the step.
#include "activities/counting/number_patterns.h"

#include <cstring>

#include "activities/counting/counting.h"
#include "activities/counting/counting_by.h"
#include "activities/counting/number_text.h"
#include "kit/entry.h"
#include "kit/screen.h"
#include "kit/sound.h"
#include "kit/spoken.h"
#include "language/language.h"
#include "platform/speech.h"
#include "platform/graphics.h"
#include "platform/speaker_clock.h"
#include "records/set_scoring.h"
#include "records/student_table.h"
#include "shell/session_state.h"

const int16_t number_pattern_steps[5] = {1, 2, 5, 10, 11};

namespace {

// TRANSLATORS: written below the four numbers of a row and the answer box.
const char* const pattern_prompt = N_("What number comes next?");
const char* const try_again_text = N_("Please try again.");

// What the number patterns say aloud: {1} is the first three numbers shown
// ("2, 4, 6") and {2} the fourth; the hint's {1} is the step.
enum NumberPatternSpoken { SAY_PATTERN, SAY_HINT };
const char* const number_pattern_spoken[] = {
    // TRANSLATORS: read aloud: {1} is the first three numbers of the row ("2, 4, 6"), {2}
    // the fourth.
    N_("{1}, {2}. What number comes next?"),
    // TRANSLATORS: read aloud after two misses: {1} is the step between the numbers.
    N_("Counting by {1}'s. {1} between each."),
};

int16_t counting_level() { return current_record().progress[SLOT_COUNTING].level; }

// The answer box to the right of the four terms.
void draw_answer_box() {
    const int ux = session.unit_x;
    const int uy = session.unit_y;
    gfx::setlinestyle(gfx::SOLID_LINE, 0, gfx::THICK_WIDTH);
    set_color_if_color(gfx::GREEN);
    gfx::rectangle(ux * 8 + ux / 3, uy * 5 + uy / 4, ux * 10 - ux / 3, uy * 7 + uy / 3);
    gfx::setcolor(session.fg_color);
}

// One try: the blinking question mark in the box, the typed answer drawn
// once plain and left for a second. Returns the typed number.
int read_pattern_answer(char* answer) {
    const int x = session.unit_x * 9;
    const int y = session.unit_y * 6;
    blink_cursor_until_key(x, y, pc::WANT_NUMBER);
    read_line_centered(x, y, 0, 2, answer);
    return typed_number(answer);
}

void show_typed_answer(const char* answer) {
    gfx::outtextxy(session.unit_x * 9, session.unit_y * 6, answer);
    wait_ms(session.speed_factor * 10);
}

void praise_right_answer(const char* answer) {
    beep(1020, 40);
    draw_bold_text(session.unit_x * 9, session.unit_y * 6, 0, answer);
    session.set_right = static_cast<int16_t>(session.set_right + 1);
}

} // namespace

int16_t pattern_step_for_level(int16_t level) {
    const uint16_t index = static_cast<uint16_t>(level - 1);
    return index < 5 ? number_pattern_steps[index] : number_pattern_steps[0];
}

void run_number_pattern() {
    const int16_t step = pattern_step_for_level(counting_level());
    for (int16_t i = 1; i < 2 * session.problems_per_set; i = static_cast<int16_t>(i + 2))
        ask_number_pattern(static_cast<int16_t>(i * step), step, step);
    record_set(0);

    const int16_t percent = static_cast<int16_t>(session.set_right * 100 / session.problems_per_set);
    if (percent < 74) {
        erase_box(session.max_x / 5, session.max_y / 7, session.max_x, session.max_y / 2);
        run_counting_lesson(pattern_step_for_level(counting_level()));
    }
    run_counting_by();
}

void ask_number_pattern(int16_t first, int16_t step_a, int16_t step_b) {
    int16_t terms[5];
    terms[0] = first;
    terms[1] = static_cast<int16_t>(terms[0] + step_a);
    terms[2] = static_cast<int16_t>(terms[1] + step_b);
    terms[3] = static_cast<int16_t>(terms[2] + step_a);
    terms[4] = static_cast<int16_t>(terms[3] + step_b);
    char term_texts[5][NUMBER_TEXT_SIZE];
    for (int k = 0; k < 5; ++k) number_text(terms[k], term_texts[k]);
    char answer[4] = {};

    gfx::clearviewport();
    draw_title_tab(57);
    set_text_scale(8);
    session.unit_x = static_cast<int16_t>(session.max_x / 10);
    session.unit_y = static_cast<int16_t>(session.max_y / 10);
    const int ux = session.unit_x;
    const int uy = session.unit_y;

    for (int k = 0; k < 4; ++k) {
        draw_bold_text(ux * (2 * k + 1), uy * 6, 0, term_texts[k]);
        beep(740, 40);
        wait_ms(session.speed_factor * 4);
    }
    draw_answer_box();
    set_text_scale(4);
    gfx::outtextxy(ux * 5, uy * 9, tr(pattern_prompt));
    if (pc::speech_on()) {
        char shown[64];
        // TRANSLATORS: read aloud: the first three numbers of a row, as a list.
        compose_spoken(shown, sizeof shown, tr("{1}, {2}, {3}"), term_texts[0], term_texts[1], term_texts[2]);
        ask_spoken(tr(number_pattern_spoken[SAY_PATTERN]), shown, term_texts[3]);
    }

    // First try.
    set_text_scale(8);
    int value = read_pattern_answer(answer);
    draw_answer_box();
    show_typed_answer(answer);
    if (value == terms[4]) {
        praise_right_answer(answer);
        set_text_scale(4);
        gfx::setcolor(0);
        gfx::outtextxy(ux * 5, uy * 9, tr(pattern_prompt));
        gfx::setcolor(session.fg_color);
        show_pattern_yes(ux * 10 - ux / 3, uy * 5 + uy / 4);
        wait_ms(session.speed_factor * 30);
        return;
    }

    set_text_scale(4);
    gfx::setcolor(0);
    gfx::outtextxy(ux * 5, uy * 9, tr(pattern_prompt));
    gfx::setcolor(session.fg_color);
    gfx::outtextxy(ux * 5, uy * 8, tr(try_again_text));
    pc::say(tr(try_again_text));
    beep(320, 40);
    set_text_scale(8);
    gfx::setcolor(0);
    draw_bold_text(ux * 9, uy * 6, 0, answer);
    gfx::setcolor(session.fg_color);

    // Second try: the buffer still holds the first answer, so Enter alone
    // gives it again.
    value = read_pattern_answer(answer);
    show_typed_answer(answer);
    if (value == terms[4]) {
        praise_right_answer(answer);
        gfx::setcolor(session.fg_color);
        show_pattern_yes(ux * 10 - ux / 3, uy * 5 + uy / 4);
        wait_ms(session.speed_factor * 30);
        return;
    }

    set_text_scale(4);
    gfx::setcolor(0);
    gfx::outtextxy(ux * 5, uy * 8, tr(try_again_text));
    gfx::outtextxy(ux * 5, uy * 9, tr(pattern_prompt));
    gfx::setcolor(session.fg_color);
    show_step_hint(step_a, step_b);
    wait_ms(session.speed_factor * 40);
    wait_space_bar(3);
}

void show_pattern_yes(int x, int y) {
    const int ux = session.unit_x;
    const int uy = session.unit_y;
    gfx::setlinestyle(gfx::SOLID_LINE, 0, gfx::THICK_WIDTH);
    // A ray from the corner of the box swings up; each step erases the
    // previous ray and draws the next, steeper one.
    for (int i = 1; i <= 5; ++i) {
        gfx::moveto(x, y);
        gfx::setcolor(0);
        gfx::linerel(i * (ux / 8) - ux / 3 - ux, -(i * (uy / 3)));
        gfx::moveto(x, y);
        gfx::setcolor(session.fg_color);
        set_color_if_color(gfx::GREEN);
        gfx::linerel((i + 1) * (ux / 8) - ux / 3 - ux, -((i + 1) * (uy / 3)));
    }
    set_color_if_color(58 + pc::rand() % 6);
    set_text_scale(8);
    draw_bold_text(ux * 8 - ux / 8, uy * 4 + uy / 8, 0, tr("Yes!"));
    pc::say(tr("Yes!"));
    for (int frequency = 320; frequency < 1800; frequency += 40) beep(frequency, 10);
    gfx::setcolor(session.fg_color);
}

void show_step_hint(int16_t step_a, int16_t step_b) {
    session.unit_x = static_cast<int16_t>(session.max_x / 10);
    const int ux = session.unit_x;
    const int uy = session.unit_y;
    const int hop_y = uy * 7 + uy / 2;

    set_text_scale(5);
    for (int k = 1; k <= 4; ++k) {
        gfx::moveto(2 * k * ux, hop_y);
        draw_hop_mark(uy * 2 + uy / 8);
    }

    char a_text[NUMBER_TEXT_SIZE];
    char b_text[NUMBER_TEXT_SIZE];
    number_text(step_a, a_text);
    number_text(step_b, b_text);
    const int label_y = uy * 8 + uy / 3;
    gfx::outtextxy(2 * ux, label_y, a_text);
    gfx::outtextxy(4 * ux, label_y, b_text);
    gfx::outtextxy(6 * ux, label_y, a_text);

    set_text_scale(4);
    char line[96];
    // TRANSLATORS: the hint's first line, above the hops between the numbers: {1} is the
    // step.
    compose_spoken(line, sizeof line, tr("Counting by {1}'s"), a_text);
    gfx::outtextxy(ux * 5, uy * 2, line);
    // TRANSLATORS: the hint's second line: {1} is the step between each two numbers.
    compose_spoken(line, sizeof line, tr("{1} between each."), a_text);
    gfx::outtextxy(ux * 5, uy * 4, line);
    say_spoken(tr(number_pattern_spoken[SAY_HINT]), a_text);
    set_text_scale(6);
}

void draw_hop_mark(int size) {
    gfx::setlinestyle(gfx::SOLID_LINE, 0, gfx::NORM_WIDTH);
    const int k = size / 5;
    gfx::linerel(-4 * k, -k);
    gfx::linerel(4 * k, k);
    gfx::linerel(4 * k, -k);
}
