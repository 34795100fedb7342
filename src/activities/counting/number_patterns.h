// SPDX-License-Identifier: GPL-3.0-or-later
// "What number comes next?": sets of four arithmetic sequences at the
// student's counting level.
#pragma once

#include <cstdint>

// The step of each counting level, level 1 first.
extern const int16_t number_pattern_steps[5];

// The step for a stored counting level. A level outside 1 to 5 (a short
// records file leaves 0 there) counts by the step of level 1.
int16_t pattern_step_for_level(int16_t level);

void ask_number_pattern(int16_t first, int16_t step_a, int16_t step_b);
void show_pattern_yes(int x, int y);
void show_step_hint(int16_t step_a, int16_t step_b);
void draw_hop_mark(int size);
