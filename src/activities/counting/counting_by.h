// SPDX-License-Identifier: GPL-3.0-or-later
// Counting by a number: the counting lesson after a poor number-pattern set
// and the free counting screen on the hundred chart.
#pragma once

#include <cstdint>

void run_counting_lesson(int16_t step);
void run_counting_by();
void count_by_chosen_number();
void draw_hundred_grid();
void draw_hundred_numbers();
void mark_multiples(int16_t step);
