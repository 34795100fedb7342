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

void ToneTrack::render(int16_t* out, int count, int64_t start_us) {
    int done = 0;
    for (;;) {
        Change next{};
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (pending_.empty()) break;
            next = pending_.front();
            // The sample at which the change falls, counted from start_us.
            const int64_t offset = next.at_us - start_us;
            const int64_t at = offset <= 0 ? 0 : offset * rate_ / 1000000;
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
