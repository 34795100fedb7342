// SPDX-License-Identifier: GPL-3.0-or-later
// Feedback animations for right answers.
#pragma once

extern const char cheer_words[5][7];

// Read aloud, the cheer says its words as they are shown, after
// `said_before` when given (the praise it follows, which it would otherwise
// cut off).
void cheer_marquee(int x, int y, int size, const char* word, int count, const char* said_before = nullptr);
void float_away_text(int x, int y, const char* text);
