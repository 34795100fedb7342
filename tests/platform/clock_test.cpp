// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/screen_fixture.h"
#include "platform/backend.h"
#include "platform/speaker_clock.h"

#include <gtest/gtest.h>

namespace {

using Clock = screen::HeadlessTest;

// 18.2 ticks a second, truncated: the tick changes at 55, 110, 165, 220,
// 275, 330, 385, 440, 495, 550 ms ... (1 tick = 54.945 ms).
TEST_F(Clock, TicksFollowTheVirtualMilliseconds) {
    start("");
    struct Case { unsigned ms; int32_t ticks; };
    const Case cases[] = {
        {0, 0}, {54, 0}, {55, 1}, {109, 1}, {110, 2}, {494, 8}, {495, 9}, {500, 9},
        {1000, 18}, {3000, 54}, {10000, 182}, {3600000, 65520},
    };
    unsigned long long at = 0;
    for (const Case& c : cases) {
        pc::delay(c.ms - static_cast<unsigned>(at));
        at = c.ms;
        EXPECT_EQ(pc::now_ms(), c.ms);
        EXPECT_EQ(pc::clock_ticks(), c.ticks) << c.ms << " ms";
    }
}

// A tick wait jumps to the first millisecond of the target tick, exactly.
TEST_F(Clock, TickWaitStopsAtTheFirstMillisecondOfTheTarget) {
    start("");
    struct Case { int32_t target; unsigned long long ms; };
    const Case cases[] = {{1, 55}, {2, 110}, {9, 495}, {18, 990}, {182, 10000}, {183, 10055}, {65520, 3600000}};
    for (const Case& c : cases) {
        pc::wait_for_tick(c.target);
        EXPECT_EQ(pc::now_ms(), c.ms) << "tick " << c.target;
        EXPECT_EQ(pc::clock_ticks(), c.target);
    }
    // A target already reached or passed leaves the clock alone, as does delay(0).
    pc::wait_for_tick(65520);
    pc::wait_for_tick(3);
    pc::wait_for_tick(-5);
    pc::delay(0);
    EXPECT_EQ(pc::now_ms(), 3600000u);
}

// Only changes of the speaker reach the trace; 18 Hz or less is silence.
TEST_F(Clock, SpeakerChangesAreTraced) {
    start("");
    pc::nosound();          // already off
    pc::sound(18);          // silent: no change
    pc::sound(440);
    pc::sound(440);
    pc::delay(40);
    pc::sound(261);
    pc::sound(-5);
    pc::nosound();
    pc::sound(19);
    pc::delay(80);
    pc::sound(0);
    EXPECT_EQ(pc::trace_text(), "0 tone 440\n40 tone 261\n40 silence\n40 tone 19\n120 silence\n");
}

} // namespace
