// SPDX-License-Identifier: GPL-3.0-or-later
// Fill in the box: column addition of one-digit numbers with carrying, the
// ones digit first and then the tens digit, and a worked count with ten-rods
// after two misses.
#include "activities/arithmetic/arithmetic.h"
#include "activities/arithmetic/arithmetic_parts.h"

#include <cstdio>
#include <cstring>

#include "activities/counting/tens_and_ones.h"
#include "kit/entry.h"
#include "kit/screen.h"
#include "kit/sound.h"
#include "kit/spoken.h"
#include "language/language.h"
#include "platform/speech.h"
#include "platform/graphics.h"
#include "platform/speaker_clock.h"
#include "shell/session_state.h"

namespace {

// What fill in the box says aloud; {1} is the sum as it is said,
// "5 plus 0 plus 7".
enum FillInBoxSpoken { SAY_ONE_BOX, SAY_ONES_BOX, SAY_TENS_BOX, SAY_GOT_IT };
const char* const fill_in_box_spoken[] = {
    // TRANSLATORS: read aloud: {1} is the sum as it is said, "5 plus 0 plus 7".
    N_("{1} equals? Fill in the box."),
    // TRANSLATORS: read aloud: {1} is the sum as it is said, "5 plus 0 plus 7".
    N_("{1} equals? Fill in the ones box first."),
    N_("Now fill in the tens box."),
    N_("You got it!"),
};

// The question of the sum of the numbers shown, top to bottom.
void ask_fill_in_box(const int16_t* numbers, int count, bool tens) {
    if (!pc::speech_on()) return;
    char sum[96] = {};
    for (int i = 0; i < count; ++i) {
        char piece[24];
        if (i == 0)
            std::snprintf(piece, sizeof piece, "%d", numbers[i]);
        else
            std::snprintf(piece, sizeof piece, " %s %d", spoken_sign(1), numbers[i]);
        std::strncat(sum, piece, sizeof sum - 1 - std::strlen(sum));
    }
    ask_spoken(tr(fill_in_box_spoken[tens ? SAY_ONES_BOX : SAY_ONE_BOX]), sum);
}

void erase_text(int x, int y, const char* text) {
    gfx::setcolor(0);
    gfx::outtextxy(x, y, text);
    gfx::setcolor(session.fg_color);
}

// The answer boxes: the ones digit's, and the tens digit's for a sum above 9.
void draw_answer_boxes(int ux, int uy, bool tens) {
    const int mx = session.max_x;
    set_color_if_color(2);
    gfx::rectangle(ux - mx / 24, uy * 15, ux + mx / 24, uy * 19);
    if (tens) gfx::rectangle(ux - mx / 6 + mx / 25, uy * 15, ux - mx / 12 + mx / 30, uy * 19);
}

// Waits for the first key at (x, y), reads the entry and insists on a
// single character. A long answer drawn and erased over a box outline
// leaves gaps in it: the boxes are drawn again, and the "Enter one digit
// only!" of a refused answer is taken away once a digit has come.
void read_digit_at(int x, int y, char* typed, bool tens) {
    const int ux = session.unit_x;
    const int uy = session.unit_y;
    blink_cursor_until_key(x, y, pc::WANT_NUMBER);
    read_number_entry(x, y, 0, 2, typed);
    const bool refused = std::strlen(typed) >= 2;
    read_one_digit(typed, x, y, 6);
    int colour = gfx::getcolor();
    draw_answer_boxes(ux, uy, tens);
    gfx::setcolor(colour);
    if (refused) {
        set_text_scale(3);
        // The entry's own message, drawn out in black.
        erase_text(session.max_x / 2, session.max_y / 10 * 9, tr("Enter one digit only!"));
        gfx::setcolor(colour);
        set_text_scale(6);
    }
}

// The praise of a right ones digit: "Yes!" in a random colour for a moment.
void flash_yes(int colour) {
    const int mx = session.max_x;
    const int my = session.max_y;
    set_color_if_color(colour);
    gfx::outtextxy(mx / 5, my / 12 * 11, tr("Yes!"));
    pc::say(tr("Yes!"));
    beep(880, 40);
    wait_ms(session.speed_factor * 10);
    erase_text(mx / 5, my / 12 * 11, tr("Yes!"));
}

void say_try_again() {
    const int mx = session.max_x;
    const int my = session.max_y;
    beep(187, 40);
    set_text_scale(3);
    gfx::outtextxy(mx / 5, my / 12 * 11, tr("Please try again."));
    pc::say(tr("Please try again."));
    set_text_scale(6);
}

void unsay_try_again() {
    const int mx = session.max_x;
    const int my = session.max_y;
    set_text_scale(3);
    erase_text(mx / 5, my / 12 * 11, tr("Please try again."));
    set_text_scale(6);
}

// Plays one problem; true when every digit ended right.
bool play_fill_in_box(int addends) {
    const int mx = session.max_x;
    const int my = session.max_y;

    session.unit_y = static_cast<int16_t>(my / 12);
    gfx::clearviewport();
    pc::srand(static_cast<unsigned>(pc::time_of_day()));
    int16_t d1 = static_cast<int16_t>(pc::rand() % 9 + 1);
    int16_t d2 = static_cast<int16_t>(pc::rand() % 9 + 1);
    int16_t d3 = static_cast<int16_t>(pc::rand() % 9 + 1);
    int16_t d4 = static_cast<int16_t>(pc::rand() % 9 + 1);
    d3 = static_cast<int16_t>(pc::rand() % 10);  // the middle number may be 0
    const bool four = addends == 4;
    const int16_t sum = static_cast<int16_t>((four ? d1 : 0) + d2 + d3 + d4);
    const int16_t tens = static_cast<int16_t>(sum / 10);
    const int16_t ones = static_cast<int16_t>(sum - 10 * tens);

    draw_title_tab(58);
    session.unit_x = static_cast<int16_t>(mx / 10 * 6);
    gfx::settextjustify(gfx::CENTER_TEXT, gfx::CENTER_TEXT);
    set_text_scale(6);
    session.unit_y = static_cast<int16_t>(my / 24);
    const int ux = session.unit_x;
    const int uy = session.unit_y;
    const int y_ans = uy * 16 + uy / 2;
    const int x_tens_entry = ux - (mx / 24) * 3 + mx / 25;
    const int x_tens = ux - (mx / 24) * 2;

    char text[8];
    if (four) {
        std::snprintf(text, sizeof text, "%d", d1);
        draw_bold_text(ux, uy * 3, 0, text);
    }
    std::snprintf(text, sizeof text, "%d", d2);
    draw_bold_text(ux, uy * 6, 0, text);
    std::snprintf(text, sizeof text, "%d", d3);
    draw_bold_text(ux, uy * 9, 0, text);
    std::snprintf(text, sizeof text, "%d", d4);
    draw_bold_text(ux, uy * 12, 0, text);

    set_text_scale(4);
    draw_answer_boxes(ux, uy, sum > 9);
    if (sum > 9) {
        gfx::setcolor(session.fg_color);
        // TRANSLATORS: left of the answer boxes, which stand at about half the screen's
        // width.
        gfx::outtextxy(mx / 40 * 9, y_ans, tr("Fill in the boxes..."));
    } else {
        gfx::setcolor(session.fg_color);
        gfx::outtextxy(mx / 40 * 9, y_ans, tr("Fill in the box..."));
    }

    gfx::setlinestyle(gfx::SOLID_LINE, 0, 3);
    gfx::line(ux - (mx / 48) * 7, uy * 14 + uy / 4, ux + mx / 24, uy * 14 + uy / 4);
    gfx::setlinestyle(gfx::SOLID_LINE, 0, 1);

    set_text_scale(6);
    draw_bold_text(ux - (mx / 24) * 3, uy * 12 + uy / 10, 0, "+");

    const int16_t worked_first = four ? d1 : 0;
    char typed[4] = {};

    // The ones digit.
    const int16_t shown[4] = {d1, d2, d3, d4};
    ask_fill_in_box(four ? shown : shown + 1, four ? 4 : 3, sum > 9);
    read_digit_at(ux, y_ans, typed, sum > 9);
    if (typed_answer_is(typed, ones)) {
        draw_bold_text(ux, y_ans, 0, typed);
        flash_yes(58 + pc::rand() % 6);
    } else {
        say_try_again();
        read_digit_at(ux, y_ans, typed, sum > 9);
        unsay_try_again();
        if (!typed_answer_is(typed, ones)) {
            show_addition_count(worked_first, d2, d3, d4);
            beep(2000, 40);
            return false;
        }
        draw_bold_text(ux, y_ans, 0, typed);
        flash_yes(57 + pc::rand() % 6);
    }
    if (sum <= 9) return true;

    // The tens digit.
    ask_spoken(tr(fill_in_box_spoken[SAY_TENS_BOX]));
    set_text_scale(6);
    read_digit_at(x_tens_entry, y_ans, typed, true);
    if (!typed_answer_is(typed, tens)) {
        say_try_again();
        read_digit_at(x_tens, y_ans, typed, true);
        unsay_try_again();
        if (!typed_answer_is(typed, tens)) {
            show_addition_count(worked_first, d2, d3, d4);
            beep(2000, 20);
            return false;
        }
    }
    draw_bold_text(x_tens, y_ans, 0, typed);
    set_text_scale(3);
    draw_bold_text(x_tens, four ? uy * 3 - uy / 2 : uy * 6 - uy / 2, 0, typed);  // the carried ten
    set_text_scale(4);
    set_color_if_color(57 + pc::rand() % 6);
    gfx::outtextxy(mx / 5, my / 12 * 11, tr("You got it!"));
    say_spoken(tr(fill_in_box_spoken[SAY_GOT_IT]));
    wait_ms(session.speed_factor * 30);
    gfx::setcolor(session.fg_color);
    return true;
}

} // namespace

void run_fill_in_box(int addends) {
    if (play_fill_in_box(addends)) session.set_right++;
    session.unit_x = static_cast<int16_t>(session.max_x / 10);
    session.unit_y = static_cast<int16_t>(session.max_y / 12);
}

void show_addition_count(int16_t first, int16_t second, int16_t third, int16_t fourth) {
    const int mx = session.max_x;
    const int my = session.max_y;
    const int u = mx / 70;
    const int v = my / 34;
    session.unit_x = static_cast<int16_t>(u);
    session.unit_y = static_cast<int16_t>(v);
    const int x_c = mx / 10 * 6;
    const int y_c = (my / 24) * 16 + (my / 24) / 2;
    const int x_t = x_c - (mx / 24) * 2;

    erase_box(0, (my / 24) * 15, (mx / 20) * 18, (my / 24) * 19);
    set_text_scale(6);

    const int16_t numbers[4] = {first, second, third, fourth};
    const int row_y[4] = {v * 5, v * 9, v * 13, v * 17};
    const int row_tone[4] = {1130, 930, 730, 530};
    int16_t k = 0;
    char ones_text[8] = "0";
    char tens_text[8] = "";
    bool first_counted = true;
    for (int r = 0; r < 4; ++r) {
        if (numbers[r] <= 0) continue;
        for (int j = 0; j < numbers[r]; ++j) {
            ++k;
            invert_cell(u * 47 + j * 2 * u, row_y[r]);
            beep(row_tone[r], 40);
            wait_ms(session.speed_factor * 3);

            if (k == 11 || k == 21 || k == 31) {
                // The line below holds ten blocks: they become a ten-rod.
                gfx::outtextxy(x_c, y_c, "0");
                gather_ten_rod(k / 10, u * 40, v * 16);
                erase_text(x_c, y_c, "0");
                session.unit_x = static_cast<int16_t>(u);  // the cells of this picture
                session.unit_y = static_cast<int16_t>(v);
            }

            std::snprintf(ones_text, sizeof ones_text, "%d", k % 10);
            gfx::outtextxy(x_c, y_c, ones_text);
            if (k >= 10) {
                char now_tens[8];
                std::snprintf(now_tens, sizeof now_tens, "%d", k / 10);
                if (std::strcmp(tens_text, now_tens) != 0) {
                    if (tens_text[0] != '\0') erase_text(x_t, y_c, tens_text);
                    std::strcpy(tens_text, now_tens);
                    gfx::outtextxy(x_t, y_c, tens_text);
                }
            }

            const int m = k - 10 * ((k - 1) / 10);
            invert_cell(u * 46 + 2 * u * m, v * 23);
            beep(330, first_counted ? 80 : 40);
            wait_ms(session.speed_factor * 5);
            erase_text(x_c, y_c, ones_text);
        }
        first_counted = false;
    }
    gfx::outtextxy(x_c, y_c, ones_text);
    session.unit_x = static_cast<int16_t>(mx / 10);
    session.unit_y = static_cast<int16_t>(my / 12);
    wait_space_bar(3);
}
