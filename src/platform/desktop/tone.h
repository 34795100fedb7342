// Inside the desktop backend: the speaker as a square wave. The program
// switches the tone on and off at moments of the clock; the sound device asks
// for blocks of samples from its own thread. Each block covers the stretch of
// time just before it is asked for, so every change lands on the sample of its
// moment and a tone lasts exactly as long as the program kept it on.
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>

namespace pc::detail {

class ToneTrack {
public:
    static constexpr int AMPLITUDE = 6000;
    static constexpr int SILENT_BELOW = 19;   // 18 Hz or less makes no sound

    explicit ToneTrack(int sample_rate);

    // The speaker changes to `frequency` (0 off) at `at_us` microseconds of
    // the clock. Called by the program's thread, in time order.
    void change(int64_t at_us, int frequency);

    // Fills `count` samples that cover the time from `start_us` on. Called by
    // the sound thread; changes before `start_us` that were not yet played
    // take effect at the first sample.
    void render(int16_t* out, int count, int64_t start_us);

    // No change is waiting to be played.
    bool idle();

private:
    struct Change {
        int64_t at_us;
        int frequency;
    };

    void fill(int16_t* out, int count);

    const int rate_;
    std::mutex mutex_;
    std::deque<Change> pending_;

    // Sound thread only.
    int frequency_ = 0;
    int64_t phase_ = 0;   // grows by 2 * frequency per sample; a half period at rate_
    bool high_ = true;
};

} // namespace pc::detail
