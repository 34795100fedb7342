// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop backend: a window that shows the emulated screen, the keyboard
// of that window, the speaker through the sound device, and the real clock.
//
// Every wait sleeps in the window system's event wait, so a program waiting
// for a key or pausing uses next to no processor time. The window is redrawn
// when the program blocks (key read, key test, delay) and the screen has
// changed since the last frame, at most about 60 times a second.
//
// Environment variables for tests and benchmarks:
//   TALLYBROOK_DESKTOP_LOG=FILE  writes "open NS", "pid N", "video ...",
//                                "audio ...", "speaker HZ US", "speech say US",
//                                "speech first-sample US after US",
//                                "speech word POSITION LENGTH MS" and
//                                "wait-key US", "keys-full US" (a key found
//                                the buffer full; US: the backend's clock), and
//                                "frame NS VERSION" (NS: wall-clock
//                                nanoseconds) lines; the program refuses
//                                to start when FILE is its records file or
//                                holds records, as it does for a trace
//   TALLYBROOK_WINDOW_DUMP=FILE  at the end, saves the window's picture as BMP
//   TALLYBROOK_SPEECH_LIBRARY=NAME  read aloud loads this library instead of
//                                espeak-ng's (a name that is missing: as on a
//                                machine without it)
#include "platform/backend.h"
#include "platform/console.h"
#include "platform/desktop/desktop.h"
#include "platform/desktop/tone.h"
#include "platform/desktop/voice.h"
#include "platform/desktop/window_module.h"
#include "platform/device.h"
#include "platform/frame_pacer.h"
#include "platform/key_queue.h"

#include <SDL.h>
#include <png.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace pc::detail {

namespace {

using Clock = std::chrono::steady_clock;

// What the program lends the window (see window_module.h).
const WindowHost* host = nullptr;
constexpr int SAMPLE_RATE = 48000;
constexpr int SAMPLES_PER_BLOCK = 480;   // 10 ms
// The sound device is closed once the speaker has been silent this long, and
// opened again for the next tone: an open device's thread runs (feeding
// silence) even while it is paused, and a waiting program should cost nothing.
// The gaps between a tune's notes are far shorter.
constexpr int64_t AUDIO_CLOSE_AFTER_US = 2000000;

long long wall_clock_ns() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

// The window system's library turns SIGTERM and SIGINT into a request to
// close the window; a hang-up (the terminal or the session closing) is sent
// on as SIGTERM so that it closes the program the same way, records saved.
void send_on_as_terminate(int) { ::kill(::getpid(), SIGTERM); }

void forward_hang_up() {
    struct sigaction terminate {};
    if (::sigaction(SIGTERM, nullptr, &terminate) != 0 || terminate.sa_handler == SIG_DFL ||
        terminate.sa_handler == SIG_IGN)
        return;
    struct sigaction hang_up {};
    hang_up.sa_handler = &send_on_as_terminate;
    sigemptyset(&hang_up.sa_mask);
    ::sigaction(SIGHUP, &hang_up, nullptr);
}

class DesktopBackend final : public Backend {
public:
    ~DesktopBackend() override { close(); }

    bool open(const WindowSettings& settings, std::string* error);

    int read_key() override;
    bool key_waiting() override;
    void speaker(int frequency) override;
    uint64_t now_ms() override;
    void sleep_until_ms(uint64_t t) override;
    long time_of_day() override;
    void present() override { redraw_if_due(); }
    int finish(int status) override;
    void drop_typed_keys() override;
    void speak(const char* text) override;
    void stop_speaking() override;

private:
    void close();
    void open_audio();
    bool open_audio_device();
    bool wake_audio(int64_t changed_us, bool audible);
    void close_audio_if_silent();
    int wait_timeout(int frame_ms) const;
    void set_window_icon();
    int64_t now_us() const;
    void pump();
    void wait_events(int timeout_ms);
    void handle(const SDL_Event& e);
    void push_key(const uint8_t* bytes, int count);
    void full_beep();
    void redraw_if_due();
    int ms_until_frame() const { return pacer_.ms_until_frame(now_us() / 1000.0); }
    void draw();
    static void SDLCALL fill_audio(void* self, Uint8* stream, int len);

    Clock::time_point start_ = Clock::now();
    SDL_Window* window_ = nullptr;
    bool video_started_ = false;

    bool sound_ = false;             // a sound device can be opened
    SDL_AudioDeviceID audio_ = 0;    // open only while the speaker may sound
    std::unique_ptr<ToneTrack> tone_;
    int64_t speaker_changed_us_ = 0; // the speaker's sound last changed then
    int audio_rate_ = SAMPLE_RATE;
    bool sounded_ = false;
    bool mute_ = false;
    int program_frequency_ = 0;   // the speaker as the program set it
    int64_t beep_end_us_ = 0;     // a full-buffer beep sounds until then
    std::unique_ptr<Voice> voice_;   // read aloud: only with speech on and a voice to speak

    KeyQueue keys_;
    bool drop_next_text_ = false;
    // A held key repeats, and its repeats bring their text too: neither is a
    // new press. A child holding Esc means Esc once, not the way out of the
    // program through every screen. Cleared by the key's release or the
    // next key pressed.
    bool repeating_ = false;
    bool closing_ = false;

    SDL_Point picture_{640, 480};    // the 4:3 picture of the adapter's screen
    SharpScaler scaler_;             // for sizes that are no whole multiple of it
    std::vector<uint32_t> scaled_;   // its frame
    FramePacer pacer_;
    bool window_dirty_ = true;       // redraw although the screen did not change

    FILE* log_ = nullptr;
};

bool DesktopBackend::open(const WindowSettings& settings, std::string* error) {
    mute_ = settings.mute != 0;
    if (const char* path = std::getenv("TALLYBROOK_DESKTOP_LOG")) log_ = std::fopen(path, "w");
    if (log_) std::fprintf(log_, "open %lld\npid %ld\n", wall_clock_ns(), static_cast<long>(getpid()));

    SDL_SetHint(SDL_HINT_APP_NAME, "Tallybrook 1+2");
    // The window's class links it to the menu entry; the window system's
    // library reads it from the environment when it starts.
    setenv("SDL_VIDEO_X11_WMCLASS", WINDOW_CLASS, 1);
    setenv("SDL_VIDEO_WAYLAND_WMCLASS", WINDOW_CLASS, 1);
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        if (error) *error = std::string("cannot open a window: ") + SDL_GetError();
        return false;
    }
    video_started_ = true;
    forward_hang_up();
    // Without a display SDL falls back on a window nobody can see; only take
    // that when it was asked for.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && std::getenv("SDL_VIDEODRIVER") == nullptr &&
        (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
        if (error) *error = "cannot open a window: no display found";
        close();
        return false;
    }

    // The window opens at the largest whole multiple of the picture that
    // fits the desktop's work area. The frame the desktop puts around the
    // window is known only once the window is shown: when it leaves too
    // little room, the window takes the next smaller multiple.
    int screen_width = 0, screen_height = 0;
    host->adapter_size(settings.adapter, &screen_width, &screen_height);
    picture_ = picture_size(screen_width);
    SDL_Rect area{0, 0, 0, 0};
    const bool area_known = SDL_GetDisplayUsableBounds(0, &area) == 0 && area.w > 0 && area.h > 0;
    SDL_Point size = picture_;
    if (area_known) size = opening_window_size(picture_.x, picture_.y, area.w, area.h, 0, 0);
    Uint32 flags = SDL_WINDOW_RESIZABLE;
    if (settings.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window_ = SDL_CreateWindow("Tallybrook 1+2", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               size.x, size.y, flags);
    if (!window_) {
        if (error) *error = std::string("cannot open a window: ") + SDL_GetError();
        close();
        return false;
    }
    int top = 0, left = 0, bottom = 0, right = 0;
    if (area_known && !settings.fullscreen && SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right) == 0) {
        const SDL_Point framed = opening_window_size(picture_.x, picture_.y, area.w, area.h, left + right, top + bottom);
        if (framed.x != size.x || framed.y != size.y) {
            size = framed;
            SDL_SetWindowSize(window_, size.x, size.y);
            SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
        }
    }
    SDL_SetWindowMinimumSize(window_, 320, 240);
    if (log_) std::fprintf(log_, "window %d %d frame %d %d\n", size.x, size.y, left + right, top + bottom);
    set_window_icon();
    if (log_) std::fprintf(log_, "video %s %lld\n", SDL_GetCurrentVideoDriver(), wall_clock_ns());
    SDL_StartTextInput();

    draw();   // the window shows the (still empty) screen at once

    if (!mute_) open_audio();
    else if (log_) std::fprintf(log_, "audio muted\n");
    if (settings.speech && !mute_) {
        voice_ = std::make_unique<Voice>();
        const std::string voice = settings.voice != nullptr ? settings.voice : "";
        if (!voice_->start(audio_rate_, log_, voice)) voice_.reset();
    }
    return true;
}

// The program's icon, made from its title screen when it is built, lies in
// the build directory beside the program and, installed, in the icon theme
// under the program's prefix. Without it the window has the desktop's
// default icon.
void DesktopBackend::set_window_icon() {
    char* base = SDL_GetBasePath();
    if (!base) return;
    const std::string dir = base;
    SDL_free(base);
    for (const char* place : {"icons/64x64/apps/tallybrook.png", "../share/icons/hicolor/64x64/apps/tallybrook.png"}) {
        png_image png{};
        png.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_file(&png, (dir + place).c_str())) continue;
        png.format = PNG_FORMAT_RGBA;
        std::vector<png_byte> pixels(PNG_IMAGE_SIZE(png));
        if (!png_image_finish_read(&png, nullptr, pixels.data(), 0, nullptr)) continue;
        const int width = static_cast<int>(png.width), height = static_cast<int>(png.height);
        SDL_Surface* icon =
            SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), width, height, 32, width * 4, SDL_PIXELFORMAT_RGBA32);
        if (!icon) return;
        SDL_SetWindowIcon(window_, icon);
        SDL_FreeSurface(icon);
        if (log_) std::fprintf(log_, "icon %s%s\n", dir.c_str(), place);
        return;
    }
}

void DesktopBackend::open_audio() {
    // No sound device is no error: the program runs silently.
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        if (log_) std::fprintf(log_, "audio none %s\n", SDL_GetError());
        return;
    }
    // The "dummy" driver, which plays nothing, frees memory it does not own
    // when its device is closed (seen with SDL 2.26) and ends the process at
    // its exit: it is used as no device at all.
    const char* audio_driver = SDL_GetCurrentAudioDriver();
    if (audio_driver && std::strcmp(audio_driver, "dummy") == 0) {
        if (log_) std::fprintf(log_, "audio none dummy driver\n");
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    sound_ = open_audio_device();
    if (!sound_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// Opens the device with a fresh tone track; false when it cannot be opened.
bool DesktopBackend::open_audio_device() {
    SDL_AudioSpec want{};
    want.freq = SAMPLE_RATE;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = SAMPLES_PER_BLOCK;
    want.callback = &DesktopBackend::fill_audio;
    want.userdata = this;
    SDL_AudioSpec have{};
    audio_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have,
                                 SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
    if (audio_ == 0) {
        if (log_) std::fprintf(log_, "audio none %s\n", SDL_GetError());
        return false;
    }
    audio_rate_ = have.freq;
    tone_ = std::make_unique<ToneTrack>(audio_rate_);
    if (voice_) voice_->set_device_rate(audio_rate_);
    if (log_) {
        std::fprintf(log_, "audio %s %d s16 mono %d\n", SDL_GetCurrentAudioDriver(), have.freq,
                     have.samples);
        std::fflush(log_);
    }
    SDL_PauseAudioDevice(audio_, 0);
    speaker_changed_us_ = now_us();
    return true;
}

// The speaker's sound changes at `changed_us`; true when the device is open
// to play it. A device closed for silence is opened again for an audible
// change: its new track starts at the first change it is given, so the tone
// is whole, only as late as the device took to open.
bool DesktopBackend::wake_audio(int64_t changed_us, bool audible) {
    if (audio_ == 0 && !audible) return false;
    if (audio_ == 0 && !open_audio_device()) {
        sound_ = false;   // the device is gone: the program goes on silently
        return false;
    }
    speaker_changed_us_ = changed_us;
    return true;
}

void DesktopBackend::close_audio_if_silent() {
    if (audio_ == 0 || program_frequency_ >= ToneTrack::SILENT_BELOW) return;
    if (now_us() - speaker_changed_us_ < AUDIO_CLOSE_AFTER_US || !tone_->idle()) return;
    if (voice_ && !voice_->idle()) return;
    SDL_CloseAudioDevice(audio_);
    audio_ = 0;
    if (log_) {
        std::fprintf(log_, "audio closed %lld\n", static_cast<long long>(now_us()));
        std::fflush(log_);
    }
}

// The longest a wait may last: until the next frame is due (frame_ms, -1
// none), or until the sound device is to be closed.
int DesktopBackend::wait_timeout(int frame_ms) const {
    if (audio_ == 0 || program_frequency_ >= ToneTrack::SILENT_BELOW) return frame_ms;
    const int64_t left = speaker_changed_us_ + AUDIO_CLOSE_AFTER_US - now_us();
    // Past the time, the last tone has not reached the device yet: look again
    // a little later.
    const int close_ms = left <= 0 ? 100 : static_cast<int>((left + 999) / 1000);
    return frame_ms < 0 || close_ms < frame_ms ? close_ms : frame_ms;
}

void DesktopBackend::close() {
    if (audio_ != 0) {
        SDL_CloseAudioDevice(audio_);
        audio_ = 0;
    }
    voice_.reset();   // once the sound thread no longer mixes it
    if (window_) {
        SDL_DestroyWindow(window_);
        window_ = nullptr;
    }
    if (video_started_) {
        SDL_Quit();
        video_started_ = false;
    }
    if (log_) {
        std::fclose(log_);
        log_ = nullptr;
    }
}

int64_t DesktopBackend::now_us() const {
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start_).count();
}

uint64_t DesktopBackend::now_ms() { return static_cast<uint64_t>(now_us() / 1000); }

long DesktopBackend::time_of_day() {
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    return local.tm_hour * 3600L + local.tm_min * 60L + local.tm_sec;
}

// ---- Keyboard and window events ---------------------------------------------

void DesktopBackend::pump() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) handle(e);
}

void DesktopBackend::wait_events(int timeout_ms) {
    SDL_Event e;
    const int got = timeout_ms < 0 ? SDL_WaitEvent(&e) : SDL_WaitEventTimeout(&e, timeout_ms);
    if (got) handle(e);
}

void DesktopBackend::push_key(const uint8_t* bytes, int count) {
    if (!keys_.push(bytes, count)) full_beep();
}

void DesktopBackend::handle(const SDL_Event& e) {
    switch (e.type) {
    case SDL_QUIT:
        if (!closing_) {
            closing_ = true;
            host->window_closed();
        }
        break;
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
            if (!closing_) {
                closing_ = true;
                host->window_closed();
            }
        } else {
            window_dirty_ = true;   // resized, shown, exposed: draw again
        }
        break;
    case SDL_KEYDOWN: {
        repeating_ = e.key.repeat != 0;
        if (repeating_) break;
        const KeyBytes k = translate_key(e.key.keysym.scancode, e.key.keysym.mod);
        drop_next_text_ = k.drop_next_text;
        if (k.toggle_fullscreen) {
            const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
            SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
            window_dirty_ = true;
        }
        if (k.count > 0) push_key(k.bytes, k.count);
        break;
    }
    case SDL_KEYUP:
        repeating_ = false;
        break;
    case SDL_TEXTINPUT:
        if (repeating_) break;
        if (drop_next_text_) {
            drop_next_text_ = false;
            break;
        }
        for (char c : text_to_bytes(e.text.text)) {
            const uint8_t byte = static_cast<uint8_t>(c);
            push_key(&byte, 1);
        }
        break;
    default:
        break;
    }
}

int DesktopBackend::read_key() {
    bool waiting = false;
    for (;;) {
        pump();
        redraw_if_due();
        if (!keys_.empty()) {
            const int byte = keys_.pop();
            host->trace(("key " + std::to_string(byte)).c_str());
            return byte;
        }
        if (!waiting) {
            host->trace("wait-key");
            host->flush_trace();
            if (log_) {
                std::fprintf(log_, "wait-key %lld\n", static_cast<long long>(now_us()));
                std::fflush(log_);
            }
        }
        waiting = true;
        close_audio_if_silent();
        wait_events(wait_timeout(ms_until_frame()));
    }
}

// The window's events not yet handled hold keys typed before now as well.
void DesktopBackend::drop_typed_keys() {
    pump();
    keys_.drop_waiting();
}

bool DesktopBackend::key_waiting() {
    pump();
    redraw_if_due();
    return !keys_.empty();
}

// ---- Clock -------------------------------------------------------------------

void DesktopBackend::sleep_until_ms(uint64_t t) {
    for (;;) {
        pump();
        redraw_if_due();
        const uint64_t now = now_ms();
        if (now >= t) return;
        const uint64_t left = t - now;
        int timeout = left > 1000000 ? 1000000 : static_cast<int>(left);
        close_audio_if_silent();
        const int frame = wait_timeout(ms_until_frame());
        if (frame >= 0 && frame < timeout) timeout = frame;
        wait_events(timeout);
    }
}

// ---- Speaker -----------------------------------------------------------------

void DesktopBackend::speaker(int frequency) {
    program_frequency_ = frequency;
    if (!sound_) return;   // muted or no sound device: the timing stays the same
    const int64_t now = now_us();
    // A full-buffer beep finishes first; the program's tone follows it.
    const int64_t at = now < beep_end_us_ ? beep_end_us_ : now;
    if (wake_audio(at, frequency >= ToneTrack::SILENT_BELOW)) {
        tone_->change(at, frequency);
        sounded_ = true;
    }
    if (log_) {
        std::fprintf(log_, "speaker %d %lld\n", frequency, static_cast<long long>(now));
        std::fflush(log_);
    }
}

// A key found the buffer full: a short high beep, then the speaker as the
// program has it. The program's clock is not held up.
void DesktopBackend::full_beep() {
    const int64_t now = now_us();
    if (log_) {
        std::fprintf(log_, "keys-full %lld\n", static_cast<long long>(now));
        std::fflush(log_);
    }
    if (!sound_ || now < beep_end_us_) return;
    beep_end_us_ = now + FULL_BUFFER_BEEP_MS * 1000;
    if (!wake_audio(beep_end_us_, true)) return;
    tone_->change(now, FULL_BUFFER_BEEP_HZ);
    tone_->change(beep_end_us_, program_frequency_);
    sounded_ = true;
}

void SDLCALL DesktopBackend::fill_audio(void* self, Uint8* stream, int len) {
    DesktopBackend& b = *static_cast<DesktopBackend*>(self);
    const int count = len / static_cast<int>(sizeof(int16_t));
    const int64_t now = b.now_us();
    b.tone_->render(reinterpret_cast<int16_t*>(stream), count, now);
    if (b.voice_) b.voice_->mix(reinterpret_cast<int16_t*>(stream), count, now);
}

// ---- Read aloud --------------------------------------------------------------

// The sentence goes to the voice's thread; the sound device is opened for it
// if it was closed for silence, and stays open while the voice speaks.
void DesktopBackend::speak(const char* text) {
    if (!voice_ || !sound_) return;   // no sound device: silent, as the tones are
    const int64_t now = now_us();
    if (!wake_audio(now, true)) return;
    voice_->say(pc::pc_text_utf8(text), now);
}

void DesktopBackend::stop_speaking() {
    if (voice_) voice_->stop();
}

// ---- Picture -----------------------------------------------------------------

void DesktopBackend::redraw_if_due() {
    if (!window_) return;
    const double now = now_us() / 1000.0;
    if (!pacer_.due(host->screen_version(), window_dirty_, now)) return;
    draw();
    pacer_.drawn(host->screen_version(), now);
}

void DesktopBackend::draw() {
    const uint64_t version = host->screen_version();
    int width = 0;
    int height = 0;
    const uint32_t* rgb = host->picture(&width, &height);
    pacer_.drawn_now(version);
    window_dirty_ = false;

    SDL_Surface* target = SDL_GetWindowSurface(window_);
    if (!target || !rgb || width <= 0 || height <= 0) return;
    // SDL only reads the pixels of a surface that is blitted from.
    SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<uint32_t*>(rgb), width, height, 32, width * 4, SDL_PIXELFORMAT_RGB888);
    if (!picture) return;
    SDL_FillRect(target, nullptr, SDL_MapRGB(target->format, 0, 0, 0));
    SDL_Rect where = picture_rect(target->w, target->h, picture_.x, picture_.y);
    if (whole_multiple(where, picture_.x, picture_.y)) {
        SDL_BlitScaled(picture, nullptr, target, &where);
    } else {
        scaled_.resize(static_cast<size_t>(where.w) * static_cast<size_t>(where.h));
        scaler_.scale(rgb, width, height, scaled_.data(), where.w, where.h);
        if (SDL_Surface* frame = SDL_CreateRGBSurfaceWithFormatFrom(scaled_.data(), where.w, where.h, 32,
                                                                   where.w * 4, SDL_PIXELFORMAT_RGB888)) {
            SDL_BlitSurface(frame, nullptr, target, &where);
            SDL_FreeSurface(frame);
        }
    }
    SDL_FreeSurface(picture);
    SDL_UpdateWindowSurface(window_);
    if (log_) {
        std::fprintf(log_, "frame %lld %llu\n", wall_clock_ns(),
                     static_cast<unsigned long long>(version));
        std::fflush(log_);
    }
}

int DesktopBackend::finish(int status) {
    if (window_) {
        draw();
        if (const char* path = std::getenv("TALLYBROOK_WINDOW_DUMP"))
            if (SDL_Surface* target = SDL_GetWindowSurface(window_)) SDL_SaveBMP(target, path);
    }
    // The last words ("Goodbye") are heard out, for two seconds at most.
    if (audio_ != 0 && voice_)
        for (int i = 0; i < 400 && !voice_->idle(); ++i) SDL_Delay(5);
    // Let the speaker's last change reach the sound device before it closes.
    if (audio_ != 0 && sounded_) {
        for (int i = 0; i < 50 && !tone_->idle(); ++i) SDL_Delay(5);
        SDL_Delay(3 * SAMPLES_PER_BLOCK * 1000 / SAMPLE_RATE);
    }
    if (log_) std::fprintf(log_, "exit %d\n", status);
    host->trace(("exit " + std::to_string(status)).c_str());
    if (host->close_trace() == 0 && status == 0) status = 1;
    close();
    return status;
}

} // namespace

} // namespace pc::detail

// The window's calls as the boundary passes them: each on the Backend the
// entry made.
namespace {

using pc::detail::Backend;

Backend* backend_of(void* window) { return static_cast<Backend*>(window); }

const pc::detail::WindowCalls window_calls = {
    nullptr,
    [](void* w) { return backend_of(w)->read_key(); },
    [](void* w) { return backend_of(w)->key_waiting() ? 1 : 0; },
    [](void* w, int frequency) { backend_of(w)->speaker(frequency); },
    [](void* w) { return backend_of(w)->now_ms(); },
    [](void* w, uint64_t t) { backend_of(w)->sleep_until_ms(t); },
    [](void* w) { return backend_of(w)->time_of_day(); },
    [](void* w) { backend_of(w)->present(); },
    [](void* w, int status) { return backend_of(w)->finish(status); },
    [](void* w) { backend_of(w)->drop_typed_keys(); },
    [](void* w, const char* path) { backend_of(w)->file_replaced(path); },
    [](void* w, uint32_t keys) { backend_of(w)->keys_expected(keys); },
    [](void* w, const char* text) { backend_of(w)->speak(text); },
    [](void* w) { backend_of(w)->stop_speaking(); },
    [](void* w) { delete backend_of(w); },
};

} // namespace

// The module's number: the program refuses a module whose number is not its own.
extern "C" {
extern const uint32_t tallybrook_window_abi;
const uint32_t tallybrook_window_abi = pc::detail::WINDOW_ABI;
}

// The window module's entry: a window opened as the settings ask, or 0 with
// the reason in `error`.
extern "C" int tallybrook_open_window(const pc::detail::WindowHost* window_host,
                                      const pc::detail::WindowSettings* settings, pc::detail::WindowCalls* calls,
                                      char* error, size_t error_size) {
    pc::detail::host = window_host;
    auto b = std::make_unique<pc::detail::DesktopBackend>();
    std::string why;
    if (!b->open(*settings, &why)) {
        if (error && error_size > 0) std::snprintf(error, error_size, "%s", why.c_str());
        return 0;
    }
    *calls = window_calls;
    calls->window = static_cast<Backend*>(b.release());
    return 1;
}
