// SPDX-License-Identifier: GPL-3.0-or-later
// Inside the desktop backend: the speaker as a square wave. The program
// switches the tone on and off at moments of the clock; the sound device asks
// for blocks of samples from its own thread.
//
// The samples run on a clock of their own that follows the program's clock a
// little behind (LAG_TARGET_US), so every change is already known when its
// sample is made and lands on the sample of its moment: a tone lasts exactly
// as long as the program kept it on, whatever the rhythm of the device's
// requests. When the device's pace drifts from the clock, the sample clock is
// set back on the program's clock, but only while the speaker is silent, so no
// tone is ever cut or stretched.
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>

namespace pc::detail {

class ToneTrack {
public:
    static constexpr int AMPLITUDE = 6000;
    static constexpr int SILENT_BELOW = 19;          // 18 Hz or less makes no sound
    static constexpr int64_t LAG_TARGET_US = 20000;  // samples made this far behind the clock
    static constexpr int64_t LAG_LIMIT_US = 150000;  // further behind: catch up when silent

    explicit ToneTrack(int sample_rate);

    // The speaker changes to `frequency` (0 off) at `at_us` microseconds of
    // the program's clock. Called by the program's thread, in time order.
    void change(int64_t at_us, int frequency);

    // Fills the next `count` samples; `now_us` is the program's clock at the
    // device's request. Called by the sound thread.
    void render(int16_t* out, int count, int64_t now_us);

    // No change is waiting to be played.
    bool idle();

private:
    struct Change {
        int64_t at_us;
        int frequency;
    };

    void fill(int16_t* out, int count);
    int64_t sample_time_us(int64_t sample) const;

    const int rate_;
    std::mutex mutex_;
    std::deque<Change> pending_;

    // Sound thread only.
    bool anchored_ = false;
    int64_t origin_us_ = 0;      // program clock of sample 0
    int64_t next_sample_ = 0;    // samples made since the origin
    int frequency_ = 0;
    int64_t phase_ = 0;          // grows by 2 * frequency per sample; a half period at rate_
    bool high_ = true;
};

} // namespace pc::detail
