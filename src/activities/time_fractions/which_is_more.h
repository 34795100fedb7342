// SPDX-License-Identifier: GPL-3.0-or-later
// Which is more: the parts of one problem, for the activity and its tests.
#pragma once

#include <cstdint>

// The decades added to both numbers at levels 4 (first three) and 5 (all four).
extern const int16_t decade_offsets[4];

// The praise lines of a right answer on the first and on the second try, by
// the number of right answers so far in the set, each to be translated where
// it is shown. The last line of each has the first name for its {1}.
extern const char* const first_try_praise[4];
extern const char* const second_try_praise[4];

// The two numbers of a problem at `level` (1 to 5), drawn with pc::rand():
// the smaller in *a, the larger in *b; 0 and 0 at any other level.
void draw_which_is_more_numbers(int level, int16_t* a, int16_t* b);

// The two tries, the praise and, after two misses, the answer and the blocks.
void check_which_is_more(int answer, int left, int right);

// The two numbers as groups of blocks in rows of five, then the space-bar prompt.
void show_quantity_blocks(int left, int right);
