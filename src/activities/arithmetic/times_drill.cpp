// SPDX-License-Identifier: GPL-3.0-or-later
// The multiplication tables drill: one table, a line and a group of blocks
// per key, up to the top of the table and down again, until Q.
#include "activities/arithmetic/arithmetic.h"
#include "activities/arithmetic/arithmetic_parts.h"

#include <cstdio>

#include "kit/screen.h"
#include "kit/sound.h"
#include "kit/spoken.h"
#include "language/language.h"
#include "platform/console.h"
#include "platform/graphics.h"
#include "shell/session_state.h"

namespace {

// Toggles the group of n blocks of column col in row 1 (upper) or 3
// (lower), beeping once per block.
void toggle_group(int n, int col, int row, int cw, int rh) {
    const int u = session.max_x / 70;
    const int x0 = cw / 4 + col * cw;
    const int y0 = (row + 6) * rh;
    const int y1 = (row + 7) * rh - rh / 2;
    const int y2 = (row + 7) * rh;

    struct Corner { int x, y; };
    Corner cells[5];
    int count;
    switch (n) {
    case 1: cells[0] = {x0, y0}; count = 1; break;
    case 2: cells[0] = {x0, y0}; cells[1] = {x0 + 2 * u, y0}; count = 2; break;
    case 3:
        cells[0] = {x0, y0}; cells[1] = {x0 + 2 * u, y0}; cells[2] = {x0 + 4 * u, y0};
        count = 3;
        break;
    case 4:
        cells[0] = {x0, y0}; cells[1] = {x0 + 2 * u, y0};
        cells[2] = {x0, y1}; cells[3] = {x0 + 2 * u, y1};
        count = 4;
        break;
    default:
        cells[0] = {x0, y0}; cells[1] = {x0 + 2 * u, y0}; cells[2] = {x0 + u, y0 + rh / 2};
        cells[3] = {x0, y2}; cells[4] = {x0 + 2 * u, y2};
        count = 5;
        break;
    }
    for (int i = 0; i < count; ++i) {
        invert_cell(cells[i].x, cells[i].y);
        beep(880, 20);
        // The small groups are counted out slowly; five blocks come at once.
        if (count < 5 && i < count - 1) wait_ms(session.speed_factor);
    }
    gfx::setcolor(session.fg_color);
}

} // namespace

namespace {

// What the drill says aloud: {1} is the table's number; a line of the table
// is {1} times {2} equals {3}.
enum TimesDrillSpoken { SAY_CHOOSE_TABLE, SAY_PRESS_AGAIN, SAY_TABLE_LINE };
const char* const times_drill_spoken[] = {
    N_("Which times table? Press 1, 2, 3, 4, or 5."),
    // TRANSLATORS: read aloud: {1} is the table's number, the key to press; Q stays the key
    // Q.
    N_("Press {1} again, or Q to quit."),
    // TRANSLATORS: read aloud: a line of the times table, {1} times {2} (the table's number)
    // equals {3}.
    N_("{1} times {2} equals {3}."),
};

} // namespace

void run_times_drill() {
    const int mx = session.max_x;
    const int my = session.max_y;
    gfx::clearviewport();
    draw_title_tab(58);
    gfx::settextjustify(gfx::CENTER_TEXT, gfx::CENTER_TEXT);
    set_text_scale(4);
    gfx::outtextxy(mx / 2, my / 3, tr("Press 1, 2, 3, 4, or 5"));
    ask_spoken(tr(times_drill_spoken[SAY_CHOOSE_TABLE]));

    pc::expect_keys(pc::want_digit(1) | pc::want_digit(2) | pc::want_digit(3) | pc::want_digit(4) | pc::want_digit(5));
    int key = pc::getch();
    while (key < '1' || key > '5') {
        beep(237, 40);
        key = pc::getch();
    }

    gfx::clearviewport();
    draw_title_tab(58);
    set_text_scale(8);
    if (key == '1')
        drill_times_table(1, 20, 2);
    else
        drill_times_table(key - '0', 10, 2);
}

void drill_times_table(int n, int max_multiplier, int per_row) {
    const int mx = session.max_x;
    const int my = session.max_y;
    session.unit_x = static_cast<int16_t>(mx / 70);
    session.unit_y = static_cast<int16_t>(my / 34);
    const int half = max_multiplier / per_row;
    const int cw = mx / (half + per_row);
    const int rh = my / 12;
    int k = 1;
    int col = 1;
    int row = 1;
    bool going_down = false;

    set_text_scale(8);
    gfx::settextjustify(gfx::CENTER_TEXT, gfx::CENTER_TEXT);
    char table_text[6];
    std::snprintf(table_text, sizeof table_text, "x %d =", n);
    draw_bold_text(mx / 2 - mx / 33, my / 3, 0, table_text);
    set_text_scale(4);
    char table_number[8];
    std::snprintf(table_number, sizeof table_number, "%d", n);
    char prompt[96];
    // TRANSLATORS: one line across the top of the screen: {1} is the table's number, the key
    // to press; Q stays the key Q.
    compose_spoken(prompt, sizeof prompt, tr("Press {1} again or Q to quit."), table_number);
    gfx::outtextxy(mx / 2, my / 6, prompt);
    ask_spoken(tr(times_drill_spoken[SAY_PRESS_AGAIN]), table_number);

    char multiplier_text[8] = "";
    char product_text[8] = "";
    pc::expect_keys(pc::want_digit(n) | pc::WANT_Q);
    int key = pc::getch();
    while (key != 'Q' && key != 'q') {
        // Take away the line shown before.
        set_text_scale(8);
        if (multiplier_text[0] != '\0') {
            gfx::setcolor(0);
            gfx::settextjustify(gfx::RIGHT_TEXT, gfx::CENTER_TEXT);
            draw_bold_text((mx / 20) * 6, my / 3, 0, multiplier_text);
            gfx::settextjustify(gfx::LEFT_TEXT, gfx::CENTER_TEXT);
            draw_bold_text((mx / 40) * 28, my / 3, 0, product_text);
            gfx::settextjustify(gfx::CENTER_TEXT, gfx::CENTER_TEXT);
        }
        gfx::setcolor(session.fg_color);

        // The second half of the groups goes to the lower row.
        if (!going_down && half > max_multiplier - col) {
            row = 3;
            col -= half;
        }
        toggle_group(n, col, row, cw, rh);

        const int product = k * n;
        std::snprintf(multiplier_text, sizeof multiplier_text, "%d", k);
        std::snprintf(product_text, sizeof product_text, "%d", product);
        set_text_scale(8);
        gfx::settextjustify(gfx::RIGHT_TEXT, gfx::CENTER_TEXT);
        draw_bold_text((mx / 20) * 6, my / 3, 0, multiplier_text);
        wait_ms(session.speed_factor * 5);
        gfx::settextjustify(gfx::LEFT_TEXT, gfx::CENTER_TEXT);
        draw_bold_text((mx / 40) * 28, my / 3, 0, product_text);
        say_spoken(tr(times_drill_spoken[SAY_TABLE_LINE]), multiplier_text, table_number, product_text);
        beep(1280, 40);
        gfx::settextjustify(gfx::CENTER_TEXT, gfx::CENTER_TEXT);

        // Up to the top of the table, then down again, then up.
        if (k == max_multiplier) going_down = true;
        if (going_down) {
            if (k < max_multiplier) col -= 1;
            if (k == 1) {
                going_down = false;
                col += 1;
                k += 1;
            }
            if (going_down && k > 1) k -= 1;
            if (k == half - 1) {
                col += half;
                row = 1;
            }
        } else {
            col += 1;
            k += 1;
        }
        key = pc::getch();
    }
}
