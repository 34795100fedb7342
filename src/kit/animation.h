// SPDX-License-Identifier: GPL-3.0-or-later
// Feedback animations for right answers.
#pragma once

extern const char cheer_words[5][7];

void cheer_marquee(int x, int y, int size, const char* word, int count);
void float_away_text(int x, int y, const char* text);
