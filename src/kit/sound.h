// SPDX-License-Identifier: GPL-3.0-or-later
// Beeps, pauses and tunes.
#pragma once

#include <cstdint>

// Note frequencies in hertz (0 = rest) and durations in 1/700 second.
struct TuneTable {
    const double* frequencies;
    const double* durations;
    int16_t count;
};

void beep(int frequency, int ms);
void wait_ms(double ms);
void play_tune(const double* frequencies, const double* durations, int count);
inline void play_tune(const TuneTable& tune) { play_tune(tune.frequencies, tune.durations, tune.count); }

extern const TuneTable praise_tune_short;
extern const TuneTable praise_tune_long;
extern const TuneTable greeting_tune;
extern const TuneTable climb_tune;
extern const TuneTable set_end_tune;
extern const TuneTable all_right_tune;
extern const TuneTable title_tune;
