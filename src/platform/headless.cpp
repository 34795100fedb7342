// SPDX-License-Identifier: GPL-3.0-or-later
// The headless backend: keys from a script, a virtual clock that jumps by
// exactly what the program waits for, a trace of events and PNG screenshots.
#include "platform/backend.h"
#include "platform/device.h"
#include "platform/headless.h"
#include "platform/trace.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace pc::detail {

namespace {

// After this many key-waiting answers of "no" in a row with the clock
// standing still, the running wait is taken as over, so a program that polls
// without pausing cannot hang the session.
constexpr int idle_polls_limit = 1000;

class HeadlessBackend final : public Backend {
public:
    HeadlessBackend(const Settings& settings, std::unique_ptr<KeyScriptReader> reader,
                    std::vector<ScriptItem> items, int keys_fd)
        : reader_(std::move(reader)), keys_fd_(keys_fd),
          shots_dir_(settings.screenshots_dir), start_time_of_day_(settings.start_time_of_day) {
        queue_.assign(items.begin(), items.end());
        fold_waits();
        catch_stop_signals();
    }

    ~HeadlessBackend() override {
        release_stop_signals();
        if (keys_fd_ > 0) ::close(keys_fd_);
    }

    int read_key() override {
        // Asked to stop (SIGTERM, SIGHUP, SIGINT): as when a window is closed.
        if (stop_requested()) window_closed();
        flush_console_line();
        trace("wait-key");
        screenshot();
        flush_trace();
        while (queue_.empty()) pull_blocking();
        if (now_ < gate_) now_ = gate_;
        const int byte = queue_.front().byte;
        queue_.pop_front();
        trace("key " + std::to_string(byte));
        fold_waits();
        idle_polls_ = 0;
        return byte;
    }

    bool key_waiting() override {
        if (stop_requested()) window_closed();
        for (;;) {
            if (now_ < gate_) {
                // A wait is running: the program's own pauses move the clock on.
                if (now_ == last_poll_ms_) {
                    if (++idle_polls_ >= idle_polls_limit) {
                        now_ = gate_;
                        idle_polls_ = 0;
                        continue;
                    }
                } else {
                    last_poll_ms_ = now_;
                    idle_polls_ = 0;
                }
                return false;
            }
            if (!queue_.empty()) {
                idle_polls_ = 0;
                return true;
            }
            // Nothing left: wait for more of the script, or end.
            flush_console_line();
            trace("wait-key");
            flush_trace();
            pull_blocking();
        }
    }

    void speaker(int) override {}

    uint64_t now_ms() override { return now_; }

    void sleep_until_ms(uint64_t t) override {
        if (stop_requested()) window_closed();
        now_ = std::max(now_, t);
    }

    long time_of_day() override {
        return static_cast<long>((static_cast<uint64_t>(start_time_of_day_) + now_ / 1000) % 86400);
    }

    void present() override {}

    // A trace or screenshot that could not be written turns a status that
    // says all went well (0, or 3 for a used-up script) into 1.
    int finish(int status) override {
        if (finished_) return status;
        finished_ = true;
        screenshot();
        if (shot_failed_ && (status == 0 || status == 3)) status = 1;
        trace("exit " + std::to_string(status));
        if (!close_trace() && (status == 0 || status == 3)) status = 1;
        return status;
    }

private:
    // Waits at the head of the queue start when they are reached: after the
    // key before them was read, or when they arrive from a pipe.
    void fold_waits() {
        while (!queue_.empty() && queue_.front().is_wait) {
            gate_ = std::max(gate_, now_) + queue_.front().wait_ms;
            queue_.pop_front();
        }
    }

    // Reads the next token from a pipe; ends the program at the end of the
    // script (status 3) or at a bad token (status 2).
    void pull_blocking() {
        std::vector<ScriptItem> items;
        std::string error;
        switch (reader_ ? reader_->next(items, &error) : KeyScriptReader::Result::end) {
        case KeyScriptReader::Result::items:
            queue_.insert(queue_.end(), items.begin(), items.end());
            fold_waits();
            return;
        case KeyScriptReader::Result::end:
            std::fputs("key script ended\n", stderr);
            pc::end_program(3);
        case KeyScriptReader::Result::bad:
            std::fprintf(stderr, "%s\n", error.c_str());
            pc::end_program(2);
        }
    }

    void screenshot() {
        if (shots_dir_.empty()) return;
        char name[32];
        std::snprintf(name, sizeof name, "/%04d.png", ++shots_);
        if (!write_png(screen(), shots_dir_ + name) && !shot_failed_) {
            shot_failed_ = true;
            std::fprintf(stderr, "tallybrook: cannot write screenshot %s%s\n", shots_dir_.c_str(), name);
        }
    }

    std::unique_ptr<KeyScriptReader> reader_;  // only while keys may still arrive from a pipe
    int keys_fd_ = -1;
    std::string shots_dir_;
    long start_time_of_day_ = 0;

    std::deque<ScriptItem> queue_;
    uint64_t now_ = 0;
    uint64_t gate_ = 0;          // the head key is available from this time on
    uint64_t last_poll_ms_ = UINT64_MAX;
    int idle_polls_ = 0;
    int shots_ = 0;
    bool shot_failed_ = false;
    bool finished_ = false;
};

// A bad token in a script read at start: nothing has run yet.
[[noreturn]] void bad_script(const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    std::exit(2);
}

} // namespace

std::unique_ptr<Backend> make_headless_backend(const pc::Settings& settings, std::string* error) {
    auto fail = [&](const std::string& message) -> std::unique_ptr<Backend> {
        if (error) *error = message;
        return nullptr;
    };

    // The keys: text and regular files are read and checked in full now; a
    // pipe, FIFO or terminal is read token by token as the program asks.
    std::vector<ScriptItem> items;
    std::unique_ptr<KeyScriptReader> reader;
    std::string message;
    int keys_fd = -1;
    if (settings.keys_path.empty()) {
        if (!parse_key_script(settings.keys_text, items, &message)) bad_script(message);
    } else {
        // Opening a FIFO does not wait for its writer: the program starts, and
        // its first key read waits for the keys as it would on a pipe.
        keys_fd = settings.keys_path == "-"
                      ? 0
                      : ::open(settings.keys_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (keys_fd < 0)
            return fail("cannot open key script " + settings.keys_path + ": " + std::strerror(errno));
        struct stat st {};
        if (keys_fd > 0 && ::fstat(keys_fd, &st) == 0 && !S_ISFIFO(st.st_mode))
            ::fcntl(keys_fd, F_SETFL, ::fcntl(keys_fd, F_GETFL) & ~O_NONBLOCK);
        if (::fstat(keys_fd, &st) == 0 && S_ISDIR(st.st_mode)) {
            if (keys_fd > 0) ::close(keys_fd);
            return fail("cannot read key script " + settings.keys_path + ": " + std::strerror(EISDIR));
        }
        if (S_ISREG(st.st_mode)) {
            KeyScriptReader whole(keys_fd);
            for (;;) {
                auto r = whole.next(items, &message);
                if (r == KeyScriptReader::Result::end) break;
                if (r == KeyScriptReader::Result::bad) bad_script(message);
            }
            if (keys_fd > 0) ::close(keys_fd);
            keys_fd = -1;
        } else {
            reader = std::make_unique<KeyScriptReader>(keys_fd);
        }
    }

    if (!open_trace(settings, &message)) {
        if (keys_fd > 0) ::close(keys_fd);
        return fail(message);
    }
    if (!settings.screenshots_dir.empty()) {
        // Error codes throughout: a name the system refuses (too long, say)
        // is a message, not an exception.
        std::error_code ec;
        std::filesystem::create_directories(settings.screenshots_dir, ec);
        if (!std::filesystem::is_directory(settings.screenshots_dir, ec)) {
            close_trace();
            if (keys_fd > 0) ::close(keys_fd);
            return fail("cannot make screenshot directory " + settings.screenshots_dir);
        }
    }
    return std::make_unique<HeadlessBackend>(settings, std::move(reader), std::move(items), keys_fd);
}

} // namespace pc::detail
