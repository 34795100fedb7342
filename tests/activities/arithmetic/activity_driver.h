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
#include "shell/startup.h"

namespace arith_test {

// One event of the trace: its time, its kind and, for text, where and what.
struct TraceEvent {
    unsigned long long ms = 0;
    std::string kind;      // "text", "tone", "key", "clear", ...
    int x = 0, y = 0, colour = 0;
    int value = 0;         // the number of "tone N" and "key N"
    std::string text;      // the string of a text event, unquoted
};

inline std::vector<TraceEvent> parse_trace(const std::string& trace) {
    std::vector<TraceEvent> events;
    size_t pos = 0;
    while (pos < trace.size()) {
        size_t end = trace.find('\n', pos);
        if (end == std::string::npos) end = trace.size();
        const std::string line = trace.substr(pos, end - pos);
        pos = end + 1;
        TraceEvent e;
        char kind[32] = {};
        int consumed = 0;
        if (std::sscanf(line.c_str(), "%llu %31s %n", &e.ms, kind, &consumed) < 2) continue;
        e.kind = kind;
        const char* rest = line.c_str() + consumed;
        if (e.kind == "text") {
            int n = 0;
            if (std::sscanf(rest, "%d %d %d %n", &e.x, &e.y, &e.colour, &n) < 3) continue;
            rest += n;
        } else if (e.kind == "tone" || e.kind == "key" || e.kind == "exit") {
            e.value = std::atoi(rest);
        }
        if (*rest == '"') {
            for (const char* p = rest + 1; *p && *p != '"'; ++p) {
                if (*p == '\\' && p[1] == 'x' && p[2] && p[3]) {
                    e.text += static_cast<char>(std::strtol(std::string(p + 2, 2).c_str(), nullptr, 16));
                    p += 3;
                } else if (*p == '\\' && p[1]) {
                    e.text += *++p;
                } else {
                    e.text += *p;
                }
            }
        }
        events.push_back(e);
    }
    return events;
}

// The events since the last screen clear.
inline std::vector<TraceEvent> since_last_clear(const std::vector<TraceEvent>& events) {
    size_t start = 0;
    for (size_t i = 0; i < events.size(); ++i)
        if (events[i].kind == "clear") start = i + 1;
    return {events.begin() + static_cast<long>(start), events.end()};
}

inline int count_text(const std::vector<TraceEvent>& events, const std::string& text) {
    int n = 0;
    for (const TraceEvent& e : events)
        if (e.kind == "text" && e.text == text && e.colour != 0) ++n;
    return n;
}

// The tones in the order they sounded.
inline std::vector<int> tones(const std::vector<TraceEvent>& events) {
    std::vector<int> out;
    for (const TraceEvent& e : events)
        if (e.kind == "tone") out.push_back(e.value);
    return out;
}

// True when `part` occurs in `whole` as a run of consecutive items.
inline bool has_run(const std::vector<int>& whole, const std::vector<int>& part) {
    return std::search(whole.begin(), whole.end(), part.begin(), part.end()) != whole.end();
}

// Thrown at a key read when the child has nothing more to type: the
// activity is left there and the test goes on.
struct KeysUsedUp {};

// Decides the next keys from the trace so far; an empty answer ends the run.
using Child = std::function<std::string(const std::string& trace)>;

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
        if (line.rfind("text ", 0) != 0 || line.find(" 0 \"") != std::string::npos) return;
        for (size_t i = 0; i < pictures_.size(); ++i) {
            if (line.find(pictures_[i].after) != std::string::npos && ++seen_[i] == pictures_[i].occurrence)
                armed_[i] = true;
        }
    }

    void ask_child() {
        const std::string more = child_(pc::trace_text());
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
    pc::Settings settings;
    settings.headless = true;
    settings.adapter = adapter;
    settings.start_time_of_day = time_of_day;
    settings.trace_to_memory = true;
    std::string error;
    ASSERT_TRUE(pc::start(settings, &error)) << error;
    auto inner = pc::detail::make_headless_backend(settings, &error);
    ASSERT_TRUE(inner) << error;
    pc::detail::set_backend(std::make_unique<DrivenBackend>(std::move(inner), std::move(child), std::move(pictures)));
    pc::clear_trace();

    session = SessionState{};
    init_graphics();
    session.start_color_mode = session.color_mode;
    session.speed_factor = 100.0;
    session.problems_per_set = 4;
    std::snprintf(session.first_name, sizeof session.first_name, "%s", first_name);
}

// Runs an activity until it returns or the child stops typing.
inline void run_until_keys_used_up(const std::function<void()>& activity) {
    try {
        activity();
    } catch (const KeysUsedUp&) {
    }
}

inline std::string output_dir(const std::string& name) {
    return std::string(TALLYBROOK_OUTPUT_DIR) + "/" + name;
}

} // namespace arith_test
