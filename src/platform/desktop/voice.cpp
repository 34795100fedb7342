// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/desktop/voice.h"

#include "platform/console.h"

#include <espeak-ng/speak_lib.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>

namespace pc::detail {

// The few calls of the library the voice makes, found when it is loaded.
struct Voice::Library {
    // Filled by start(): each pointer is looked up in the loaded handle, and the struct is kept
    // only when all six are found.
    void* handle = nullptr;
    int (*initialize)(espeak_AUDIO_OUTPUT, int, const char*, int) = nullptr;
    void (*set_synth_callback)(t_espeak_callback*) = nullptr;
    espeak_ERROR (*set_voice_by_name)(const char*) = nullptr;
    espeak_ERROR (*set_parameter)(espeak_PARAMETER, int, int) = nullptr;
    espeak_ERROR (*synth)(const void*, size_t, unsigned int, espeak_POSITION_TYPE, unsigned int, unsigned int,
                          unsigned int*, void*) = nullptr;
    espeak_ERROR (*terminate)() = nullptr;
};

namespace {

// The one Voice the library's callback feeds. start() sets it and the destructor clears it, so a
// later started Voice takes the callback over.
Voice* speaking = nullptr;
// The value sentence_ had when run() began the current synth; take() compares it with sentence_ to
// tell a cut-off sentence.
uint64_t making_sentence = 0;   // the voice's thread only

// The library calls back with samples and no word of whose they are: one
// voice speaks at a time.
int take_samples(short* samples, int count, espeak_EVENT* events) {
    // Returning 1 asks the library to stop making the sentence.
    if (!speaking) return 1;
    // The event list ends at espeakEVENT_LIST_TERMINATED; only word events are passed on, and they
    // only reach the log.
    for (const espeak_EVENT* e = events; e && e->type != espeakEVENT_LIST_TERMINATED; ++e)
        if (e->type == espeakEVENT_WORD) speaking->note_word(e->text_position, e->length, e->audio_position);
    return speaking->take(samples, count);
}

// Stores the symbol as a pointer of the field's own type, so each call's signature comes from the
// Library field it fills; false when the name is absent.
template <typename F>
bool find(void* handle, const char* name, F*& out) {
    out = reinterpret_cast<F*>(::dlsym(handle, name));
    return out != nullptr;
}

} // namespace

Voice::~Voice() {
    // Raising sentence_ together with quit_ makes take() refuse the samples of a synth still
    // running, so the join does not wait for the whole sentence; the wait in run() sees quit_ and
    // leaves its loop.
    if (thread_.joinable()) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            quit_ = true;
            ++sentence_;
        }
        wake_.notify_all();
        thread_.join();
    }
    // Only when no later Voice has taken the callback.
    if (speaking == this) speaking = nullptr;
    delete lib_;
}

bool Voice::start(int device_rate, FILE* log, const std::string& voice) {
    log_ = log;
    voice_name_ = voice.empty() ? VoiceSettings::NAME : voice;
    device_rate_ = device_rate;
    // When set and not empty, the environment variable names the library in place of
    // VOICE_LIBRARY.
    const char* library = std::getenv("TALLYBROOK_SPEECH_LIBRARY");
    if (library == nullptr || library[0] == '\0') library = VOICE_LIBRARY;
    void* handle = ::dlopen(library, RTLD_NOW | RTLD_LOCAL);
    auto* lib = new Library;
    lib->handle = handle;
    // The && chain stops at the first missing symbol; a failed dlopen also leaves found false.
    const bool found = handle && find(handle, "espeak_Initialize", lib->initialize) &&
                       find(handle, "espeak_SetSynthCallback", lib->set_synth_callback) &&
                       find(handle, "espeak_SetVoiceByName", lib->set_voice_by_name) &&
                       find(handle, "espeak_SetParameter", lib->set_parameter) &&
                       find(handle, "espeak_Synth", lib->synth) && find(handle, "espeak_Terminate", lib->terminate);
    if (!found) {
        std::fprintf(stderr,
                     "tallybrook: read aloud needs espeak-ng (%s, Debian's package libespeak-ng1), "
                     "which cannot be loaded; the program goes on without speech.\n",
                     library);
        if (log_) std::fprintf(log_, "speech none\n");
        delete lib;
        return false;
    }
    lib_ = lib;
    // Set before the thread starts, so the callback finds this voice from the first synth.
    speaking = this;
    // Loading the voice's data takes a moment: the thread does it, so the
    // window does not wait.
    thread_ = std::thread(&Voice::run, this);
    return true;
}

void Voice::set_device_rate(int rate) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Queued samples were made for the old rate, so they are dropped; the next add() computes its
    // step from the new rate.
    if (rate == device_rate_) return;
    device_rate_ = rate;
    samples_.clear();
}

void Voice::say(const std::string& utf8, int64_t at_us) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The higher count cuts off a synth in progress. Resetting step_ and previous_ keeps the
        // new sentence from starting on the old one's last sample, and clearing first_logged_ arms
        // the single first-sample log line.
        ++sentence_;
        samples_.clear();
        next_ = utf8;
        has_next_ = true;
        step_ = 0;
        previous_ = 0;
        first_logged_ = false;
        said_at_us_ = at_us;
    }
    wake_.notify_all();
    if (log_) {
        std::fprintf(log_, "speech say %lld\n", static_cast<long long>(at_us));
        std::fflush(log_);
    }
}

void Voice::stop() {
    // Like say() without a new sentence: the running synth is cut off and queued samples are
    // dropped.
    std::lock_guard<std::mutex> lock(mutex_);
    ++sentence_;
    samples_.clear();
    has_next_ = false;
}

bool Voice::idle() {
    std::lock_guard<std::mutex> lock(mutex_);
    return !has_next_ && !making_ && samples_.empty();
}

void Voice::mix(int16_t* out, int count, int64_t now_us) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Speech is added onto the tones already in out and clamped to 16 bits: 30000 plus 6000 gives
    // 32767. With fewer samples queued than count, only the first n are touched.
    if (samples_.empty()) return;
    if (!first_logged_) {
        first_logged_ = true;
        if (log_) {
            std::fprintf(log_, "speech first-sample %lld after %lld\n", static_cast<long long>(now_us),
                         static_cast<long long>(now_us - said_at_us_));
            std::fflush(log_);
        }
    }
    const int n = std::min<int>(count, static_cast<int>(samples_.size()));
    for (int i = 0; i < n; ++i) {
        const int sum = out[i] + samples_.front();
        samples_.pop_front();
        out[i] = static_cast<int16_t>(std::clamp(sum, -32768, 32767));
    }
}

void Voice::run() {
    // With synchronous output, synth() returns only once the sentence is made, its samples
    // arriving through take_samples on this thread. The result is the library's sample rate, 0 or
    // less on failure.
    const int rate = lib_->initialize(AUDIO_OUTPUT_SYNCHRONOUS, 100, nullptr, espeakINITIALIZE_DONT_EXIT);
    bool ready = rate > 0;
    if (ready) {
        lib_->set_synth_callback(&take_samples);
        // A language's voice missing from the machine's espeak-ng data:
        // the English voice reads the sentences rather than none.
        ready = lib_->set_voice_by_name(voice_name_.c_str()) == EE_OK ||
                lib_->set_voice_by_name(VoiceSettings::NAME) == EE_OK;
        if (log_) std::fprintf(log_, "speech voice %s\n", voice_name_.c_str());
        lib_->set_parameter(espeakRATE, VoiceSettings::WORDS_PER_MINUTE, 0);
        lib_->set_parameter(espeakPITCH, VoiceSettings::PITCH, 0);
        lib_->set_parameter(espeakVOLUME, VoiceSettings::VOLUME, 0);
        lib_->set_parameter(espeakWORDGAP, VoiceSettings::WORD_GAP_10MS, 0);
    }
    if (!ready) std::fputs("tallybrook: espeak-ng has no English voice; the program goes on without speech.\n", stderr);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        voice_rate_ = rate > 0 ? rate : 22050;
        ready_ = ready;
    }
    if (log_) {
        std::fprintf(log_, ready ? "speech espeak-ng %d\n" : "speech none\n", rate);
        std::fflush(log_);
    }
    for (;;) {
        std::string text;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            // quit_ wins even when a sentence is waiting.
            wake_.wait(lock, [this] { return quit_ || has_next_; });
            if (quit_) break;
            text = next_;
            has_next_ = false;
            // When the library is not ready, making_ stays false, so idle() reports true as soon
            // as next_ has been taken.
            making_ = ready_;
            // Recorded under the same lock as next_, so any later say() or stop() raises sentence_
            // past it and take() cuts this sentence off.
            making_sentence = sentence_;
        }
        if (ready) {
            // The size counts the terminating null.
            lib_->synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, nullptr);
            std::lock_guard<std::mutex> lock(mutex_);
            making_ = false;
        }
    }
    if (ready) lib_->terminate();
}

// The word events go to the log (for measuring): where the word starts in
// the sentence, its length, and the sentence's milliseconds there.
void Voice::note_word(int position, int length, int audio_ms) {
    if (!log_) return;
    std::fprintf(log_, "speech word %d %d %d\n", position, length, audio_ms);
    std::fflush(log_);
}

int Voice::take(const short* samples, int count) {
    std::lock_guard<std::mutex> lock(mutex_);
    // A cut-off sentence's samples are dropped and the library is told to stop.
    if (quit_ || making_sentence != sentence_) return 1;
    if (samples && count > 0) add(samples, count);
    return 0;
}

// The library's samples, at its own rate, taken to the device's rate by
// straight lines between them.
void Voice::add(const short* samples, int count) {
    // step is voice samples per device sample: 22050 to 48000 gives about 0.459, so each voice
    // sample yields two or three device samples. step_ places the next device sample between
    // previous_ and s: with step_ 0.2, previous_ 100 and s 200, it is 120 before the gain.
    const double step = static_cast<double>(voice_rate_) / device_rate_;
    for (int i = 0; i < count; ++i) {
        const int16_t s = samples[i];
        // Device samples that fall between the previous voice sample and this one.
        while (step_ < 1.0) {
            const double v = previous_ + (s - previous_) * step_;
            samples_.push_back(static_cast<int16_t>(v * VoiceSettings::GAIN_PERCENT / 100));
            step_ += step;
        }
        step_ -= 1.0;
        previous_ = s;
    }
}

} // namespace pc::detail
