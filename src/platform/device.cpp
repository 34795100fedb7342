// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/device.h"

#include <csignal>
#include <cstdio>

namespace pc::detail {

namespace {

// Stands in until a backend is started: no keys, a clock that jumps, no
// output. Lets the drawing code run in tests without any backend.
class QuietBackend final : public Backend {
public:
    int read_key() override { return 27; }
    bool key_waiting() override { return false; }
    void speaker(int) override {}
    uint64_t now_ms() override { return now_; }
    void sleep_until_ms(uint64_t t) override { if (t > now_) now_ = t; }
    long time_of_day() override { return 36000 + static_cast<long>(now_ / 1000); }
    void present() override {}
    int finish(int status) override { return status; }

private:
    uint64_t now_ = 0;
};

std::unique_ptr<Backend>& active() {
    static std::unique_ptr<Backend> b = std::make_unique<QuietBackend>();
    return b;
}

} // namespace

Screen& screen() {
    static Screen s;
    return s;
}

Backend& backend() { return *active(); }

void set_backend(std::unique_ptr<Backend> b) {
    active() = b ? std::move(b) : std::make_unique<QuietBackend>();
}

namespace {

constexpr int stop_signals[] = {SIGTERM, SIGHUP, SIGINT};
volatile std::sig_atomic_t stop_signal = 0;
struct sigaction previous_actions[3];
bool catching = false;

void note_stop(int signal) {
    if (stop_signal != 0) {
        // Asked again while the first request is being handled: stop now.
        ::signal(signal, SIG_DFL);
        ::raise(signal);
        return;
    }
    stop_signal = signal;
}

} // namespace

void catch_stop_signals() {
    if (catching) return;
    stop_signal = 0;
    struct sigaction action {};
    action.sa_handler = &note_stop;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;   // no SA_RESTART: a blocking read returns to look at the request
    for (int i = 0; i < 3; ++i) ::sigaction(stop_signals[i], &action, &previous_actions[i]);
    catching = true;
}

void release_stop_signals() {
    if (!catching) return;
    for (int i = 0; i < 3; ++i) ::sigaction(stop_signals[i], &previous_actions[i], nullptr);
    catching = false;
    stop_signal = 0;
}

bool stop_requested() { return stop_signal != 0; }

std::string quote(const char* text) {
    std::string out = "\"";
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        if (*p == '"' || *p == '\\') {
            out += '\\';
            out += static_cast<char>(*p);
        } else if (*p < 32 || *p > 126) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", *p);
            out += hex;
        } else {
            out += static_cast<char>(*p);
        }
    }
    out += '"';
    return out;
}

} // namespace pc::detail
