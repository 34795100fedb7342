// SPDX-License-Identifier: GPL-3.0-or-later
// Tens and ones: the regrouping of a full line of ten blocks into a ten-rod,
// also used by the worked count of the column additions.
#pragma once

// Moves the ten blocks of the line that belongs to the columns' crossing
// point (x, y) down and to the left and frames them as ten-rod rod_number
// (1 to 4). Any other rod_number moves the line away without placing a rod.
void gather_ten_rod(int rod_number, int x, int y);
