// SPDX-License-Identifier: GPL-3.0-or-later
// The speaker's square wave, sample by sample.
#include "platform/desktop/tone.h"

namespace pc::detail {

ToneTrack::ToneTrack(int sample_rate) : rate_(sample_rate) {}

void ToneTrack::change(int64_t at_us, int frequency) {
    std::lock_guard<std::mutex> lock(mutex_);
    pending_.push_back({at_us, frequency});
}

bool ToneTrack::idle() {
    std::lock_guard<std::mutex> lock(mutex_);
    return pending_.empty();
}

int64_t ToneTrack::sample_time_us(int64_t sample) const {
    return origin_us_ + sample * 1000000 / rate_;
}

void ToneTrack::render(int16_t* out, int count, int64_t now_us) {
    // Where this block ends on the program's clock; it should end
    // LAG_TARGET_US before now. Out of bounds, and with the speaker silent,
    // the sample clock is set back on the program's clock.
    const int64_t block_end = sample_time_us(next_sample_ + count);
    const int64_t lag = now_us - block_end;
    if (!anchored_ || ((lag < 0 || lag > LAG_LIMIT_US) && frequency_ < SILENT_BELOW)) {
        // Never skip over changes still to be played (the sound thread may
        // have been held up past them): start the block at the first one.
        int64_t start = now_us - LAG_TARGET_US - static_cast<int64_t>(count) * 1000000 / rate_;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!pending_.empty() && pending_.front().at_us < start) start = pending_.front().at_us;
        }
        origin_us_ = start;
        next_sample_ = 0;
        anchored_ = true;
    }

    int done = 0;
    for (;;) {
        Change next{};
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (pending_.empty()) break;
            next = pending_.front();
            // The sample at which the change falls; a change that comes too
            // late for its own sample takes effect at once.
            const int64_t since_origin = next.at_us - origin_us_;
            int64_t at = since_origin <= 0 ? 0 : since_origin * rate_ / 1000000 - next_sample_;
            if (at < 0) at = 0;
            if (at >= count) break;
            pending_.pop_front();
            if (at > done) {
                fill(out + done, static_cast<int>(at) - done);
                done = static_cast<int>(at);
            }
        }
        if (next.frequency != frequency_) {
            frequency_ = next.frequency;
            phase_ = 0;
            high_ = true;
        }
    }
    fill(out + done, count - done);
    next_sample_ += count;
}

void ToneTrack::fill(int16_t* out, int count) {
    if (frequency_ < SILENT_BELOW) {
        for (int i = 0; i < count; ++i) out[i] = 0;
        return;
    }
    // A half period is rate_ / (2 * frequency) samples; counting in whole
    // numbers keeps the frequency exact over any length of tone.
    const int64_t step = 2 * static_cast<int64_t>(frequency_);
    for (int i = 0; i < count; ++i) {
        out[i] = static_cast<int16_t>(high_ ? AMPLITUDE : -AMPLITUDE);
        phase_ += step;
        if (phase_ >= rate_) {
            phase_ %= rate_;
            high_ = !high_;
        }
    }
}

} // namespace pc::detail
