// SPDX-License-Identifier: GPL-3.0-or-later
// Inside the desktop backend: read aloud with espeak-ng. The library
// (Debian's libespeak-ng1) is loaded when the program starts with speech on,
// and only then; without it the program says so once and goes on silently.
// Sentences are made into samples on a thread of their own and mixed into
// the sound device's blocks beside the speaker's tones.
#pragma once

#include "platform/voice_settings.h"

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

namespace pc::detail {

// The library this backend loads (Debian's libespeak-ng1).
constexpr const char* VOICE_LIBRARY = "libespeak-ng.so.1";

class Voice {
public:
    Voice() = default;
    ~Voice();
    Voice(const Voice&) = delete;
    Voice& operator=(const Voice&) = delete;

    // Loads the library and starts the thread that speaks. False when the
    // library cannot be loaded: one message on standard error says so.
    // `voice`: espeak-ng's voice for the program's language ("" English).
    bool start(int device_rate, FILE* log, const std::string& voice = "");

    // The sound device's rate (it may change when the device opens again).
    void set_device_rate(int rate);

    // Cuts off what is being said and starts saying `utf8`.
    void say(const std::string& utf8, int64_t at_us);
    void stop();

    // Adds the next `count` samples of speech to `out`. The sound thread.
    void mix(int16_t* out, int count, int64_t now_us);

    // Nothing is being made or waits to be played.
    bool idle();

    // The library's samples of the sentence being made; 1 when it is cut
    // off (the library then stops making it), else 0.
    int take(const short* samples, int count);
    void note_word(int position, int length, int audio_ms);

private:
    struct Library;
    void run();
    void add(const short* samples, int count);

    Library* lib_ = nullptr;
    FILE* log_ = nullptr;
    std::string voice_name_;   // espeak-ng's name of the voice to speak with
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool quit_ = false;
    bool ready_ = false;           // the library initialised on the thread
    std::string next_;             // the sentence to say next
    bool has_next_ = false;
    bool making_ = false;          // the thread is making a sentence
    uint64_t sentence_ = 0;        // counts the says and stops: a sentence older than this is cut off
    std::deque<int16_t> samples_;  // at the device's rate
    int device_rate_ = 48000;
    int voice_rate_ = 22050;
    double step_ = 0;              // resampling: the voice's position between its last two samples
    int16_t previous_ = 0;
    bool first_logged_ = true;
    int64_t said_at_us_ = 0;
};

} // namespace pc::detail
