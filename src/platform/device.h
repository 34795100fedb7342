// SPDX-License-Identifier: GPL-3.0-or-later
// Inside the platform layer only: the emulated display that the graphics
// library draws into, and the interface every backend implements.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pc::detail {

constexpr int TEXT_COLUMNS = 80;
constexpr int TEXT_ROWS = 25;

// The emulated display. In graphics mode `pixels` holds one colour index per
// pixel (0..15; on the two-colour adapters 0 or 1). In text mode the 80x25
// character cells are shown instead.
struct Screen {
    int adapter = 9;           // gfx::Driver in use
    int width = 640;
    int height = 480;
    bool graphics = false;     // false: text mode is showing
    std::vector<uint8_t> pixels;
    char text[TEXT_ROWS][TEXT_COLUMNS] = {};
    int cursor_row = 0;
    int cursor_col = 0;
    uint64_t version = 0;      // bumped on every change, so backends redraw only when needed
};

Screen& screen();

// Width and height of an adapter's highest mode; {0, 0} for unknown numbers.
struct Size { int width, height; };
Size adapter_size(int adapter);
bool adapter_is_two_colour(int adapter);

// Picture as a person sees it: 0xRRGGBB per pixel. Text mode is drawn as the
// adapter showed it: 720x400 in cells of 9x16 on VGA, 640x350 in 8x14 on EGA,
// 720x350 in 9x14 on Hercules, 640x200 in 8x8 on CGA (shown at 4:3 like the
// graphics).
void render_rgb(const Screen& s, std::vector<uint32_t>& rgb, int& width, int& height);

// The same picture as colour indices into a palette of 2 or 16 colours: the
// screen's own values in graphics mode (index points into the screen, valid
// while it is unchanged), the font's ink and paper in text mode.
struct IndexedPicture {
    int width = 0, height = 0;
    int colours = 0;                  // 2 or 16
    uint32_t palette[16] = {};        // 0xRRGGBB
    const uint8_t* index = nullptr;   // one per pixel, row by row; on two colours any non-zero is 1
    std::vector<uint8_t> own;         // holds the indices when they are not the screen's
};
void index_picture(const Screen& s, IndexedPicture& p);

// Writes the picture of the screen as a PNG file; false on failure.
bool write_png(const Screen& s, const std::string& path);

// What a backend provides. One is active at a time.
class Backend {
public:
    virtual ~Backend() = default;
    virtual int read_key() = 0;                   // blocks; 0..255
    virtual bool key_waiting() = 0;
    virtual void speaker(int frequency) = 0;      // 0 = off; only changes are passed
    virtual uint64_t now_ms() = 0;                // since start
    virtual void sleep_until_ms(uint64_t t) = 0;  // delay and tick waits
    virtual long time_of_day() = 0;
    virtual void present() = 0;                   // the screen may have changed
    // Last screenshot, "exit N", close. Returns the status the process ends
    // with: `status`, or 1 when output could not be written.
    virtual int finish(int status) = 0;
    // Keys typed before now and not yet read are dropped. A backend whose keys
    // arrive in real time does it (see platform/key_queue.h); a key script
    // types each key when it is read, so the headless backend keeps them.
    virtual void drop_typed_keys() {}
    virtual void file_replaced(const std::string&) {} // a file was written whole (write_file_atomic)
    virtual void keys_expected(uint32_t) {}           // the program told what its reads take
    // Read aloud (platform/speech.h), only while speech is on: starts
    // speaking the sentence and returns at once, cutting off the one before;
    // stop_speaking cuts it off. A backend without a voice does nothing.
    virtual void speak(const char*) {}
    virtual void stop_speaking() {}
};

// The active backend. Until one is set, a quiet stand-in answers: no keys
// (read_key gives Esc), a clock that jumps like the headless one, no trace.
Backend& backend();
void set_backend(std::unique_ptr<Backend> b);

}  // namespace pc::detail

namespace pc { struct Settings; }

namespace pc::detail {
// Backend factories; nullptr with a message in *error when one cannot start.
// Each opens the trace the settings ask for (platform/trace.h) once it knows
// it can start. The window backend is the desktop window, or in the web
// build the page.
std::unique_ptr<Backend> make_headless_backend(const pc::Settings& settings, std::string* error);
std::unique_ptr<Backend> make_window_backend(const pc::Settings& settings, std::string* error);

// Trace helpers used by the graphics and console code: quote a string with
// \" \\ and \xNN escapes.
std::string quote(const char* text);

// Called by a backend when the user closes its window or the process is
// asked to stop: runs the handler set with pc::on_window_close, or ends the
// program with status 0.
void window_closed();

// Read aloud: switched on or off at start (Settings::speech), and the
// repeat key's work, done by the keyboard reads.
void set_speech(bool on);
void repeat_question();

// Called by a backend when its window is hidden and may be closed without
// further notice (a browser tab): runs the handler set with
// pc::on_window_hidden, if any; the program goes on.
void window_hidden();

// Termination signals (SIGTERM, SIGHUP, SIGINT) noted instead of ending the
// process at once, so the backend can close the program as a closed window
// does. A second signal of the same kind ends the process as usual.
void catch_stop_signals();
void release_stop_signals();
bool stop_requested();

} // namespace pc::detail
