// SPDX-License-Identifier: GPL-3.0-or-later
// The web backend: the program as a web page. The emulated screen is drawn
// on the page's canvas, the keyboard is the page's, the speaker a square wave
// through the page's sound, and the files (the records) live in the
// browser's own storage.
//
// The program's blocking calls (key reads, pauses) hand control back to the
// browser until a key arrives or the time is up, so the page stays alive and
// a program waiting for a key uses no processor time. The canvas is redrawn
// when the program blocks and the screen has changed, at most about 60 times
// a second, as in the desktop window.
//
// The program's clock runs a little behind the real one when the browser
// wakes the program late from a pause (by up to MAX_BEHIND_MS): a pause ends
// at its moment on the program's clock, so a tone keeps its length exactly,
// however late the browser's timers are. The clock catches up while the
// program waits for a key, and in pauses with the speaker silent (which
// become at most half as long).
//
// The page (web/page.js) provides, on the Module object:
//   tbShow(rgba, width, height)  draws a picture
//   tbSpeaker(frequency, at)      the speaker changes (0 off) at `at`
//                                 milliseconds of the program's clock
//   tbStore()                     copies the files to the browser's storage
//   tbStored()                    a promise: every copy asked for is done
//   tbEnded(status)               the program has ended
//   tbTrace                       an array: when present, the trace lines
//                                 ("TIME EVENT") are pushed to it (tests)
//   tbMute(on)                    sound off or on
//   tbExpectKeys(keys)            the keys the program's reads take now
//                                 (pc::WantedKeys), for the keys on the screen
//   tbSay(text, voice)            read aloud: starts saying the sentence
//                                 (UTF-8), cutting off the one before; voice
//                                 holds the voice's settings
//   tbStopSpeech()                cuts off what is being said
// and calls
//   web_key(code, key, modifiers) for each key pressed on the keyboard (not
//                                 in the page's own fields); 1: the page
//                                 keeps the key from the browser
//   web_type(byte, scan)          for a key tapped on the screen: its byte,
//                                 or 0 and the scan code of an extended key
//   web_type_text(text)           for text typed into the page's name field
//   web_save_records()            to have the records saved as they stand
//                                 (the page hidden or closed, a download)
//   web_set_speech(on)            read aloud switched on or off by an adult
//
// In this build the backend that shows a window is this one: the program
// starts it as it starts the desktop window. There is no headless mode.
#include "platform/backend.h"
#include "platform/console.h"
#include "platform/device.h"
#include "platform/frame_pacer.h"
#include "platform/headless.h"
#include "platform/key_queue.h"
#include "platform/keyboard_bytes.h"
#include "platform/speech.h"
#include "platform/trace.h"
#include "platform/voice_settings.h"
#include "platform/web/web_keys.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

// Waits until the page wakes the program (a key, the page hidden) or, with
// timeout_ms >= 0, until the time is up. Only the code inside handleSleep
// runs; the program resumes where it waited.
EM_JS(void, web_wait, (double timeout_ms), {
    Asyncify.handleSleep(function(wakeUp) {
        var done = false;
        var timer = 0;
        var wake = function() {
            if (done) return;
            done = true;
            if (timer) clearTimeout(timer);
            if (Module.tbWake === wake) Module.tbWake = null;
            try {
                wakeUp();
            } catch (e) {
                if (!(e instanceof ExitStatus) && e !== 'unwind') throw e;
            }
        };
        Module.tbWake = wake;
        if (timeout_ms >= 0) timer = setTimeout(wake, timeout_ms);
    });
});

// Waits until every copy of the files to the browser's storage is done.
EM_JS(void, web_wait_for_storage, (), {
    Asyncify.handleSleep(function(wakeUp) {
        var stored = Module.tbStored ? Module.tbStored() : Promise.resolve();
        stored.then(function() {
            try {
                wakeUp();
            } catch (e) {
                if (!(e instanceof ExitStatus) && e !== 'unwind') throw e;
            }
        });
    });
});

EM_JS(void, web_show, (const uint8_t* rgba, int width, int height), {
    if (Module.tbShow) Module.tbShow(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height);
});

EM_JS(void, web_speaker, (int frequency, double at_ms), {
    if (Module.tbSpeaker) Module.tbSpeaker(frequency, at_ms);
});

EM_JS(void, web_store, (), {
    if (Module.tbStore) Module.tbStore();
});

EM_JS(void, web_ended, (int status), {
    if (Module.tbEnded) Module.tbEnded(status);
});

EM_JS(int, web_tracing, (), { return Module.tbTrace ? 1 : 0; });

EM_JS(void, web_trace_line, (const char* line), {
    if (Module.tbTrace) Module.tbTrace.push(UTF8ToString(line));
});

EM_JS(void, web_mute, (int on), {
    if (Module.tbMute) Module.tbMute(!!on);
});

EM_JS(void, web_expect_keys, (unsigned keys), {
    if (Module.tbExpectKeys) Module.tbExpectKeys(keys);
});

EM_JS(void, web_say, (const char* text, const char* voice, int words_per_minute, int pitch, int volume,
                     int gain_percent, int word_gap_10ms), {
    if (Module.tbSay) {
        Module.tbSay(UTF8ToString(text), {
            name: UTF8ToString(voice), wordsPerMinute: words_per_minute, pitch: pitch, volume: volume,
            gainPercent: gain_percent, wordGap10ms: word_gap_10ms
        });
    }
});

EM_JS(void, web_stop_speech, (), {
    if (Module.tbStopSpeech) Module.tbStopSpeech();
});

EM_JS(void, web_wake_soon, (), {
    queueMicrotask(function() {
        if (Module.tbWake) Module.tbWake();
    });
});

namespace {

// Set by the page; handled by the program the next time it waits.
bool save_asked = false;

// The C library here starts with a umask that takes every permission away,
// so a file written whole (the records) could not be read back; the page's
// files are its own, readable and writable.
struct PageUmask {
    PageUmask() { ::umask(022); }
} page_umask;

} // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void web_save_records() { save_asked = true; }

// The page's read-aloud switch, while the program runs (it is started with
// --speech when the switch is on).
extern "C" EMSCRIPTEN_KEEPALIVE void web_set_speech(int on) {
    if ((on != 0) != pc::speech_on()) pc::detail::set_speech(on != 0);
}

namespace pc::detail {

namespace {

// The keys typed and tapped, waiting for the program's reads.
KeyQueue typed_keys;

void type_bytes(const uint8_t* bytes, int count) {
    if (count <= 0) return;
    typed_keys.push(bytes, count);   // a full buffer refuses the key
    web_wake_soon();
}

} // namespace

} // namespace pc::detail

// The page passes the keyboard's keys here rather than the program listening
// to the window, so that the page's own fields (a child's name typed on a
// tablet's keyboard) keep theirs.
extern "C" EMSCRIPTEN_KEEPALIVE int web_key(const char* code, const char* key, int modifiers) {
    pc::detail::WebKeyEvent e;
    e.code = code ? code : "";
    e.key = key ? key : "";
    e.shift = (modifiers & 1) != 0;
    e.ctrl = (modifiers & 2) != 0;
    e.alt = (modifiers & 4) != 0;
    e.meta = (modifiers & 8) != 0;
    const pc::detail::WebKeyBytes k = pc::detail::translate_web_key(e);
    if (k.toggle_fullscreen) {
        EM_ASM({
            if (Module.tbToggleFullscreen) Module.tbToggleFullscreen();
        });
    }
    pc::detail::type_bytes(k.bytes, k.count);
    return k.keep ? 1 : 0;
}

extern "C" EMSCRIPTEN_KEEPALIVE void web_type(int byte, int scan) {
    if (byte < 0 || byte > 255 || scan < 0 || scan > 255) return;
    const uint8_t bytes[2] = {static_cast<uint8_t>(byte), static_cast<uint8_t>(scan)};
    pc::detail::type_bytes(bytes, byte == 0 ? 2 : 1);
}

// Each character of the text as the keyboard would type it; one that the
// screen's character set lacks is dropped.
extern "C" EMSCRIPTEN_KEEPALIVE void web_type_text(const char* text) {
    if (!text) return;
    for (const char c : pc::detail::text_to_bytes(text)) {
        const uint8_t byte = static_cast<uint8_t>(c);
        pc::detail::type_bytes(&byte, 1);
    }
}

namespace pc::detail {

namespace {

constexpr double YIELD_INTERVAL_MS = 50;   // a program polling for keys lets the page run this often
constexpr double MAX_BEHIND_MS = 1000;

class WebBackend final : public Backend {
public:
    explicit WebBackend(const Settings& settings);
    ~WebBackend() override;

    int read_key() override;
    bool key_waiting() override;
    void speaker(int frequency) override;
    uint64_t now_ms() override { return static_cast<uint64_t>(clock_ms()); }
    void sleep_until_ms(uint64_t t) override;
    long time_of_day() override;
    void present() override {}
    int finish(int status) override;
    void file_replaced(const std::string&) override { web_store(); }
    void drop_typed_keys() override;
    void keys_expected(uint32_t keys) override { web_expect_keys(keys); }
    void speak(const char* text) override;
    void stop_speaking() override { web_stop_speech(); }

private:
    double clock_ms() const { return emscripten_get_now() - start_ms_ - behind_ms_; }
    void pause(double timeout_ms);
    void announce_wait();
    void redraw_if_due();
    double ms_until_frame() const { return pacer_.ms_until_frame(clock_ms()); }
    void draw();

    double start_ms_ = emscripten_get_now();
    double behind_ms_ = 0;   // the program's clock behind the real one
    bool sounding_ = false;  // the speaker is on
    KeyQueue& keys_ = typed_keys;
    bool wait_announced_ = false;
    bool finished_ = false;

    FramePacer pacer_;
    double last_pause_ms_ = 0;
    std::vector<uint32_t> rgb_;
    std::vector<uint8_t> rgba_;
};

WebBackend::WebBackend(const Settings& settings) {
    if (settings.mute) web_mute(1);
    typed_keys.drop_waiting();
    web_expect_keys(0);
    draw();
}

WebBackend::~WebBackend() = default;

// Hands control to the page; a hidden page has the records saved first.
void WebBackend::pause(double timeout_ms) {
    web_wait(timeout_ms);
    last_pause_ms_ = clock_ms();
    if (save_asked) {
        save_asked = false;
        window_hidden();
    }
}

// The trace says "wait-key" once the program looks for a key and finds none,
// by a key read or by testing for a key.
void WebBackend::announce_wait() {
    if (wait_announced_) return;
    wait_announced_ = true;
    flush_console_line();
    trace("wait-key");
}

int WebBackend::read_key() {
    for (;;) {
        redraw_if_due();
        if (!keys_.empty()) {
            const int byte = keys_.pop();
            wait_announced_ = false;
            behind_ms_ = 0;
            trace("key " + std::to_string(byte));
            return byte;
        }
        announce_wait();
        pause(ms_until_frame());
    }
}

// Keys typed before now may still wait in the page's events: they are let in
// first, then dropped with the rest.
void WebBackend::drop_typed_keys() {
    pause(0);
    keys_.drop_waiting();
}

bool WebBackend::key_waiting() {
    redraw_if_due();
    if (keys_.empty() && clock_ms() - last_pause_ms_ >= YIELD_INTERVAL_MS) pause(0);
    if (keys_.empty()) announce_wait();
    return !keys_.empty();
}

void WebBackend::sleep_until_ms(uint64_t t) {
    if (!sounding_ && behind_ms_ > 0) {
        const double length = static_cast<double>(t) - clock_ms();
        if (length > 0) behind_ms_ -= std::min(behind_ms_, length / 2);
    }
    for (;;) {
        redraw_if_due();
        const double left = static_cast<double>(t) - clock_ms();
        if (left <= 0) {
            behind_ms_ = std::min(MAX_BEHIND_MS, behind_ms_ - left);
            return;
        }
        double timeout = left;
        const double frame = ms_until_frame();
        if (frame >= 0 && frame < timeout) timeout = frame;
        pause(timeout);
    }
}

long WebBackend::time_of_day() {
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    return local.tm_hour * 3600L + local.tm_min * 60L + local.tm_sec;
}

void WebBackend::speaker(int frequency) {
    sounding_ = frequency > 0;
    web_speaker(frequency, clock_ms());
}

void WebBackend::speak(const char* text) {
    using V = VoiceSettings;
    web_say(pc_text_utf8(text).c_str(), V::NAME, V::WORDS_PER_MINUTE, V::PITCH, V::VOLUME, V::GAIN_PERCENT,
            V::WORD_GAP_10MS);
}

void WebBackend::redraw_if_due() {
    const double now = clock_ms();
    if (!pacer_.due(screen().version, false, now)) return;
    draw();
    pacer_.drawn(screen().version, now);
}

void WebBackend::draw() {
    const Screen& s = screen();
    int width = 0;
    int height = 0;
    render_rgb(s, rgb_, width, height);
    pacer_.drawn_now(s.version);
    if (width <= 0 || height <= 0) return;
    rgba_.resize(rgb_.size() * 4);
    for (size_t i = 0; i < rgb_.size(); ++i) {
        const uint32_t c = rgb_[i];
        rgba_[i * 4 + 0] = static_cast<uint8_t>(c >> 16);
        rgba_[i * 4 + 1] = static_cast<uint8_t>(c >> 8);
        rgba_[i * 4 + 2] = static_cast<uint8_t>(c);
        rgba_[i * 4 + 3] = 255;
    }
    web_show(rgba_.data(), width, height);
}

int WebBackend::finish(int status) {
    if (finished_) return status;
    finished_ = true;
    web_expect_keys(0);
    draw();
    web_speaker(0, clock_ms());
    trace("exit " + std::to_string(status));
    close_trace();
    // The records written on the way out reach the browser's storage before
    // the page says the program has ended.
    web_wait_for_storage();
    web_ended(status);
    return status;
}

} // namespace

std::unique_ptr<Backend> make_window_backend(const pc::Settings& settings, std::string* error) {
    // A test page asks for the trace by giving the page an array for it.
    set_trace_sink(web_tracing() ? &web_trace_line : nullptr);
    if (!open_trace(settings, error)) return nullptr;
    return std::make_unique<WebBackend>(settings);
}

std::unique_ptr<Backend> make_headless_backend(const pc::Settings&, std::string* error) {
    if (error) *error = "the page runs the program in its window only";
    return nullptr;
}

} // namespace pc::detail
