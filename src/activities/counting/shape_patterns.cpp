// SPDX-License-Identifier: GPL-3.0-or-later
// "Which shape comes next?": a row of shapes in a repeating pattern and a
// dotted slot after it. The space bar cycles the slot through the five
// shapes and Enter chooses; two tries, then the right shape is shown.
#include "activities/counting/shape_patterns.h"

#include <initializer_list>

#include "activities/counting/counting.h"
#include "kit/animation.h"
#include "kit/entry.h"
#include "kit/screen.h"
#include "kit/sound.h"
#include "kit/spoken.h"
#include "language/language.h"
#include "platform/speech.h"
#include "platform/console.h"
#include "platform/graphics.h"
#include "platform/speaker_clock.h"
#include "shell/session_state.h"

namespace {

const char* const shape_question = N_("Which shape comes next?");
// TRANSLATORS: one line across the screen, below the shapes.
const char* const choose_prompt = N_("Press space-bar to change, Enter to select.");
const char* const try_again_text = N_("Please try again.");
// The question read aloud, with the keys the prompt line shows.
const char* const shape_question_spoken =
    N_("Which shape comes next? Press the space bar to change it, and Enter to choose.");

} // namespace

// Builds one row from four distinct shape codes in s: the shapes shown, the shape that comes next,
// and a size that shrinks as the row grows (four shapes max_x/9, five max_x/11, six max_x/13) so
// the row and its slot still fit across the screen.
ShapeRow build_shape_row(int level, const int s[4]) {
    ShapeRow row{};
    // Copies the codes into row.shapes in order; count is how many were given, at most six here.
    auto fill = [&row](std::initializer_list<int> codes, int answer, int size) {
        int k = 0;
        for (int code : codes) row.shapes[k++] = code;
        row.count = k;
        row.answer = answer;
        row.size = size;
    };
    // Each level repeats a cycle and stops partway, and the answer is the cycle's next member:
    // level 2 shows s0 s1 s2 s0 s1, so it asks for s2; only level 5 uses s[3].
    switch (level) {
    case 2:
        fill({s[0], s[1], s[2], s[0], s[1]}, s[2], session.max_x / 11);
        break;
    case 3:
        fill({s[0], s[1], s[2], s[0], s[1], s[2]}, s[0], session.max_x / 13);
        break;
    case 4:
        fill({s[0], s[1], s[2], s[0]}, s[1], session.max_x / 9);
        break;
    case 5:
        fill({s[0], s[1], s[2], s[3], s[0], s[1]}, s[2], session.max_x / 13);
        break;
    default:  // level 1: two shapes taking turns, four or five of them
        // Level 1 alternates two shapes; with four shown (s0 s1 s0 s1) the answer is s0, with five
        // it is s1.
        if (pc::rand() % 2 == 0)
            fill({s[0], s[1], s[0], s[1]}, s[0], session.max_x / 9);
        else
            fill({s[0], s[1], s[0], s[1], s[0]}, s[1], session.max_x / 11);
        break;
    }
    return row;
}

namespace {

// Draws the prompt again in colour 0 with the same scale, justification and position as when it
// was written, which wipes it; those settings must stay matched.
void erase_prompt_line() {
    gfx::settextjustify(gfx::CENTER_TEXT, gfx::CENTER_TEXT);
    set_text_scale(3);
    gfx::setcolor(0);
    gfx::outtextxy(session.max_x / 2, session.max_y / 10 * 8, tr(choose_prompt));
    gfx::setcolor(session.fg_color);
}

void chosen_right_sound() {
    beep(880, 40);
    wait_ms(session.speed_factor);
    beep(1040, 40);
}

void chosen_wrong_sound() {
    beep(270, 40);
    wait_ms(session.speed_factor);
    beep(170, 80);
}

// Reads keys until Enter. Each space shows the next shape of the cycle in
// the slot; the erase box reaches down to `erase_bottom`. Returns the shape
// in the slot.
int choose_shape(int x, int y0, int size, int n, int erase_bottom) {
    // Keys other than space and Enter are ignored. session.current_shape always holds the shape
    // the next space will show, one ahead of the slot.
    for (;;) {
        const int key = pc::getch();
        if (key == pc::KEY_ENTER) break;
        if (key != pc::KEY_SPACE) continue;
        gfx::setlinestyle(gfx::DOTTED_LINE, 0, gfx::THICK_WIDTH);
        // Codes run 1 to 5, so after 5 the cycle starts again at 1.
        if (session.current_shape == 6) session.current_shape = 1;
        erase_box(x - size / 3, y0 - (size + size / 8), x + size / 3 * 4, erase_bottom);
        draw_pattern_shape(x, y0, size, n + 1, n);
        set_text_scale(4);
        blink_cursor_until_key(x + size / 2, y0 - size / 10, pc::WANT_SPACE | pc::WANT_ENTER);
        ++session.current_shape;
    }
    // Steps back from "next" to the shape in the slot. Example: the slot shows 3 and current_shape
    // is 4; a space shows 4 and makes it 5; Enter makes it 4 again and returns 4.
    --session.current_shape;
    return session.current_shape;
}

} // namespace

// Seeding from the time of day gives a different set of shapes each run.
void run_shape_pattern(int level) {
    pc::srand(static_cast<unsigned>(pc::time_of_day()));
    int s[4];
    for (int i = 0; i < 4; ++i) {
        bool repeated;
        do {
            // Draws from 1 to 5 until the code differs from every earlier pick; four of five
            // values are needed, so a free one always remains.
            s[i] = pc::rand() % 5 + 1;
            repeated = false;
            for (int j = 0; j < i; ++j) repeated = repeated || s[j] == s[i];
        } while (repeated);
    }

    gfx::clearviewport();
    draw_title_tab(57);
    gfx::settextjustify(gfx::CENTER_TEXT, gfx::CENTER_TEXT);
    set_text_scale(4);
    gfx::outtextxy(session.max_x / 2, session.max_y / 5, tr(shape_question));

    const ShapeRow row = build_shape_row(level, s);
    const int n = row.count;
    const int size = row.size;
    const int y0 = session.max_y / 10 * 6;
    // Shapes stand on the baseline y0 and are spaced one and a half sizes apart. With six shapes
    // at size max_x/13, the slot starts at 10 sizes and ends at 11/13 of the width.
    int x = size;
    for (int k = 0; k < n; ++k) {
        gfx::setlinestyle(gfx::SOLID_LINE, 0, gfx::THICK_WIDTH);
        session.current_shape = static_cast<int16_t>(row.shapes[k]);
        draw_pattern_shape(x, y0, size, 1, n);
        x = x + size + size / 2;
    }
    // The slot first shows the last shape of the row, dotted.
    draw_pattern_shape(x, y0, size, n + 1, n);

    set_text_scale(3);
    gfx::settextjustify(gfx::CENTER_TEXT, gfx::CENTER_TEXT);
    gfx::outtextxy(session.max_x / 2, session.max_y / 10 * 8, tr(choose_prompt));
    ask_spoken(tr(shape_question_spoken));
    set_text_scale(4);
    gfx::settextjustify(gfx::CENTER_TEXT, gfx::BOTTOM_TEXT);
    // The first blink happens before choose_shape. The increment after it makes the first space
    // show the shape after the row's last one.
    blink_cursor_until_key(x + size / 2, y0 - size / 10, pc::WANT_SPACE | pc::WANT_ENTER);
    ++session.current_shape;

    // First choice.
    if (choose_shape(x, y0, size, n, y0 + size / 6) == row.answer) {
        erase_prompt_line();
        chosen_right_sound();
        // An index below count draws solid, so the chosen shape, now in current_shape, is drawn
        // solid over its dotted outline in the slot.
        draw_pattern_shape(x, y0, size, n - 1, n);
        set_text_scale(5);
        set_color_if_color(pc::rand() % 6 + 57);
        cheer_marquee(session.max_x / 3, session.max_y / 10 * 9, 5, "pick", 1);
        gfx::setcolor(session.fg_color);
        wait_space_bar(3);
        return;
    }
    chosen_wrong_sound();
    set_text_scale(4);
    gfx::settextjustify(gfx::CENTER_TEXT, gfx::BOTTOM_TEXT);
    gfx::outtextxy(session.max_x / 2, session.max_y / 20 * 19, tr(try_again_text));
    pc::say(tr(try_again_text));
    blink_cursor_until_key(x + size / 2, y0 - size / 10, pc::WANT_SPACE | pc::WANT_ENTER);
    gfx::setcolor(0);
    gfx::outtextxy(session.max_x / 2, session.max_y / 20 * 19, tr(try_again_text));
    gfx::setcolor(session.fg_color);
    // current_shape is the wrongly chosen shape; moving one ahead lets the next space continue the
    // cycle from it.
    ++session.current_shape;

    // Second choice.
    const int chosen = choose_shape(x, y0, size, n, y0 + size / 10);
    gfx::settextjustify(gfx::CENTER_TEXT, gfx::CENTER_TEXT);
    if (chosen == row.answer) {
        erase_prompt_line();
        chosen_right_sound();
        draw_pattern_shape(x, y0, size, n - 1, n);
        set_text_scale(5);
        set_color_if_color(pc::rand() % 6 + 57);
        gfx::outtextxy(session.max_x / 2, session.max_y / 12 * 9, tr("Yes!"));
        pc::say(tr("Yes!"));
        gfx::setcolor(session.fg_color);
        wait_ms(session.speed_factor * 30);
        wait_space_bar(3);
        return;
    }
    chosen_wrong_sound();
    // Shows the right shape, solid, in the slot after the second miss.
    session.current_shape = static_cast<int16_t>(row.answer);
    draw_pattern_shape(x, y0, size, n - 1, n);
    wait_ms(session.speed_factor * 30);
}

// Draws the shape session.current_shape with its bottom-left corner at (x, y), size wide and high.
// An index below count gives solid lines and anything else dotted. Only the circle draws
// differently once index is above count.
void draw_pattern_shape(int x, int y, int size, int index, int count) {
    const int s = size;
    if (index < count)
        gfx::setlinestyle(gfx::SOLID_LINE, 0, gfx::THICK_WIDTH);
    else
        gfx::setlinestyle(gfx::DOTTED_LINE, 0, gfx::THICK_WIDTH);
    // The colour is offset by the shape's code, so each shape keeps its own colour wherever it
    // appears.
    set_color_if_color(session.current_shape + 57);

    switch (session.current_shape) {
    case SHAPE_SQUARE:
        gfx::rectangle(x, y - s, x + s, y);
        break;
    case SHAPE_CIRCLE: {
        const int cx = x + s / 2;
        // With s = 60 the centre is 21 above the baseline and the radius 30.
        const int cy = y - s / 8 * 3;
        const int radius = s / 6 * 3;
        // The slot is drawn with index n+1, above count, so only the slot's circle takes the arc
        // pattern below.
        if (index <= count) {
            gfx::circle(cx, cy, radius);
        } else {
            // A dotted circle: every 15 degrees a short piece in the
            // foreground colour, then a short piece in black.
            for (int j = 0; j < 24; ++j) {
                gfx::setlinestyle(gfx::DOTTED_LINE, 0, gfx::THICK_WIDTH);
                gfx::setcolor(session.fg_color);
                // Each 15-degree step has three parts: 5 degrees in the foreground colour, 5 in
                // black, and 5 left as they were.
                gfx::arc(cx, cy, 15 * j, 15 * j + 5, radius);
                gfx::setcolor(0);
                gfx::arc(cx, cy, 15 * j + 5, 15 * j + 10, radius);
            }
            gfx::setcolor(session.fg_color);
        }
        break;
    }
    case SHAPE_TRIANGLE:
        gfx::line(x, y, x + s, y);
        gfx::line(x + s, y, x + s / 2, y - s);
        gfx::line(x + s / 2, y - s, x, y);
        break;
    // The base is pulled left by s/8, and the top edge, 9/10 of s higher, is shifted right by s/4.
    case SHAPE_PARALLELOGRAM: {
        const int x0 = x - s / 8;
        const int y1 = y - s / 10 * 9;
        gfx::line(x0, y, x0 + s, y);
        gfx::line(x0 + s / 4, y1, x0 + s + s / 4, y1);
        gfx::line(x0, y, x0 + s / 4, y1);
        gfx::line(x0 + s, y, x0 + s + s / 4, y1);
        break;
    }
    // Keeps the middle half of the square's width: from a quarter to three quarters of s.
    case SHAPE_TALL_RECTANGLE:
        gfx::rectangle(x + s / 4, y - s, x + s / 4 * 3, y);
        break;
    default:
        break;
    }
    gfx::setcolor(session.fg_color);
}
