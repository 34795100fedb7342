// SPDX-License-Identifier: GPL-3.0-or-later
// Starting, stopping and ending: the one place that knows which backend runs.
#include "platform/backend.h"

#include "platform/device.h"
#include "platform/headless.h"
#include "platform/speaker_clock.h"
#include "platform/trace.h"

#include <cstdio>
#include <cstdlib>

namespace pc {

namespace {
void (*window_close_handler)() = nullptr;
void (*window_hidden_handler)() = nullptr;

void (*sudden_end_handler)() = nullptr;
bool ending = false;   // end_program has begun
bool closing = false;  // the window close handler is running

// Runs before the backend's own clean-up at exit (it is registered after the
// backend is made): after a sudden end that clean-up could only fail on a
// window system that is gone, so the process ends here.
void at_process_exit() {
    if (ending || !sudden_end_handler) return;
    ending = true;
    sudden_end_handler();
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(1);
}
} // namespace

bool start(const Settings& settings, std::string* error) {
    stop();
    closing = false;
    detail::Screen& s = detail::screen();
    s.adapter = settings.adapter;
    s.graphics = false;
    detail::reset_console();
    detail::reset_speaker();
    detail::set_speech(settings.speech);
    srand(1);
    if (settings.trace_to_memory) detail::trace_memory().clear();

    std::string message;
    std::unique_ptr<detail::Backend> b = settings.headless
        ? detail::make_headless_backend(settings, &message)
        : detail::make_window_backend(settings, &message);
    if (!b) {
        if (error) *error = message.empty() ? "the backend cannot start" : message;
        return false;
    }
    detail::set_backend(std::move(b));
    static bool exit_hook = false;
    if (!exit_hook) exit_hook = std::atexit(&at_process_exit) == 0;
    return true;
}

void end_program(int status) {
    ending = true;
    detail::flush_console_line();
    std::fflush(stdout);
    status = detail::backend().finish(status);
    std::exit(status);
}

void on_window_close(void (*handler)()) { window_close_handler = handler; }

void on_window_hidden(void (*handler)()) { window_hidden_handler = handler; }

void on_sudden_end(void (*handler)()) { sudden_end_handler = handler; }

void stop() {
    detail::flush_console_line();
    detail::set_backend(nullptr);
    detail::close_trace();
    detail::reset_speaker();
    detail::set_speech(false);
}

std::string trace_text() { return detail::trace_memory(); }

void clear_trace() { detail::trace_memory().clear(); }

unsigned long long now_ms() { return detail::backend().now_ms(); }

} // namespace pc

namespace pc::detail {

void window_closed() {
    // Asked again while the program is on its way out (a pause that holds a
    // message on the screen looks for the request again): the way out goes on.
    if (closing) return;
    closing = true;
    if (window_close_handler) window_close_handler();
    end_program(0);
}

void window_hidden() {
    if (window_hidden_handler) window_hidden_handler();
}

} // namespace pc::detail
