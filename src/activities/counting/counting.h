// SPDX-License-Identifier: GPL-3.0-or-later
// The first area: shape patterns, number patterns, counting by a number,
// tens and ones.
#pragma once

void run_shape_pattern(int level);
void run_number_pattern();
void show_tens_and_ones(int count_limit, int x, int y);
