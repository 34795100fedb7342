// SPDX-License-Identifier: GPL-3.0-or-later
// Column problems: two numbers one below the other, a bar and the result,
// one place boxed for the answer, typed right-aligned as in written sums.
#include "activities/arithmetic/arithmetic.h"
#include "activities/arithmetic/arithmetic_parts.h"

#include <cstdio>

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

// Size of the named praise buffer. compose_spoken cuts the line to fit it.
constexpr int PRAISE_SIZE = 96;

// "Go " + first name + " !", the praise of the fourth right answer.
void build_go_praise(char (&text)[PRAISE_SIZE]) {
    char name[sizeof session.first_name];
    // The copy is bounded and terminated even when session.first_name fills its whole array.
    std::snprintf(name, sizeof name, "%.*s", static_cast<int>(sizeof name - 1), session.first_name);
    // TRANSLATORS: the praise of the fourth right answer and on: {1} is the child's first
    // name.
    compose_spoken(text, sizeof text, tr("Go {1} !"), name);
}

// The text is redrawn in black. It must use the same point, scale and justification as when it was
// drawn.
void erase_text(int x, int y, const char* text) {
    gfx::setcolor(0);
    gfx::outtextxy(x, y, text);
    gfx::setcolor(session.fg_color);
}

} // namespace

// box 1, 2 or 3 picks the number to box. Any other value draws no box and asks for the result. All
// three numbers are right-aligned on xr.
void run_column_sum(int box, int operation, int difficulty) {
    const int mx = session.max_x;
    const int my = session.max_y;

    gfx::cleardevice();
    pc::srand(static_cast<unsigned>(pc::time_of_day()));
    gfx::settextjustify(gfx::CENTER_TEXT, gfx::CENTER_TEXT);
    draw_title_tab(58);
    set_text_scale(4);
    // On 640x480 these give ux 53, uy 40 and xr 503. The rows then fall at y = 120, 240 and 360.
    session.unit_x = static_cast<int16_t>(mx / 12);
    session.unit_y = static_cast<int16_t>(my / 12);
    const int ux = session.unit_x;
    const int uy = session.unit_y;
    const int xr = ux * 9 + ux / 2;
    gfx::outtextxy(mx / 2, my / 9, box >= 1 && box <= 3 ? tr("Fill in the box...") : tr("Enter the answer..."));

    set_text_scale(8);
    const SumNumbers n = draw_column_sum_numbers(operation, difficulty);
    const SumTexts texts = sum_texts(n);
    const char* const first_text = texts.first;
    const char* const second_text = texts.second;
    const char* const result_text = texts.result;

    draw_heavy_text(ux * 8 - ux / 4, uy * 6, 0, operation_sign(operation));

    // The bar is three pixels thick, and the width goes back to 1 so that the boxes are drawn
    // thin.
    gfx::setlinestyle(gfx::SOLID_LINE, 0, 3);
    gfx::line(ux * 8 - ux / 8, uy * 8 - uy / 4, ux * 10, uy * 8 - uy / 4);
    gfx::setlinestyle(gfx::SOLID_LINE, 0, 1);

    // Right justification stays on through the switch and the answer check. It is set back to
    // centre only once the check returns.
    gfx::settextjustify(gfx::RIGHT_TEXT, gfx::CENTER_TEXT);
    const int first_y = uy * 3;
    const int second_y = uy * 6;
    const int result_y = uy * 9;
    int blank_y;
    int16_t answer;
    switch (box) {
    case 1:
        // With ux 53 each box spans x 434 to 517, ending just left of xr.
        gfx::rectangle(ux * 8 + ux / 5, uy * 2, ux * 10 - ux / 4, uy * 4 + uy / 2);
        draw_bold_text(xr, second_y, 0, second_text);
        draw_bold_text(xr, result_y, 0, result_text);
        blank_y = first_y;
        answer = n.first;
        break;
    case 2:
        gfx::rectangle(ux * 8 + ux / 5, uy * 5, ux * 10 - ux / 4, uy * 7 + uy / 2);
        draw_bold_text(xr, first_y, 0, first_text);
        draw_bold_text(xr, result_y, 0, result_text);
        blank_y = second_y;
        answer = n.second;
        break;
    case 3:
        gfx::rectangle(ux * 8 + ux / 5, uy * 8, ux * 10 - ux / 4, uy * 10 + uy / 2);
        draw_bold_text(xr, first_y, 0, first_text);
        draw_bold_text(xr, second_y, 0, second_text);
        blank_y = result_y;
        answer = n.result;
        break;
    default:
        // No box: the result is asked.
        draw_bold_text(xr, first_y, 0, first_text);
        draw_bold_text(xr, second_y, 0, second_text);
        blank_y = result_y;
        answer = n.result;
        break;
    }
    ask_equation(operation, n, box >= 1 && box <= 3 ? box : 3);
    blink_cursor_right(xr, blank_y, pc::WANT_NUMBER);
    check_column_answer(answer, n.first, n.second, n.result, xr, blank_y);
    gfx::settextjustify(gfx::CENTER_TEXT, gfx::CENTER_TEXT);
}

// The child gets two right-aligned tries. A right answer raises set_right and praise_count. A
// second miss replaces the typed text with the answer and lays out the blocks.
void check_column_answer(int16_t answer, int16_t first, int16_t second, int16_t result,
                         int ex, int ey) {
    const int mx = session.max_x;
    const int my = session.max_y;
    char typed[5] = {};
    char praise[PRAISE_SIZE];

    read_line_right(ex, ey, 0, 3, typed);
    // The typed text is drawn again right-aligned, where read_line_right placed it.
    gfx::settextjustify(gfx::RIGHT_TEXT, gfx::CENTER_TEXT);
    if (typed_answer_is(typed, answer)) {
        draw_bold_text(ex, ey, 0, typed);
        gfx::settextjustify(gfx::CENTER_TEXT, gfx::CENTER_TEXT);
        set_text_scale(5);
        session.set_right++;
        // On the first try, count 0 slides "Yes!" in colour 58 to 63. Count 1 draws "Yes! Yes!"
        // still. Count 2 slides "Go! Go!". From 3 on, the named praise is only spoken here and
        // drawn in the else branch below.
        switch (session.praise_count) {
        case 0:
            set_color_if_color(58 + pc::rand() % 6);
            pc::say(tr("Yes!"));
            slide_text_right(mx / 2, my / 12 * 11, mx, tr("Yes!"));
            break;
        case 1:
            set_color_if_color(57 + pc::rand() % 6);
            pc::say(tr("Yes! Yes!"));
            gfx::outtextxy(mx / 2, my / 10 * 9, tr("Yes! Yes!"));
            break;
        case 2:
            set_color_if_color(57 + pc::rand() % 6);
            pc::say(tr("Go! Go!"));
            slide_text_right(mx / 2, my / 12 * 11, mx, tr("Go! Go!"));
            break;
        default:
            build_go_praise(praise);
            pc::say(praise);
            break;
        }
        gfx::setcolor(session.fg_color);
        if (session.praise_count < 3) {
            beep(880, 80);
            wait_ms(session.speed_factor * 3);
            beep(1080, 80);
            wait_ms(session.speed_factor * 30);
        } else {
            // This branch runs only when praise_count is 3 or more. Every such count falls to the
            // switch's default, so praise has been filled before it is slid.
            set_text_scale(5);
            set_color_if_color(58 + pc::rand() % 6);
            slide_text_right(mx / 2, my / 10 * 9, mx, praise);
            set_text_scale(7);
            draw_bold_text(mx / 4, my / 2, 0, tr("Yes!"));
            play_tune(climb_tune.frequencies, climb_tune.durations, 8);
            gfx::setcolor(session.fg_color);
        }
        // The count rises after the sound has chosen between beeps and tune.
        session.praise_count++;
        set_text_scale(8);
        return;
    }

    // First miss: one more try.
    set_text_scale(4);
    // The message is drawn and erased under the right justification set above. On 640x480 its
    // right edge is at x 384 and its row at y 384.
    gfx::outtextxy(mx / 10 * 6, my / 5 * 4, tr("Please try again."));
    pc::say(tr("Please try again."));
    beep(230, 40);
    wait_ms(session.speed_factor * 3);
    beep(150, 40);
    set_text_scale(8);
    blink_cursor_right(ex, ey, pc::WANT_NUMBER);
    set_text_scale(4);
    // Justification is set again so that the erase lines up with the drawn message.
    gfx::settextjustify(gfx::RIGHT_TEXT, gfx::CENTER_TEXT);
    erase_text(mx / 10 * 6, my / 5 * 4, tr("Please try again."));
    set_text_scale(8);
    gfx::setcolor(session.fg_color);
    read_line_right(ex, ey, 0, 3, typed);
    wait_ms(session.speed_factor * 10);

    if (typed_answer_is(typed, answer)) {
        gfx::settextjustify(gfx::RIGHT_TEXT, gfx::CENTER_TEXT);
        draw_bold_text(ex, ey, 0, typed);
        gfx::settextjustify(gfx::CENTER_TEXT, gfx::CENTER_TEXT);
        set_text_scale(5);
        session.set_right++;
        switch (session.praise_count) {
        case 0:
            set_color_if_color(57 + pc::rand() % 6);
            pc::say(tr("Yes!"));
            slide_text_right(mx / 2, my / 12 * 11, mx, tr("Yes!"));
            break;
        case 1:
            set_color_if_color(57 + pc::rand() % 6);
            pc::say(tr("Yes! Yes!"));
            gfx::outtextxy(mx / 2, my / 10 * 9, tr("Yes! Yes!"));
            break;
        case 2:
            set_color_if_color(57 + pc::rand() % 6);
            pc::say(tr("Yes! Yes!"));
            slide_text_right(mx / 2, my / 12 * 11, mx, tr("Yes! Yes!"));
            break;
        default:
            build_go_praise(praise);
            pc::say(praise);
            set_color_if_color(58 + pc::rand() % 6);
            gfx::outtextxy(mx / 2, my / 10 * 9, praise);
            break;
        }
        gfx::setcolor(session.fg_color);
        // Counts 0 to 2 beep and count 3 and up plays the eight-note tune. Both paths then wait 30
        // units.
        if (session.praise_count < 3) {
            beep(880, 80);
            wait_ms(session.speed_factor * 3);
            beep(1080, 80);
        } else {
            play_tune(climb_tune.frequencies, climb_tune.durations, 8);
        }
        session.praise_count++;
        wait_ms(session.speed_factor * 30);
        set_text_scale(8);
        gfx::setcolor(session.fg_color);
        return;
    }

    // Second miss: the right number replaces the typed one and the numbers
    // are shown as rows of blocks.
    beep(187, 40);
    gfx::settextjustify(gfx::RIGHT_TEXT, gfx::CENTER_TEXT);
    // The typed entry is erased right-aligned at the entry point before the answer is drawn there.
    erase_text(ex, ey, typed);
    char answer_text[8];
    std::snprintf(answer_text, sizeof answer_text, "%d", answer);
    draw_bold_text(ex, ey, 0, answer_text);
    wait_ms(session.speed_factor * 20);
    draw_column_blocks(first, second, result);
}

// The text is drawn left-aligned at x, beeped at 800 Hz plus 20 per step, erased, and moved a
// seventh of the way on. This repeats until x reaches x_end + 55. The text is then drawn last with
// its left edge at x_end, in the colour current on entry.
void slide_text_right(int x_start, int y, int x_end, const char* text) {
    const int colour = gfx::getcolor();
    gfx::settextjustify(gfx::LEFT_TEXT, gfx::CENTER_TEXT);
    // From 320 to 640 the step is 45. It draws at x = 320 to 680, which is nine frames with beeps
    // from 800 to 960 Hz.
    int step = (x_end - x_start) / 7;
    if (step < 1) step = 1;  // always moves on, however short the way
    int x = x_start;
    int i = 0;
    do {
        gfx::outtextxy(x, y, text);
        beep(800 + 20 * i, 40);
        wait_ms(session.speed_factor * 3);
        ++i;
        gfx::setcolor(0);
        gfx::outtextxy(x, y, text);
        gfx::setcolor(colour);
        x += step;
    } while (x < x_end + 55);
    gfx::outtextxy(x_end, y, text);
    // Centre justification is left set whatever the caller had before.
    gfx::settextjustify(gfx::CENTER_TEXT, gfx::CENTER_TEXT);
}

// Three groups start at rows 7v, 15v and 24v, all in one colour. Each group is laid right to left
// from x = 39u in rows of ten, and each new row sits 2u lower.
void draw_column_blocks(int16_t first_count, int16_t second_count, int16_t result_count) {
    const int u = session.max_x / 70;
    const int v = session.max_y / 34;
    session.unit_x = static_cast<int16_t>(u);
    session.unit_y = static_cast<int16_t>(v);

    const int16_t counts[3] = {first_count, second_count, result_count};
    const int group_y[3] = {v * 7, v * 15, v * 24};
    gfx::setfillstyle(gfx::SOLID_FILL, session.color_mode == 1 ? 59 : session.fg_color);
    for (int g = 0; g < 3; ++g) {
        int x = u * 39;
        int y = group_y[g];
        for (int i = 0; i < counts[g]; ++i) {
            if (i > 0 && i % 10 == 0) {
                // Rows step by the horizontal unit, like the blocks across.
                x = u * 39;
                y += 2 * u;
            }
            gfx::bar(x, y, x + u, y + v);
            // Ten blocks reach left to 21u, which is 189 on a 640-pixel screen.
            x -= 2 * u;
        }
    }
    wait_space_bar(3);
}
