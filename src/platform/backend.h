// SPDX-License-Identifier: GPL-3.0-or-later
// Choosing and running a backend: headless (tests, replays, benchmarks) or a
// desktop window. Program code calls start() once and end_program() to stop;
// nothing else in the program knows which backend runs.
#pragma once

#include <string>

namespace pc {

struct Settings {
    bool headless = true;
    int adapter = 9;             // gfx::Driver that detection reports (VGA)

    // Headless only.
    std::string keys_path;       // key script file; "-" is standard input
    std::string keys_text;       // key script given inline (used when keys_path is empty)
    std::string trace_path;      // trace file; "" none
    bool trace_to_memory = false;// keep the trace for trace_text()
    std::string screenshots_dir; // PNG per key read and at exit; "" none
    long start_time_of_day = 36000; // virtual clock's time of day at start, seconds

    // Every backend: read aloud (--speech). Headless, each sentence is a
    // trace line `say "..."`.
    bool speech = false;
    // The voice read aloud speaks with: espeak-ng's name for the program's
    // language ("es", "pt-br"); "" for the program's own English voice.
    std::string voice;

    // Desktop only.
    bool fullscreen = false;
    bool mute = false;
};

// Starts the backend. False, with a message in *error, when it cannot.
// A headless key script read in full at start (inline text or a regular
// file) with a bad token ends the process at once: the message names the
// token and its line on standard error, exit status 2.
bool start(const Settings& settings, std::string* error);

// Ends the program: the last screenshot, "exit STATUS" in the trace, the
// window closed; then the process exits with that status. When the trace or
// a screenshot could not be written, a message says so on standard error and
// a status of 0 or 3 becomes 1.
[[noreturn]] void end_program(int status);

// Called by the desktop backend when the user closes the window, and by
// either backend when the process is asked to stop (SIGTERM, SIGHUP, SIGINT);
// it is expected to end the program itself. Without a handler the program
// ends with status 0.
void on_window_close(void (*handler)());

// Called by a backend when its window is hidden and may go away without a
// close the program hears of (a browser tab): the handler saves what must not
// be lost and returns; the program goes on.
void on_window_hidden(void (*handler)());

// Called when the process is ended by something other than end_program
// (the window system ending it when its connection is lost). The handler may
// save what must not be lost; it must not end the program itself. The
// process then ends at once with status 1.
void on_sudden_end(void (*handler)());

// Stops the backend without ending the process (tests start it again).
void stop();

// The trace kept with trace_to_memory, and a way to start it afresh.
std::string trace_text();
void clear_trace();

// Milliseconds since start on the backend's clock (virtual when headless).
unsigned long long now_ms();

} // namespace pc
