// SPDX-License-Identifier: GPL-3.0-or-later
#include "kit/sound.h"

#include <cstdint>

#include "platform/speaker_clock.h"

namespace {

// Timer ticks per second that every length here is converted with; 1000 ms becomes 18.2 ticks.
constexpr double TICKS_PER_SECOND = 18.2;

// Tick count `ticks` after `start`, truncated toward zero; held inside the
// 32-bit range so that an absurd length cannot overflow the conversion.
int32_t tick_target(int32_t start, double ticks) {
    // Adding in double keeps a huge `ticks` from wrapping before the range checks below.
    const double target = start + ticks;
    // Only NaN differs from itself, so a NaN length gives no wait at all.
    if (target != target) return start;
    if (target >= 2147483647.0) return INT32_MAX;
    if (target <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(target);
}

// Tune data: frequencies in hertz (0 = rest), durations in 1/700 second.
// Set praise, three times in four.
const double praise_tune_short_frequencies[] = {
    261.6, 349.2, 440, 523.3, 0, 440, 523.3,
};
// Each durations array pairs entry for entry with the frequencies array above it.
const double praise_tune_short_durations[] = {
    90, 180, 180, 180, 90, 90, 360,
};
// Set praise once in four; telling the time plays the first 24 notes.
const double praise_tune_long_frequencies[] = {
    349.2, 349.2, 349.2, 0, 392, 0, 440, 440, 440, 0, 466.2, 0, 523.3, 523.3, 523.3, 0, 587.3, 0,
    698.5, 0, 587.3, 0, 698.5, 0, 466.2, 466.2, 466.2, 0, 523.3, 0, 587.3, 587.3, 587.3, 0, 622.3,
    0, 698.5, 698.5, 698.5, 0, 784, 0, 932.3, 0, 1175.8, 0, 932.3, 0, 1400.8, 0,
};
const double praise_tune_long_durations[] = {
    90, 90, 90, 90, 90, 90, 90, 90, 90, 90, 90, 90, 90, 90, 90, 90, 90, 90, 90, 90, 90, 90, 90,
    180, 90, 90, 90, 90, 90, 90, 90, 90, 90, 90, 90, 90, 90, 90, 90, 90, 90, 90, 90, 90, 90, 90,
    180, 90, 540, 180,
};
// Sign-in greeting.
const double greeting_tune_frequencies[] = {
    329.6, 0, 392, 0, 523.3, 0, 329.6, 392, 440, 392, 523.3, 587.3, 659.3, 698.5, 784,
};
const double greeting_tune_durations[] = {
    180, 90, 180, 90, 360, 90, 90, 90, 90, 90, 90, 90, 90, 90, 180,
};
// Enter the answer plays the first 8 notes.
const double climb_tune_frequencies[] = {
    196, 220, 261.6, 293.7, 220, 261.6, 293.7, 329.6, 261.6, 329.6, 392, 440, 329.6, 392, 440,
    523.3,
};
const double climb_tune_durations[] = {
    180, 180, 180, 180, 180, 180, 180, 180, 180, 180, 180, 180, 180, 180, 180, 180,
};
// The fourth right answer of a set.
const double set_end_tune_frequencies[] = {
    261.6, 261.6, 392, 440, 466.2, 440, 523.3,
};
const double set_end_tune_durations[] = {
    270, 90, 180, 180, 180, 180, 540,
};
// Alternative praise of fill in the box.
const double all_right_tune_frequencies[] = {
    261.6, 0, 261.6, 0, 329.6, 0, 329.6, 0, 392, 370, 392, 0, 523.3, 493.9, 523.3,
};
const double all_right_tune_durations[] = {
    90, 90, 90, 135, 90, 90, 90, 135, 90, 90, 90, 90, 90, 90, 90,
};
// End of the title screen.
const double title_tune_frequencies[] = {
    392, 440, 523.3, 587.3, 659.3, 523.3, 587.3, 0, 392, 440, 523.3, 880, 784, 523.3, 587.3, 0,
    659.3, 698.5, 784, 1046.7, 0, 1046.7, 0, 1046.7, 1175.8, 1046.7, 1175.8, 1046.7, 659.3, 698.5,
    784, 1046.7, 0, 1046.7, 0, 1046.7, 1175.8, 1046.7, 1175.8, 1321.3,
};
const double title_tune_durations[] = {
    135, 135, 135, 135, 135, 90, 360, 135, 135, 135, 135, 135, 135, 90, 360, 0, 135, 135, 135, 135,
    135, 135, 135, 135, 135, 135, 135, 135, 135, 135, 135, 135, 135, 135, 135, 135, 135, 135, 135,
    360,
};

}  // namespace

// Each count must match the length of both of its arrays, because play_tune reads exactly that
// many entries from each.
const TuneTable praise_tune_short = {praise_tune_short_frequencies, praise_tune_short_durations, 7};
const TuneTable praise_tune_long = {praise_tune_long_frequencies, praise_tune_long_durations, 50};
const TuneTable greeting_tune = {greeting_tune_frequencies, greeting_tune_durations, 15};
const TuneTable climb_tune = {climb_tune_frequencies, climb_tune_durations, 16};
const TuneTable set_end_tune = {set_end_tune_frequencies, set_end_tune_durations, 7};
const TuneTable all_right_tune = {all_right_tune_frequencies, all_right_tune_durations, 15};
const TuneTable title_tune = {title_tune_frequencies, title_tune_durations, 40};

// Sounds `frequency` for `ms` milliseconds and then stops the speaker; a length of zero or less
// gives a delay of 0.
void beep(int frequency, int ms) {
    pc::delay(0);
    pc::nosound();
    pc::sound(frequency);
    pc::delay(ms > 0 ? static_cast<unsigned>(ms) : 0u);
    pc::nosound();
}

// Waits by the clock tick rather than by delay, so the wait is rounded down to whole ticks: 100 ms
// is 1.82 ticks, so it waits until t0 + 1.
void wait_ms(double ms) {
    const int32_t t0 = pc::clock_ticks();
    pc::wait_for_tick(tick_target(t0, ms / 1000 * TICKS_PER_SECOND));
}

// Plays each note by starting its frequency, then waiting until that many ticks from the tick it
// started on. A rest is frequency 0, passed as it is.
void play_tune(const double* frequencies, const double* durations, int count) {
    for (int i = 0; i < count; ++i) {
        pc::nosound();
        // Silences the speaker and waits on the current tick before each note, so the note starts
        // on a tick edge and its length counts from there.
        const int32_t t0 = pc::clock_ticks();
        pc::wait_for_tick(tick_target(t0, 0.0));
        pc::sound(static_cast<int>(frequencies[i]));
        const int32_t t1 = pc::clock_ticks();
        // Converts 1/700 second to ticks, truncated: 90 is 2.34 ticks, so 2, and 180 is 4.68, so
        // 4.
        pc::wait_for_tick(tick_target(t1, durations[i] / 700 * TICKS_PER_SECOND));
    }
    // Stops the last note, which would otherwise keep sounding.
    pc::nosound();
}
