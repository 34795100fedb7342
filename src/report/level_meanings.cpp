// SPDX-License-Identifier: GPL-3.0-or-later
// What each level of each activity asks of a child, in the report's words,
// read off the levels' own tables: the problems each arithmetic level runs
// and the numbers they draw, the shape rows and tens and ones of Counting,
// the number pairs of More or Less, the hours and minutes of Tell Time and
// the numbers of the word problems.
#include "report/report.h"

const char level_meanings[ACTIVITY_ROWS][LEVEL_MEANING_LEVELS][LEVEL_MEANING_SIZE] = {
    // Counting: a shape row (levels 1 and 2 share the first), number
    // patterns, then tens and ones of one number.
    {"two shapes taking turns; tens and ones of 18", "two shapes taking turns; tens and ones of 18",
     "three shapes, five in a row; tens and ones of 23", "three shapes, six in a row; tens and ones of 28",
     "three shapes, four in a row; tens and ones of 33"},
    // Add: block sums, then column sums, then fill in the box.
    {"sums up to 7 with blocks", "sums up to 8, blocks and columns", "sums up to 11, blocks and columns",
     "sums up to 21, blocks and columns", "sums up to 21, blocks and columns", "sums up to 27 in columns",
     "sums up to 27 in columns", "fill in the box: three one-digit numbers",
     "fill in the box: three one-digit numbers"},
    // Subtract.
    {"taking away from up to 7 with blocks", "taking away from up to 8, blocks and columns",
     "taking away from up to 11, blocks and columns", "taking away from up to 21, blocks and columns",
     "taking away from up to 27, blocks and columns", "taking away from up to 27 in columns",
     "taking away from up to 27 in columns, half a set"},
    // Multiply: the tables drill comes first at every level.
    {"the tables drill", "times 1 or 2, products up to 12", "times 1 to 5, products up to 20",
     "times 3 to 5 in columns, products up to 20"},
    // More or Less: which of two numbers is more.
    {"which is more, 1 to 9", "which is more, 6 to 14", "which is more, 16 to 24", "which is more, 26 to 54",
     "which is more, 36 to 74"},
    // Tell Time.
    {"o'clock, hours 1 to 6, the clock shown first", "o'clock, hours up to 12",
     "quarter past, half past and quarter to, hours 1 to 6", "quarter past, half past and quarter to, hours up to 12"},
    // Word Problems +: two numbers added.
    {"adding numbers 2 to 4", "adding numbers 2 to 6", "adding numbers 2 to 9", "adding numbers 2 to 15"},
    // Word Problems -: the larger number less the smaller.
    {"taking away, numbers 2 to 6", "taking away, numbers 2 to 9", "taking away, numbers 2 to 15",
     "taking away, numbers 2 to 25"},
    // Word Problems x: times as many.
    {"times as many, numbers up to 4", "times as many, numbers up to 5", "times as many, numbers up to 6"},
};

const char* level_meaning(int row, int level) {
    if (row < 0 || row >= ACTIVITY_ROWS || level < 1 || level > LEVEL_MEANING_LEVELS) return "";
    return level_meanings[row][level - 1];
}
