// SPDX-License-Identifier: GPL-3.0-or-later
#include "records/activity_table.h"

const char activity_labels[ACTIVITY_ROWS][ACTIVITY_LABEL_SIZE] = {
    "Counting", "Add", "Subtract", "Multiply", "More or Less", "Tell Time",
    "Word Problems +", "Word Problems -", "Word Problems x",
};

const int16_t activity_top_levels[ACTIVITY_ROWS] = {5, 9, 7, 4, 5, 4, 4, 4, 3};
