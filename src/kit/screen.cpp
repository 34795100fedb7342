// SPDX-License-Identifier: GPL-3.0-or-later
// Shared drawing operations used by every screen.
#include "kit/screen.h"

#include <cstring>

#include "platform/files.h"
#include "platform/graphics.h"
#include "shell/session_state.h"

void set_text_scale(int n) {
    gfx::settextstyle(gfx::TRIPLEX_FONT, gfx::HORIZ_DIR, 0);
    gfx::setusercharsize(n * session.char_mul_x, 40, n * session.char_mul_y, 40);
}

void set_fixed_text_size(int size) {
    set_text_scale(size);
    const int scaled_height = gfx::textheight("H");
    gfx::settextstyle(gfx::TRIPLEX_FONT, gfx::HORIZ_DIR, size);
    if (gfx::textheight("H") > scaled_height) set_text_scale(size);
}

void draw_bold_text(int x, int y, int size, const char* text) {
    gfx::settextstyle(gfx::TRIPLEX_FONT, gfx::HORIZ_DIR, size);
    gfx::outtextxy(x, y, text);
    gfx::outtextxy(x - 1, y, text);
    gfx::outtextxy(x, y + 1, text);
    gfx::outtextxy(x - 1, y + 1, text);
}

void draw_heavy_text(int x, int y, int size, const char* text) {
    gfx::settextstyle(gfx::TRIPLEX_FONT, gfx::HORIZ_DIR, size);
    gfx::outtextxy(x, y, text);
    gfx::outtextxy(x - 1, y, text);
    gfx::outtextxy(x - 2, y, text);
    gfx::outtextxy(x, y + 1, text);
    gfx::outtextxy(x, y + 2, text);
    gfx::outtextxy(x - 2, y + 1, text);
    gfx::outtextxy(x - 2, y + 2, text);
    gfx::settextstyle(gfx::TRIPLEX_FONT, gfx::HORIZ_DIR, 4);
}

// Colours are only set on colour screens (colour and CGA); monochrome keeps
// whatever colour is current.
void set_color_if_color(int colour) {
    if (session.color_mode > 0) gfx::setcolor(colour);
}

void erase_box(int x1, int y1, int x2, int y2) {
    gfx::setfillstyle(gfx::EMPTY_FILL, 0);
    gfx::bar(x1, y1, x2, y2);
    gfx::setcolor(session.fg_color);
}

// A frame filled with the pattern in fg_color around a black inner area:
// 8 pixels on the left, 6 at the top, 10 on the right and 8 at the bottom.
void draw_panel(int x1, int y1, int x2, int y2, int pattern) {
    gfx::setfillstyle(pattern, session.fg_color);
    gfx::setlinestyle(gfx::SOLID_LINE, 1, gfx::NORM_WIDTH);
    gfx::bar3d(x1, y1, x2, y2, 0, 1);
    gfx::setlinestyle(gfx::SOLID_LINE, 1, gfx::NORM_WIDTH);
    gfx::setfillstyle(gfx::EMPTY_FILL, 0);
    gfx::bar3d(x1 + 8, y1 + 6, x2 - 10, y2 - 8, 0, 1);
    // Texts drawn in it keep inside its inner frame.
    gfx::addtextbox(x1 + 9, y1 + 7, x2 - 11, y2 - 9);
}

// On colour screens the frame is solid in the given colour; elsewhere it
// shows the pattern in fg_color.
void draw_framed_panel(int x1, int y1, int x2, int y2, int pattern, int colour) {
    if (session.color_mode == 1) {
        int16_t saved = session.fg_color;
        session.fg_color = static_cast<int16_t>(colour);
        draw_panel(x1, y1, x2, y2, gfx::SOLID_FILL);
        session.fg_color = saved;
    } else {
        draw_panel(x1, y1, x2, y2, pattern);
    }
}

// The program-name tab in the top-left corner of activity screens.
void draw_title_tab(int colour) {
    static const char name[] = "Tallybrook 1+2";
    set_text_scale(3);
    gfx::settextjustify(gfx::LEFT_TEXT, gfx::CENTER_TEXT);
    int w = gfx::textwidth(name);
    gfx::setfillstyle(gfx::SOLID_FILL, session.color_mode == 1 ? colour : session.fg_color);
    gfx::bar(0, 0, w + 29, session.max_y / 18);
    gfx::setcolor(0);
    gfx::outtextxy(18, session.max_y / 48, name);
    draw_dot_triangle(3, 4, session.max_y / 34, 0);
    draw_dot_triangle(2, w + 25, session.max_y / 38, 0);
    gfx::settextjustify(gfx::CENTER_TEXT, gfx::CENTER_TEXT);
    gfx::setcolor(session.fg_color);
}

// A triangle of dots: the apex is one dot at the start point and each
// column further out holds one dot more, centred on the apex's height.
// Kinds 0 and 1 use 2x2 dots 3 pixels apart in 8 columns; kinds 2 and 3
// single pixels 2 apart in 10 columns.
void draw_dot_triangle(int kind, int x, int y, int colour) {
    if (kind == 0 || kind == 1) {
        int dir = kind == 1 ? 1 : -1;
        for (int k = 1; k <= 8; ++k) {
            int p = x + dir * 3 * (k - 1);
            for (int d = 0; d < k; ++d) {
                int q = y - 3 * (k - 1) + 6 * d;
                gfx::putpixel(p, q, colour);
                gfx::putpixel(p + 1, q, colour);
                gfx::putpixel(p, q + 1, colour);
                gfx::putpixel(p + 1, q + 1, colour);
            }
        }
    } else {
        int dir = kind == 3 ? 1 : -1;
        int y0 = kind == 3 ? y - 2 : y;
        for (int k = 1; k <= 10; ++k) {
            int p = x + dir * (k - 1);
            for (int d = 0; d < k; ++d) gfx::putpixel(p, y0 - (k - 1) + 2 * d, colour);
        }
    }
}

// Marks a unit_x by unit_y cell by inverting it; a second call removes the
// mark. Without memory for the image the cell is left as it is.
void invert_cell(int x, int y) {
    int x2 = x + session.unit_x;
    int y2 = y + session.unit_y;
    unsigned size = gfx::imagesize(x, y, x2, y2);
    void* buffer = pc::allocate(size);
    if (buffer == nullptr) return;
    gfx::getimage(x, y, x2, y2, buffer);
    gfx::putimage(x, y, buffer, gfx::NOT_PUT);
    pc::release(buffer);
}

bool short_screen() { return session.graph_driver == gfx::CGA || session.graph_driver == gfx::HERCMONO; }

int fitted_row_pitch(int pitch, int first_y, int rows, int row_height, int bottom) {
    if (!short_screen() || rows < 2) return pitch;
    if (first_y + (rows - 1) * pitch + row_height <= bottom) return pitch;
    const int fitted = (bottom - first_y - row_height) / (rows - 1);
    return fitted > row_height ? fitted : row_height + 1;
}

std::string text_line(const char* text, int n) {
    const char* start = text;
    for (int i = 0; i < n; ++i) {
        start = std::strchr(start, '\n');
        if (start == nullptr) return "";
        ++start;
    }
    const char* end = std::strchr(start, '\n');
    return end ? std::string(start, end) : std::string(start);
}
