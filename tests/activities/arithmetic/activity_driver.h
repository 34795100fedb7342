// SPDX-License-Identifier: GPL-3.0-or-later
// Runs one of the second area's activities in this process on the headless
// screen, with a child at the keyboard who reads the problem from the trace
// and answers as the test wishes. Pictures can be taken at any moment the
// program pauses (a wait, a tone or a key read) after a chosen text appeared.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/backend.h"
#include "platform/device.h"
#include "platform/trace.h"
#include "shell/session_state.h"
#include "support/screen_fixture.h"
#include "support/trace.h"

namespace arith_test {

// The events of the trace (see support/trace.h).
using TraceEvent = trace::Event;
using TraceEvents = std::vector<TraceEvent>;
using trace::since_last_clear;

// How often `text` was drawn, not counting erasing it in black.
inline int count_text(const std::vector<TraceEvent>& events, const std::string& text) {
    int n = 0;
    for (const TraceEvent& e : events)
        if (e.kind == "text" && e.text == text && e.colour != 0) ++n;
    return n;
}

// The tones in the order they sounded.
inline std::vector<int> tones(const std::vector<TraceEvent>& events) { return trace::frequencies(trace::sounded(events)); }

// True when `part` occurs in `whole` as a run of consecutive items.
inline bool has_run(const std::vector<int>& whole, const std::vector<int>& part) {
    return std::search(whole.begin(), whole.end(), part.begin(), part.end()) != whole.end();
}

// Thrown at a key read when the child has nothing more to type: the
// activity is left there and the test goes on.
struct KeysUsedUp {};

// Decides the next keys from the trace so far; an empty answer ends the run.
using Child = std::function<std::string(const TraceEvents& trace)>;

// A child who reads the problem once with `read` (read_equation, say) and
// answers with the keys that `keys` makes of what was read; then stops.
template <typename Read, typename Keys>
Child answer_once(Read read, Keys keys) {
    auto done = std::make_shared<bool>(false);
    return [=](const TraceEvents& trace) -> std::string {
        if (*done) return "";
        *done = true;
        return keys(read(trace));
    };
}

// A picture to take: after the n-th drawing (1 = the first) of a text that
// contains `after`, at the next pause of the program.
struct Picture {
    std::string after;
    int occurrence = 1;
    std::string path;
};

class DrivenBackend final : public pc::detail::Backend {
public:
    DrivenBackend(std::unique_ptr<pc::detail::Backend> inner, Child child, std::vector<Picture> pictures)
        : inner_(std::move(inner)), child_(std::move(child)), pictures_(std::move(pictures)),
          seen_(pictures_.size(), 0), armed_(pictures_.size(), false) {
        watching() = this;
        pc::detail::set_trace_sink(&watch_line);
    }

    ~DrivenBackend() override {
        pc::detail::set_trace_sink(nullptr);
        watching() = nullptr;
    }

    int read_key() override {
        pc::detail::trace("wait-key");
        take_armed_pictures();
        if (keys_.empty()) ask_child();
        const int byte = static_cast<unsigned char>(keys_.front());
        keys_.pop_front();
        pc::detail::trace("key " + std::to_string(byte));
        return byte;
    }

    bool key_waiting() override {
        if (keys_.empty()) ask_child();
        return true;
    }

    void speaker(int frequency) override {
        take_armed_pictures();
        inner_->speaker(frequency);
    }
    uint64_t now_ms() override { return inner_->now_ms(); }
    void sleep_until_ms(uint64_t t) override {
        take_armed_pictures();
        inner_->sleep_until_ms(t);
    }
    long time_of_day() override { return inner_->time_of_day(); }
    void present() override { inner_->present(); }
    int finish(int status) override { return inner_->finish(status); }

private:
    static DrivenBackend*& watching() {
        static DrivenBackend* backend = nullptr;
        return backend;
    }

    // Every trace line, with its time: a text drawn arms the pictures that
    // wait for it.
    static void watch_line(const char* stamped) {
        if (!watching()) return;
        const std::string_view line = std::string_view(stamped).substr(std::string_view(stamped).find(' ') + 1);
        watching()->note(line);
    }

    void note(std::string_view line) {
        const trace::Event drawn = trace::parse("0 " + std::string(line)).front();
        if (drawn.kind != "text" || drawn.colour == 0) return;
        for (size_t i = 0; i < pictures_.size(); ++i) {
            if (line.find(pictures_[i].after) != std::string::npos && ++seen_[i] == pictures_[i].occurrence)
                armed_[i] = true;
        }
    }

    void ask_child() {
        const std::string more = child_(screen::trace_events());
        if (more.empty()) throw KeysUsedUp{};
        keys_.insert(keys_.end(), more.begin(), more.end());
    }

    void take_armed_pictures() {
        for (size_t i = 0; i < pictures_.size(); ++i) {
            if (!armed_[i]) continue;
            armed_[i] = false;
            std::filesystem::create_directories(std::filesystem::path(pictures_[i].path).parent_path());
            pc::detail::write_png(pc::detail::screen(), pictures_[i].path);
        }
    }

    std::unique_ptr<pc::detail::Backend> inner_;
    Child child_;
    std::vector<Picture> pictures_;
    std::vector<int> seen_;
    std::vector<bool> armed_;
    std::deque<char> keys_;
};

// Starts the headless screen on an adapter (the clock standing at
// time_of_day, which seeds the first problem) with the program's own settings
// for it, signs in a student called `first_name` and hands the keyboard to
// the child.
inline void start_activity_screen(int adapter, const char* first_name, Child child,
                                  std::vector<Picture> pictures = {}, long time_of_day = 36000) {
    pc::Settings settings = screen::headless_settings(adapter);
    settings.start_time_of_day = time_of_day;
    ASSERT_NO_FATAL_FAILURE(screen::start_headless(settings));
    std::string error;
    auto inner = pc::detail::make_headless_backend(settings, &error);
    ASSERT_TRUE(inner) << error;
    pc::detail::set_backend(std::make_unique<DrivenBackend>(std::move(inner), std::move(child), std::move(pictures)));
    pc::clear_trace();

    screen::set_up_session();
    std::snprintf(session.first_name, sizeof session.first_name, "%s", first_name);
}

// Runs an activity until it returns or the child stops typing.
inline void run_until_keys_used_up(const std::function<void()>& activity) {
    try {
        activity();
    } catch (const KeysUsedUp&) {
    }
}

} // namespace arith_test
