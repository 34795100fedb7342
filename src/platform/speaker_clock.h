// SPDX-License-Identifier: GPL-3.0-or-later
// Speaker, clock and the random generator.
#pragma once

#include <cstdint>

namespace pc {

// Speaker: a square tone at an integer frequency. 18 Hz or less is silent.
void sound(int frequency);
void nosound();

// Waits the given number of milliseconds (0 returns at once).
void delay(unsigned ms);

// Clock ticks since start, 18.2 a second (tick = ms * 18.2 / 1000, truncated).
int32_t clock_ticks();

// Waits until clock_ticks() is at least target. The headless clock jumps
// there at once; the desktop clock sleeps.
void wait_for_tick(int32_t target);

// Time of day in whole seconds, for seeding the generator.
long time_of_day();

// 15-bit linear congruential generator, the same sequence on every platform.
constexpr int RAND_MAX_15 = 32767;
int rand();
void srand(unsigned seed);

} // namespace pc
