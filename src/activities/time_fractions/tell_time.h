// SPDX-License-Identifier: GPL-3.0-or-later
// Telling the time: the words for the hours and the endings for the minutes.
#pragma once

// Index hour - 1: "One" to "Twelve".
extern const char hour_words[12][7];

// Index time_kind (the quarter of the hour): " O'clock", "-fifteen",
// "-thirty", "-forty-five".
extern const char time_suffixes[4][12];
