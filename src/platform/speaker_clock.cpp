// SPDX-License-Identifier: GPL-3.0-or-later
// Speaker, clock and the random generator.
#include "platform/speaker_clock.h"

#include "platform/device.h"
#include "platform/headless.h"
#include "platform/trace.h"

#include <string>

namespace pc {

namespace {

int speaker_frequency = 0;   // what the backend was last told; 0 is off

// The generator's state. The sequence is fixed forever: recorded sessions
// replay only if every build draws the same numbers from the same seed.
uint32_t rand_state = 1;

void set_speaker(int frequency) {
    if (frequency == speaker_frequency) return;
    speaker_frequency = frequency;
    detail::trace(frequency > 0 ? "tone " + std::to_string(frequency) : std::string("silence"));
    detail::backend().speaker(frequency);
}

} // namespace

void sound(int frequency) { set_speaker(frequency <= 18 ? 0 : frequency); }

void nosound() { set_speaker(0); }

void delay(unsigned ms) {
    if (ms == 0) return;
    detail::Backend& b = detail::backend();
    b.sleep_until_ms(b.now_ms() + ms);
}

// 18.2 ticks a second: tick = ms * 182 / 10000, in integers so that every
// platform counts the same ticks.
int32_t clock_ticks() {
    return static_cast<int32_t>(detail::backend().now_ms() * 182 / 10000);
}

void wait_for_tick(int32_t target) {
    if (clock_ticks() >= target) return;
    // The first millisecond whose tick is target: ceil(target * 10000 / 182).
    const uint64_t t = (static_cast<uint64_t>(target) * 10000 + 181) / 182;
    detail::backend().sleep_until_ms(t);
}

long time_of_day() { return detail::backend().time_of_day(); }

// Linear congruential generator: state = state * 1103515245 + 12345 modulo
// 2^32, and each number is bits 16 to 30 of the new state (0..32767).
int rand() {
    rand_state = rand_state * 1103515245u + 12345u;
    return static_cast<int>((rand_state >> 16) & 0x7FFF);
}

void srand(unsigned seed) { rand_state = seed; }

} // namespace pc

namespace pc::detail {

void reset_speaker() { speaker_frequency = 0; }

} // namespace pc::detail
