// SPDX-License-Identifier: GPL-3.0-or-later
// Inside the platform layer: when a window backend (the desktop window, the
// web page) shows the screen again. The picture is redrawn when the program
// blocks and the screen has changed since the last frame, at most about 60
// times a second; a change that comes sooner waits for its frame, and the
// backend's waits end in time for it.
#pragma once

#include <cstdint>

namespace pc::detail {

class FramePacer {
public:
    static constexpr double INTERVAL_MS = 1000.0 / 60;

    // True when a frame is to be drawn now: the screen's version differs
    // from the one drawn (or `force`, a window that needs its picture again)
    // and the frame time has come. When the time has not come yet, the
    // change is noted and ms_until_frame tells how long it waits.
    bool due(uint64_t version, bool force, double now_ms) {
        if (version == drawn_version_ && drawn_once_ && !force) {
            waiting_ = false;
            return false;
        }
        if (now_ms < next_frame_ms_) {
            waiting_ = true;
            return false;
        }
        return true;
    }

    // A frame of the screen at `version` was shown at now_ms.
    void drawn(uint64_t version, double now_ms) {
        drawn_version_ = version;
        drawn_once_ = true;
        next_frame_ms_ = now_ms + INTERVAL_MS;
        waiting_ = false;
    }

    // Drawn out of turn (the first picture, the last one): the next change
    // still waits for its frame time.
    void drawn_now(uint64_t version) {
        drawn_version_ = version;
        drawn_once_ = true;
    }

    // Whole milliseconds (at least 1) until a waiting change is due; -1 when
    // no change waits.
    int ms_until_frame(double now_ms) const {
        if (!waiting_) return -1;
        const double left = next_frame_ms_ - now_ms;
        return left < 1 ? 1 : static_cast<int>(left + 0.999);
    }

private:
    uint64_t drawn_version_ = 0;
    bool drawn_once_ = false;
    bool waiting_ = false;
    double next_frame_ms_ = 0;
};

} // namespace pc::detail
