// SPDX-License-Identifier: GPL-3.0-or-later
// Which is more: two numbers side by side, the child types the larger one.
#include "activities/time_fractions/time_fractions.h"
#include "activities/time_fractions/which_is_more.h"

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
#include "platform/speaker_clock.h"
#include "shell/session_state.h"

const int16_t decade_offsets[4] = {0, 10, 20, 30};

const char* const first_try_praise[4] = {
    N_("Yes!"),
    N_("Yes! Yes!"),
    N_("Yes! Yes!"),
    // TRANSLATORS: the praise of the fourth right answer and on: {1} is the child's first name.
    N_("Yes! Yes! {1} !"),
};
const char* const second_try_praise[4] = {
    N_("Yes!"),
    N_("Yes! Yes!"),
    N_("Yes! Yes! Yes!"),
    // TRANSLATORS: the praise of the fourth right answer and on: {1} is the child's first name.
    N_("Yes! Yes! Yes! {1} !"),
};

namespace {

using gfx::CENTER_TEXT;

// What "Which is more?" says aloud: {1} and {2} are the numbers, left to right.
enum WhichIsMoreSpoken { SAY_WHICH_IS_MORE };
const char* const which_is_more_spoken[] = {
    // TRANSLATORS: read aloud: {1} and {2} are the two numbers, left to right.
    N_("Which is more, {1} or {2}?"),
};

// The answer is typed at the entry point; a right or shown answer is written
// bold a hundredth of the screen lower.
int entry_x() { return session.max_x / 20 * 13; }
int entry_y() { return session.max_y / 40 * 26; }
int answer_y() { return session.max_y / 40 * 26 + session.max_y / 100; }

int message_x() { return session.max_x / 2; }
int message_y() { return session.max_y / 7 * 6; }

// Yes-words, sound and pause for a right answer. The ladder is chosen by the
// right answers so far; from the fourth on the first name is added and the
// set's end tune plays instead of the two beeps.
void praise_right_answer(const char* typed, const char* const (&ladder)[4], bool second_try) {
    ++session.set_right;
    gfx::settextjustify(CENTER_TEXT, CENTER_TEXT);
    draw_bold_text(entry_x(), answer_y(), 0, typed);

    // "Yes! Yes! Yes! " + a name of up to 17 characters + " !", or a
    // language's longer words.
    char line[96];
    const int16_t count = session.praise_count;
    if (count >= 3 || count < 0) {
        char name[sizeof session.first_name];
        std::snprintf(name, sizeof name, "%.*s", static_cast<int>(sizeof name - 1), session.first_name);
        compose_spoken(line, sizeof line, tr(ladder[3]), name);
    } else {
        std::snprintf(line, sizeof line, "%s", tr(ladder[count]));
    }

    set_text_scale(5);
    set_color_if_color(pc::rand() % 6 + 58);
    gfx::outtextxy(message_x(), message_y(), line);
    pc::say(line);

    if (session.praise_count < 3) {
        beep(880, 80);
        wait_ms(session.speed_factor * 3);
        beep(1080, 80);
    } else {
        play_tune(set_end_tune);
    }
    if (second_try) ++session.praise_count;

    wait_ms(session.speed_factor * 20);
    gfx::setcolor(0);
    gfx::outtextxy(message_x(), message_y(), line);
    gfx::setcolor(session.fg_color);
    if (second_try) {
        set_text_scale(8);
    } else {
        ++session.praise_count;
    }
}

} // namespace

// Levels 1 to 3 draw from two neighbouring runs of numbers; levels 4 and 5
// from two runs moved up together by one of the decade offsets.
void draw_which_is_more_numbers(int level, int16_t* a, int16_t* b) {
    *a = 0;
    *b = 0;
    switch (level) {
    case 1:
        *a = static_cast<int16_t>(pc::rand() % 5 + 1);
        *b = static_cast<int16_t>(pc::rand() % 4 + 6);
        break;
    case 2:
        *a = static_cast<int16_t>(pc::rand() % 4 + 6);
        *b = static_cast<int16_t>(pc::rand() % 4 + 11);
        break;
    case 3:
        *a = static_cast<int16_t>(pc::rand() % 4 + 16);
        *b = static_cast<int16_t>(pc::rand() % 4 + 21);
        break;
    case 4: {
        const int16_t d = decade_offsets[pc::rand() % 3];
        *a = static_cast<int16_t>(pc::rand() % 4 + d + 26);
        *b = static_cast<int16_t>(pc::rand() % 4 + d + 31);
        break;
    }
    case 5: {
        const int16_t d = decade_offsets[pc::rand() % 4];
        *a = static_cast<int16_t>(pc::rand() % 4 + d + 36);
        *b = static_cast<int16_t>(pc::rand() % 4 + d + 41);
        break;
    }
    default:
        break;
    }
}

void run_which_is_more(int level) {
    gfx::clearviewport();
    pc::srand(static_cast<unsigned>(pc::time_of_day()));
    draw_title_tab(3);
    set_text_scale(5);
    gfx::settextjustify(CENTER_TEXT, CENTER_TEXT);

    int16_t a = 0;
    int16_t b = 0;
    draw_which_is_more_numbers(level, &a, &b);
    const int16_t larger = a > b ? a : b;
    int16_t left = a;
    int16_t right = b;
    if (pc::rand() % 2 == 1) {
        left = b;
        right = a;
    }
    char left_text[8], right_text[8];
    std::snprintf(left_text, sizeof left_text, "%d", left);
    std::snprintf(right_text, sizeof right_text, "%d", right);
    char problem[64];
    // TRANSLATORS: the two numbers in big digits across the screen: {1} and {2} are the
    // numbers; keep the word short.
    compose_spoken(problem, sizeof problem, tr("{1}  or  {2}"), left_text, right_text);

    const int16_t max_x = session.max_x;
    const int16_t max_y = session.max_y;
    gfx::setcolor(session.fg_color);
    gfx::outtextxy(max_x / 2, max_y / 8, tr("Which is more?"));
    // TRANSLATORS: centred on the screen, left of the answer box: the spaces at the end keep
    // the box's room; keep them.
    gfx::outtextxy(max_x / 2, max_y / 20 * 13, tr("Answer =     "));

    set_text_scale(8);
    draw_bold_text(max_x / 2, max_y / 3, 0, problem);

    set_color_if_color(58);
    gfx::setlinestyle(gfx::SOLID_LINE, 0, gfx::THICK_WIDTH);
    gfx::rectangle(max_x / 10 * 6 - max_x / 40, max_y / 40 * 24 - max_y / 60, max_x / 10 * 7, max_y / 40 * 31);
    gfx::setcolor(session.fg_color);

    ask_spoken(tr(which_is_more_spoken[SAY_WHICH_IS_MORE]), left_text, right_text);
    blink_cursor_until_key(entry_x(), entry_y(), pc::WANT_NUMBER);
    check_which_is_more(larger, left, right);
}

void check_which_is_more(int answer, int left, int right) {
    pc::srand(static_cast<unsigned>(pc::time_of_day()));
    char answer_text[8];
    std::snprintf(answer_text, sizeof answer_text, "%d", static_cast<int16_t>(answer));

    // Limit 3: up to four characters and the terminator.
    char typed[6] = {};
    read_line_centered(entry_x(), entry_y(), 0, 3, typed);
    if (typed_number(typed) == answer) {
        praise_right_answer(typed, first_try_praise, false);
        return;
    }

    set_text_scale(4);
    gfx::setcolor(session.fg_color);
    gfx::outtextxy(message_x(), message_y(), tr("Please try again."));
    pc::say(tr("Please try again."));
    beep(230, 40);
    wait_ms(session.speed_factor * 3);
    beep(150, 40);
    set_text_scale(8);
    blink_cursor_until_key(entry_x(), entry_y(), pc::WANT_NUMBER);
    set_text_scale(4);
    gfx::setcolor(0);
    gfx::outtextxy(message_x(), message_y(), tr("Please try again."));
    set_text_scale(8);
    gfx::setcolor(session.fg_color);

    // The first try's text stays in the buffer until the first key replaces it.
    read_line_centered(entry_x(), entry_y(), 0, 3, typed);
    if (typed_number(typed) == answer) {
        praise_right_answer(typed, second_try_praise, true);
        return;
    }

    gfx::setcolor(session.fg_color);
    draw_bold_text(entry_x(), answer_y(), 0, answer_text);
    show_quantity_blocks(left, right);
}

void show_quantity_blocks(int left, int right) {
    const int16_t max_x = session.max_x;
    const int16_t max_y = session.max_y;
    session.unit_x = static_cast<int16_t>(max_x / 70);
    session.unit_y = static_cast<int16_t>(max_y / 34);
    // Twelve rows or more start higher.
    const int top = (left > 57 || right > 57) ? max_y / 34 * 5 : max_y / 34 * 8;
    // Rows are as far apart as columns: both pitches come from the width unit.
    const int pitch = 2 * (max_x / 70);
    // On the short screens many rows are set closer, to stay on the screen.
    const int most = left > right ? left : right;
    const int row_pitch = fitted_row_pitch(pitch, top, (most + 4) / 5, session.unit_y, max_y);
    const int colour = session.color_mode == 1 ? 59 : session.fg_color;
    gfx::setfillstyle(gfx::SOLID_FILL, colour);

    const int starts[2] = {max_x / 70 * 8, max_x / 70 * 54};
    const int counts[2] = {left, right};
    for (int g = 0; g < 2; ++g) {
        for (int j = 0; j < counts[g]; ++j) {
            const int x = starts[g] + (j % 5) * pitch;
            const int y = top + (j / 5) * row_pitch;
            gfx::bar(x, y, x + session.unit_x, y + session.unit_y);
        }
    }

    session.unit_x = static_cast<int16_t>(max_x / 10);
    session.unit_y = static_cast<int16_t>(max_y / 12);
    wait_space_bar(3);
}
