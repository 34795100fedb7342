// SPDX-License-Identifier: GPL-3.0-or-later
// Shared drawing operations: scaled stroked text, the colour rule, panels,
// the title tab, dotted triangles and the inverted cell.
#pragma once

#include <string>

void set_text_scale(int n);
// The stroked font at a fixed size, as on the taller screens; where that
// stands taller than the screen's own scaled size of the same number (the
// 200-line screen), the scaled size, so the text keeps to the lines laid
// out around it.
void set_fixed_text_size(int size);
void draw_bold_text(int x, int y, int size, const char* text);
void draw_heavy_text(int x, int y, int size, const char* text);
void set_color_if_color(int colour);
void erase_box(int x1, int y1, int x2, int y2);
void draw_panel(int x1, int y1, int x2, int y2, int pattern);
void draw_framed_panel(int x1, int y1, int x2, int y2, int pattern, int colour);
void draw_title_tab(int colour);
void draw_dot_triangle(int kind, int x, int y, int colour);
void invert_cell(int x, int y);

// The distance between rows of blocks, `pitch` as laid out, made smaller
// where `rows` rows of `row_height` pixels from `first_y` would reach below
// `bottom`. Only the short screens (CGA and Hercules) need it; elsewhere the
// pitch is always as laid out.
int fitted_row_pitch(int pitch, int first_y, int rows, int row_height, int bottom);

// True on the short screens (CGA and Hercules), where some pictures laid
// out for taller screens are set closer or smaller.
bool short_screen();

// Line `n` (from 0) of a text whose lines are parted by '\n': a sentence
// that a screen shows on two lines or more is kept whole, for a language to
// break where its words allow. "" past the text's last line.
std::string text_line(const char* text, int n);
