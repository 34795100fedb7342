// SPDX-License-Identifier: GPL-3.0-or-later
// The second area: counting-block sums, fill in the box, column problems and
// the multiplication tables drill.
#pragma once

void run_block_sum(int box, int operation, int difficulty);
void run_fill_in_box(int addends);
void run_column_sum(int box, int operation, int difficulty);
void run_times_drill();
