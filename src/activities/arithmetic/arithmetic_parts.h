// SPDX-License-Identifier: GPL-3.0-or-later
// The pieces of the second area's activities: answer checks, block pictures,
// the worked count, the sliding praise and the drill of one table.
#pragma once

#include <cstdint>

// Counting-block sums.
void check_block_sum_answer(int16_t answer, int16_t first, int16_t second, int16_t result,
                            int entry_x, int entry_y);
void draw_counting_blocks(int16_t first_count, int16_t second_count, int16_t result_count);

// Fill in the box.
void show_addition_count(int16_t first, int16_t second, int16_t third, int16_t fourth);

// Column problems.
void check_column_answer(int16_t answer, int16_t first, int16_t second, int16_t result,
                         int entry_x, int entry_y);
void draw_column_blocks(int16_t first_count, int16_t second_count, int16_t result_count);
void slide_text_right(int x_start, int y, int x_end, const char* text);

// Multiplication tables drill.
void drill_times_table(int n, int max_multiplier, int per_row);

// The three numbers of a problem: first (sign) second = result.
struct SumNumbers {
    int16_t first;
    int16_t second;
    int16_t result;
};

// The random draws of a counting-block sum and of a column problem, in the
// order the problems make them (the generator is already seeded).
// The three numbers of a sum written in decimal, as the screen shows them.
struct SumTexts {
    char first[8];
    char second[8];
    char result[8];
};

SumTexts sum_texts(const SumNumbers& n);

SumNumbers draw_block_sum_numbers(int operation, int difficulty);
SumNumbers draw_column_sum_numbers(int operation, int difficulty);

// True when the typed text is an answer (it starts with a number) and that
// number is the expected one. A text without digits is no answer at all, so
// it never matches, not even an expected 0.
bool typed_answer_is(const char* typed, int16_t expected);

// Says the problem aloud as a question (read aloud): `blank` 1, 2 or 3 is
// the number to find, as the box shows it.
void ask_equation(int operation, const SumNumbers& n, int blank);

// The sign of an operation: "+" for 1, "-" for 2, "x" for 3.
const char* operation_sign(int operation);
