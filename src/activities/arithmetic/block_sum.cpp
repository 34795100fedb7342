// SPDX-License-Identifier: GPL-3.0-or-later
// Counting-block sums: first (sign) second = result with one number replaced
// by a box; two tries, escalating praise, and counting blocks after two misses.
#include "activities/arithmetic/arithmetic.h"
#include "activities/arithmetic/arithmetic_parts.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "kit/animation.h"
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

// Size of each praise buffer. A translated line plus the child's name is cut to 95 characters by
// snprintf or compose_spoken, and is never overrun.
constexpr int PRAISE_SIZE = 96;

// The praise line for the right answer number praise_count + 1 of a set.
void build_block_praise(char (&line)[PRAISE_SIZE]) {
    // The caller raises praise_count only after building and sounding the praise. The first right
    // answer of a set therefore sees 0, the fourth sees 3, and every later one also falls to the
    // named line.
    switch (session.praise_count) {
    case 0: std::snprintf(line, sizeof line, "%s", tr("Yes!")); break;
    case 1: std::snprintf(line, sizeof line, "%s", tr("Yes! Yes!")); break;
    case 2: std::snprintf(line, sizeof line, "%s", tr("Yes! Yes! Yes!")); break;
    default: {
        char name[sizeof session.first_name];
        // "%.*s" reads at most sizeof name - 1 characters. The copy is therefore terminated even
        // when session.first_name fills its whole array.
        std::snprintf(name, sizeof name, "%.*s", static_cast<int>(sizeof name - 1), session.first_name);
        // TRANSLATORS: the praise of the fourth right answer and on: {1} is the child's
        // first name.
        compose_spoken(line, sizeof line, tr("Yes! Yes! Yes! {1} !"), name);
        break;
    }
    }
}

// Two rising beeps for the first three right answers, the end-of-set tune
// for the fourth.
void play_block_praise_sound() {
    // Counts 0 to 2 get the two beeps and 3 and up get the seven-note tune. This is the same split
    // that build_block_praise makes between the plain and the named lines.
    if (session.praise_count < 3) {
        beep(880, 80);
        wait_ms(session.speed_factor * 3);
        beep(1080, 80);
    } else {
        play_tune(set_end_tune.frequencies, set_end_tune.durations, 7);
    }
}

// Erasing redraws the same text in colour 0 over itself. The position, justification and text
// scale must match the drawing, or traces stay on screen. Callers therefore set the scale back
// before erasing.
void erase_text(int x, int y, const char* text) {
    gfx::setcolor(0);
    gfx::outtextxy(x, y, text);
    gfx::setcolor(session.fg_color);
}

// The equation line as the problem drew it: the two numbers shown, the
// signs and the box, drawn again where an erased long answer crossed them.
struct EquationLine {
    // operation picks the sign to draw. ux is the unit taken when the line was remembered, so
    // later changes to session.unit_x do not move the redraw. box holds left, top, right, bottom.
    int operation = 1;
    int ux = 0, y = 0;
    int shown_x[2] = {};
    char shown[2][8] = {};
    int box[4] = {};
};
// There is one line for the whole file. run_block_sum fills it before the answer is checked, and
// erase_typed_answer reads it back. A check run without that call would redraw the default zeros.
EquationLine equation_line;

void redraw_equation_line() {
    const EquationLine& e = equation_line;
    const int ux = e.ux;
    // These positions must stay in step with the sign and "=" drawn in run_block_sum.
    draw_bold_text(ux * 4 + ux / 5, e.y, 0, operation_sign(e.operation));
    draw_bold_text(ux * 8 + ux / 5, e.y, 0, "=");
    for (int i = 0; i < 2; ++i) draw_bold_text(e.shown_x[i], e.y, 0, e.shown[i]);
    gfx::rectangle(e.box[0], e.box[1], e.box[2], e.box[3]);
}

// The typed answer's place, wide enough for one big digit either side. An
// answer that filled the entry stays drawn and may reach past the box:
// it is drawn out in black first and the equation line mended.
void erase_typed_answer(int ex, int ey, const char* typed) {
    // Only an entry of four characters is drawn out character by character and the equation
    // mended. Shorter entries are covered by the erase_box alone.
    if (std::strlen(typed) == 4) {
        erase_text(ex, ey, typed);
        redraw_equation_line();
    }
    // On 640x480 the answer sits at ey = 240. The cleared box runs 13 pixels either side of ex,
    // and from 216 to 280 vertically.
    erase_box(ex - session.max_x / 48, ey - ey / 10, ex + session.max_x / 48, ey + ey / 6);
}

void remember_equation_line(int operation, int y, int x1, const char* t1, int x2, const char* t2,
                            int left, int top, int right, int bottom) {
    EquationLine& e = equation_line;
    e.operation = operation;
    e.ux = session.unit_x;
    e.y = y;
    e.shown_x[0] = x1;
    e.shown_x[1] = x2;
    // Each shown number is kept to 7 characters, which is enough for any int16_t in decimal.
    std::snprintf(e.shown[0], sizeof e.shown[0], "%s", t1);
    std::snprintf(e.shown[1], sizeof e.shown[1], "%s", t2);
    e.box[0] = left;
    e.box[1] = top;
    e.box[2] = right;
    e.box[3] = bottom;
}

} // namespace

// box 1, 2 or 3 picks which number is blanked, and any other value acts as 3. The function clears
// the screen, draws the equation at scale 8, remembers it, asks it aloud, waits for a key and
// hands over to check_block_sum_answer.
void run_block_sum(int box, int operation, int difficulty) {
    const int mx = session.max_x;
    const int my = session.max_y;

    gfx::cleardevice();
    draw_title_tab(58);
    // The time of day seeds the generator before draw_block_sum_numbers makes its draws.
    pc::srand(static_cast<unsigned>(pc::time_of_day()));
    gfx::settextjustify(gfx::CENTER_TEXT, gfx::CENTER_TEXT);
    set_text_scale(4);
    // On 640x480 these give ux 53 and uy 48. The equation row is then y = 240, half the screen
    // height.
    session.unit_x = static_cast<int16_t>(mx / 12);
    session.unit_y = static_cast<int16_t>(my / 10);
    gfx::outtextxy(mx / 2, my / 8, tr("Fill in the box..."));

    set_text_scale(8);
    const SumNumbers n = draw_block_sum_numbers(operation, difficulty);
    const SumTexts texts = sum_texts(n);
    const char* const first_text = texts.first;
    const char* const second_text = texts.second;
    const char* const result_text = texts.result;

    const int ux = session.unit_x;
    const int uy = session.unit_y;
    const int y = uy * 5;
    draw_bold_text(ux * 4 + ux / 5, y, 0, operation_sign(operation));
    draw_bold_text(ux * 8 + ux / 5, y, 0, "=");

    // With ux 53 the columns fall at x = 116, 328 and 530 for the numbers, and 222 and 434 for the
    // sign and "=".
    const int first_x = ux * 2 + ux / 5;
    const int second_x = ux * 6 + ux / 5;
    const int result_x = ux * 10;
    int cursor_x;
    int entry_x;
    int16_t answer;
    switch (box) {
    case 1:
        // With ux 53 and uy 48 the first box spans x 70 to 151 and y 208 to 300, around first_x at
        // 116.
        gfx::rectangle(ux + ux / 3, uy * 4 + uy / 3, ux * 3 - ux / 6, uy * 6 + uy / 4);
        // The same rectangle is stored so that erase_typed_answer can draw it again.
        remember_equation_line(operation, y, second_x, second_text, result_x, result_text, ux + ux / 3,
                               uy * 4 + uy / 3, ux * 3 - ux / 6, uy * 6 + uy / 4);
        draw_bold_text(second_x, y, 0, second_text);
        draw_bold_text(result_x, y, 0, result_text);
        cursor_x = ux * 2 + ux / 5;
        entry_x = ux * 2 + ux / 5;
        answer = n.first;
        break;
    case 2:
        gfx::rectangle(ux * 5 + ux / 2, uy * 4 + uy / 3, ux * 7 - ux / 5, uy * 6 + uy / 4);
        remember_equation_line(operation, y, first_x, first_text, result_x, result_text, ux * 5 + ux / 2,
                               uy * 4 + uy / 3, ux * 7 - ux / 5, uy * 6 + uy / 4);
        draw_bold_text(first_x, y, 0, first_text);
        draw_bold_text(result_x, y, 0, result_text);
        cursor_x = ux * 6 + ux / 6;
        entry_x = ux * 6 + ux / 5;
        answer = n.second;
        break;
    default:
        gfx::rectangle(ux * 9 + ux / 4, uy * 4 + uy / 3, ux * 11 - ux / 4, uy * 6 + uy / 4);
        remember_equation_line(operation, y, first_x, first_text, second_x, second_text, ux * 9 + ux / 4,
                               uy * 4 + uy / 3, ux * 11 - ux / 4, uy * 6 + uy / 4);
        draw_bold_text(first_x, y, 0, first_text);
        draw_bold_text(second_x, y, 0, second_text);
        cursor_x = ux * 10 + ux / 7;
        entry_x = ux * 10;
        answer = n.result;
        break;
    }
    // The blank is clamped here exactly as the default case of the switch treats an out-of-range
    // box.
    ask_equation(operation, n, box >= 1 && box <= 3 ? box : 3);
    blink_cursor_until_key(cursor_x, y, pc::WANT_NUMBER);
    check_block_sum_answer(answer, n.first, n.second, n.result, entry_x, y);
}

// The child gets two tries. A right answer raises set_right and praise_count. A second miss writes
// the answer in and shows the blocks, leaving praise_count untouched; this function never resets
// it.
void check_block_sum_answer(int16_t answer, int16_t first, int16_t second, int16_t result,
                            int ex, int ey) {
    const int mx = session.max_x;
    const int my = session.max_y;
    // Four characters and a terminator, zeroed so that an empty entry stays an empty string.
    char typed[5] = {};
    char praise[PRAISE_SIZE];

    read_number_entry(ex, ey, 0, 3, typed);
    if (typed_answer_is(typed, answer)) {
        gfx::settextjustify(gfx::CENTER_TEXT, gfx::CENTER_TEXT);
        draw_bold_text(ex, ey, 0, typed);
        session.set_right++;
        build_block_praise(praise);
        pc::say(praise);
        set_text_scale(5);
        gfx::setcolor(session.fg_color);
        // my / 6 * 5 is 400 on a 480-line screen. The erase below uses the same point while scale
        // 5 is still set.
        gfx::outtextxy(mx / 2, my / 6 * 5, praise);
        play_block_praise_sound();
        wait_ms(session.speed_factor * 20);
        erase_text(mx / 2, my / 6 * 5, praise);
        // From the fourth right answer on, "Yes! Yes!" is left on screen. The first name then
        // floats away in a colour from 58 to 63.
        if (session.praise_count > 2) {
            gfx::outtextxy(mx / 2, my / 6 * 5, tr("Yes! Yes!"));
            set_color_if_color(58 + pc::rand() % 6);
            float_away_text(mx / 2 + mx / 5, my / 6 * 5, session.first_name);
            gfx::setcolor(session.fg_color);
        }
        set_text_scale(8);
        // The raise comes after the sound, so the praise text and the sound both saw the same
        // count.
        session.praise_count++;
        return;
    }

    // First miss: one more try.
    erase_typed_answer(ex, ey, typed);
    set_text_scale(4);
    gfx::outtextxy(mx / 2, my / 5 * 4, tr("Please try again."));
    pc::say(tr("Please try again."));
    beep(230, 40);
    wait_ms(session.speed_factor * 3);
    beep(150, 40);
    set_text_scale(8);
    // The retry cursor blinks at the entry point ex, not at the first try's cursor_x.
    blink_cursor_until_key(ex, ey, pc::WANT_NUMBER);
    // Scale 4 is restored so that the erase covers the message exactly as it was drawn.
    set_text_scale(4);
    erase_text(mx / 2, my / 5 * 4, tr("Please try again."));
    set_text_scale(8);
    read_number_entry(ex, ey, 0, 3, typed);
    wait_ms(session.speed_factor * 10);

    if (typed_answer_is(typed, answer)) {
        gfx::settextjustify(gfx::CENTER_TEXT, gfx::CENTER_TEXT);
        draw_bold_text(ex, ey, 0, typed);
        session.set_right++;
        build_block_praise(praise);
        pc::say(praise);
        set_text_scale(5);
        // The second-try praise sits at my / 4 * 3, which is 360 on a 480-line screen. This keeps
        // it clear of the retry message drawn at my / 5 * 4.
        gfx::outtextxy(mx / 2, my / 4 * 3, praise);
        play_block_praise_sound();
        // Here the count rises before the wait, but still after the sound has used it.
        session.praise_count++;
        wait_ms(session.speed_factor * 20);
        erase_text(mx / 2, my / 4 * 3, praise);
        set_text_scale(8);
        gfx::setcolor(session.fg_color);
        return;
    }

    // Second miss: the right number goes into the box and the numbers are
    // shown as blocks.
    beep(187, 40);
    erase_typed_answer(ex, ey, typed);
    char answer_text[8];
    // Eight bytes hold any int16_t, including "-32768" and its terminator.
    std::snprintf(answer_text, sizeof answer_text, "%d", answer);
    draw_bold_text(ex, ey, 0, answer_text);
    wait_ms(session.speed_factor * 20);
    // The blocks take the three numbers of the sum. A count of zero or below draws no block for
    // that group.
    draw_counting_blocks(first, second, result);
}

// Three groups at x = 8u, 32u and 54u hold rows of five blocks. Each block is u wide and v tall,
// set 2u apart. On 640x480 u is 9 and v is 14.
void draw_counting_blocks(int16_t first_count, int16_t second_count, int16_t result_count) {
    const int u = session.max_x / 70;
    const int v = session.max_y / 34;
    // The block units overwrite the session units, so code run afterwards sees u and v.
    session.unit_x = static_cast<int16_t>(u);
    session.unit_y = static_cast<int16_t>(v);

    const int16_t counts[3] = {first_count, second_count, result_count};
    const int group_x[3] = {u * 8, u * 32, u * 54};
    const int group_colours[3] = {57, 59, 59};
    // On the short screens a big group's rows are set closer, to end above
    // the space-bar box,
    // and the first row starts below the equation's box.
    int first_y = v * 22;
    // On 480 lines this is 288 + 12 + 3 = 303, just under the equation box's bottom at 300.
    const int below_equation = session.max_y / 10 * 6 + session.max_y / 10 / 4 + 3;
    if (short_screen() && first_y < below_equation) first_y = below_equation;
    // (most + 4) / 5 is the row count rounded up. A count of 12 gives 3 rows.
    const int16_t most = std::max({first_count, second_count, result_count});
    const int row_pitch = fitted_row_pitch(2 * u, first_y, (most + 4) / 5, v,
                                           session.max_y / 10 * 9 + session.max_y / 50 - 2);
    for (int g = 0; g < 3; ++g) {
        // In colour mode 1 the first group is 57 and the other two are 59. Otherwise every group
        // uses the foreground colour.
        const int colour = session.color_mode == 1 ? group_colours[g] : session.fg_color;
        gfx::setfillstyle(gfx::SOLID_FILL, colour);
        int x = group_x[g];
        int y = first_y;
        for (int i = 0; i < counts[g]; ++i) {
            // Every fifth block ends a row. The sixth returns to the group's left edge one pitch
            // lower.
            if (i > 0 && i % 5 == 0) {
                // Rows step by the horizontal unit, like the blocks across.
                x = group_x[g];
                y += row_pitch;
            }
            gfx::bar(x, y, x + u, y + v);
            x += 2 * u;
        }
    }
    wait_space_bar(3);
}
