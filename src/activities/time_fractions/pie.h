// SPDX-License-Identifier: GPL-3.0-or-later
// Pies cut into equal slices, and stacked fraction labels.
#pragma once

void draw_pie(int cx, int cy, int r, int shaded, int parts);
void draw_fraction_label(int col, int row, const char* numerator, const char* denominator);
