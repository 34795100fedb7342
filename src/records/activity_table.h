// SPDX-License-Identifier: GPL-3.0-or-later
// The activities as the records keep them: one row per progress slot, with
// the label the activity graph, the report and the class server show, and
// the highest level each one has.
#pragma once

#include <cstdint>

constexpr int ACTIVITY_ROWS = 9;
constexpr int ACTIVITY_LABEL_SIZE = 16;

// Rows of the activity graph: progress slots 0 to 8 of a record.
extern const char activity_labels[ACTIVITY_ROWS][ACTIVITY_LABEL_SIZE];
extern const int16_t activity_top_levels[ACTIVITY_ROWS];
