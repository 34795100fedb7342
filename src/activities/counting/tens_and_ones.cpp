// SPDX-License-Identifier: GPL-3.0-or-later
// Tens and ones: the program counts upward, showing the count as a tens
// and a ones digit and adding one block per count to a line of blocks;
// every full line of ten slides down and to the left into a framed ten-rod.
#include "activities/counting/tens_and_ones.h"

#include "activities/counting/counting.h"
#include "activities/counting/number_text.h"
#include "kit/entry.h"
#include "kit/screen.h"
#include "kit/sound.h"
#include "language/language.h"
#include "platform/files.h"
#include "platform/graphics.h"
#include "shell/session_state.h"

namespace {

void draw_digit(int x, int y, int digit) {
    char text[NUMBER_TEXT_SIZE];
    number_text(static_cast<int16_t>(digit), text);
    draw_heavy_text(x, y, 0, text);
}

void erase_digit(int x, int y, int digit) {
    gfx::setcolor(0);
    draw_digit(x, y, digit);
    gfx::setcolor(session.fg_color);
}

// Top of ten-rod rod_number (1 to 4): the rods stand three block heights
// apart, the first two above the line of blocks.
int rod_top(int rod_number, int line_top, int f) { return line_top - 2 * f + (rod_number - 1) * 3 * f; }

void frame_rod(int x, int top, int u, int f) {
    set_color_if_color(60);
    gfx::rectangle(x - 30 * u, top - 2, x - 9 * u, top + f + 2);
    gfx::setcolor(session.fg_color);
}

} // namespace

void show_tens_and_ones(int count_limit, int x, int y) {
    const int u = session.max_x / 70;
    const int v = session.max_y / 34;
    const int p = session.max_x / 20;
    const int q = session.max_y / 24;
    session.unit_x = static_cast<int16_t>(u);
    session.unit_y = static_cast<int16_t>(v);
    gfx::settextjustify(gfx::CENTER_TEXT, gfx::CENTER_TEXT);
    draw_title_tab(57);

    gfx::setlinestyle(gfx::DASHED_LINE, 0, gfx::NORM_WIDTH);
    gfx::line(x, y, x, y + 8 * q);
    gfx::line(x - 2 * p - p / 2, y + 2 * q + q / 2, x + 2 * p + p / 2, y + 2 * q + q / 2);

    set_text_scale(5);
    gfx::outtextxy(session.max_x / 2, session.max_y / 6, tr("Tens and Ones"));
    set_color_if_color(60);
    // TRANSLATORS: the heading of the tens digit's column, left of a dashed line; the
    // column is about a tenth of the screen wide.
    gfx::outtextxy(x - p - p / 3, y + q, tr("Tens"));
    gfx::setcolor(session.fg_color);
    // TRANSLATORS: the heading of the ones digit's column, right of a dashed line; the
    // column is about a tenth of the screen wide.
    gfx::outtextxy(x + p + p / 3, y + q, tr("Ones"));
    wait_ms(session.speed_factor * 20);

    set_text_scale(9);
    const int line_top = y + 7 * v;
    int blocks = 0;
    int tens = 0;
    int ones = 0;
    auto add_block = [&] {
        ++blocks;
        invert_cell(x + 6 * u + 2 * blocks * u, line_top);
    };
    for (int n = 1; n < count_limit; ++n) {
        tens = n / 10;
        ones = n % 10;
        draw_digit(x + p, y + 5 * q, ones);
        if (n < 10) {
            add_block();
            beep(187 + 20 * n, 20);
        } else {
            beep(187 + 20 * n, 20);
            add_block();
            if (n == 10 || n == 20 || n == 30 || n == 40) {
                if (n > 10) erase_digit(x - p, y + 5 * q, tens - 1);
                draw_digit(x - p, y + 5 * q, tens);
                beep(1880, 40);
                wait_ms(session.speed_factor * 20);
                gather_ten_rod(tens, x, y);
                // The sliding line may have crossed the tens digit.
                draw_digit(x - p, y + 5 * q, tens);
                blocks = 0;
            }
        }
        wait_ms(session.speed_factor * 5);
        erase_digit(x + p, y + 5 * q, ones);
    }

    session.unit_x = static_cast<int16_t>(session.max_x / 10);
    session.unit_y = static_cast<int16_t>(session.max_y / 12);
    draw_digit(x + p, y + 5 * q, ones);
    if (tens > 0) draw_digit(x - p, y + 5 * q, tens);
    wait_space_bar(3);
}

void gather_ten_rod(int rod_number, int x, int y) {
    const int u = session.max_x / 70;
    const int f = session.max_y / 34;
    const int e = x + 8 * u;          // left end of the line of blocks
    const int s = y + 7 * f;          // its top
    const int right = e + 23 * u;
    const int bottom = s + session.max_y / 32;
    const bool places_rod = rod_number >= 1 && rod_number <= 4;
    const int top = rod_top(rod_number, s, f);

    void* line_image = pc::allocate(gfx::imagesize(e, s, right, bottom));
    if (line_image == nullptr) {
        // No memory for the picture of the line: the line goes at once and
        // the rod is drawn in its place as ten blocks, as the slide would
        // have left it.
        erase_box(e, s, session.max_x, bottom);
        gfx::setlinestyle(gfx::SOLID_LINE, 0, gfx::NORM_WIDTH);
        beep(200, 20);
        if (!places_rod) return;
        gfx::setfillstyle(gfx::SOLID_FILL, session.fg_color);
        for (int k = 0; k < 10; ++k) {
            const int left = x - 29 * u + 2 * k * u;
            gfx::bar(left, top, left + u, top + f);
        }
        frame_rod(x, top, u, f);
        return;
    }

    gfx::getimage(e, s, right, bottom, line_image);
    erase_box(e, s, session.max_x, bottom);
    for (int i = 0; i <= 10; ++i) {
        const int slide_x = e - (i * session.max_x) / 20;
        gfx::putimage(slide_x, s + 6 * f, line_image, gfx::COPY_PUT);
        beep(200, 20);
        wait_ms(session.speed_factor);
        gfx::putimage(slide_x, s + 6 * f, line_image, gfx::XOR_PUT);
    }
    erase_box(e - (11 * session.max_x) / 20, s + 6 * (session.max_y / 35), session.max_x / 10 * 9,
              session.max_y / 34 * 31);
    gfx::setlinestyle(gfx::SOLID_LINE, 0, gfx::NORM_WIDTH);
    if (places_rod) {
        gfx::putimage(x - 29 * u, top, line_image, gfx::COPY_PUT);
        frame_rod(x, top, u, f);
    }
    pc::release(line_image);
}
