// SPDX-License-Identifier: GPL-3.0-or-later
// How a run ends when it is not through the exit question: stopped by a
// signal while the program waits for keys, or refused at start because
// another program holds the records.
#include "records/records_file.h"
#include "records/student_table.h"
#include "support/scenario.h"
#include "support/subprocess.h"
#include "support/test_paths.h"
#include "support/trace.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

void write_records(const fs::path& file, const StudentTable& table) {
    const std::vector<uint8_t> bytes = scenario::records_file(table);
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

StudentTable table_in(const fs::path& file) {
    const std::string text = test_support::read_text(file);
    StudentTable table{};
    decode_table(std::vector<uint8_t>(text.begin(), text.end()), table);
    return table;
}

// The program, running headless in `dir` with its keys coming through a
// pipe, so that it waits for each key as it would for a child.
struct LiveRun {
    pid_t pid = -1;
    int keys = -1;
    fs::path dir;

    explicit LiveRun(const fs::path& where, const std::vector<std::string>& options = {},
                     const std::vector<std::pair<std::string, std::string>>& env = {})
        : dir(where) {
        int fds[2];
        if (pipe(fds) != 0) return;
        // Only the program gets the reading end; no other child keeps the
        // writing end open.
        fcntl(fds[1], F_SETFD, FD_CLOEXEC);
        std::vector<std::string> args = {TALLYBROOK_BIN, "--headless", "--keys", "/dev/fd/" + std::to_string(fds[0]),
                                          "--trace", "trace.txt"};
        args.insert(args.end(), options.begin(), options.end());
        pid = test_support::spawn(args, dir, env, dir / "out.txt", dir / "err.txt");
        close(fds[0]);
        keys = fds[1];
    }
    ~LiveRun() {
        if (keys >= 0) close(keys);
        // A program still running after a failed check is not left behind.
        if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }

    // Types the keys and waits until the program has read `count` key bytes
    // and waits for the next.
    bool type(const std::string& script, int count) {
        const std::string line = script + "\n";
        if (write(keys, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return false;
        return test_support::wait_until(
            [&] { return trace::waits_after_keys(test_support::read_text(dir / "trace.txt"), count); },
            std::chrono::milliseconds(10));
    }
};

// SIGTERM, SIGHUP and SIGINT end the run as closing the window does: the
// records are saved and the status is 0. A name that is still being typed, or
// typed but not yet confirmed, is not stored.
TEST(Stopped, SignalsSaveTheRecordsWithoutUnconfirmedNames) {
    struct Case {
        const char* what;
        int signal;
        std::string keys;
        int key_bytes;
        const char* first;   // record 0's first name in the file afterwards
        const char* last;
    };
    const Case cases[] = {
        {"hang-up at the main menu", SIGHUP, "Space \"Ann\" Enter \"Lee\" Enter \"y\"", 10, "Ann", "Lee"},
        {"terminate at the main menu", SIGTERM, "Space \"Ann\" Enter \"Lee\" Enter \"y\"", 10, "Ann", "Lee"},
        {"interrupt at the main menu", SIGINT, "Space \"Ann\" Enter \"Lee\" Enter \"y\"", 10, "Ann", "Lee"},
        {"terminate while the last name is typed", SIGTERM, "Space \"Ann\" Enter \"Le\"", 7, "", ""},
        {"hang-up at \"Are you sure?\"", SIGHUP, "Space \"Ann\" Enter \"Lee\" Enter", 9, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path dir = test_support::fresh_dir("stopped_by_signal");
        write_records(dir / "TLYBRECS.DAT", scenario::students({{"", ""}, {"Bo", "Ma"}}));
        LiveRun run(dir);
        ASSERT_GT(run.pid, 0);
        ASSERT_TRUE(run.type(c.keys, c.key_bytes)) << test_support::read_text(dir / "err.txt");
        kill(run.pid, c.signal);
        EXPECT_EQ(test_support::wait_status(run.pid), 0) << test_support::read_text(dir / "err.txt");
        const StudentTable saved = table_in(dir / "TLYBRECS.DAT");
        EXPECT_STREQ(saved.records[0].first_name, c.first);
        EXPECT_STREQ(saved.records[0].last_name, c.last);
        EXPECT_STREQ(saved.records[1].first_name, "Bo");
        const std::string trace = test_support::read_text(dir / "trace.txt");
        EXPECT_NE(trace.find("exit 0\n"), std::string::npos) << trace.substr(trace.size() > 300 ? trace.size() - 300 : 0);
    }
}

// One program per records file: while one runs, a second one started on the
// same records says so and ends with status 1 before its title screen. A
// program that was killed holds nothing: the next one starts as usual.
TEST(Stopped, ASecondProgramOnTheSameRecordsIsRefused) {
    const fs::path dir = test_support::fresh_dir("records_in_use");
    const StudentTable table = scenario::students({{"Ann", "Lee"}});
    write_records(dir / "TLYBRECS.DAT", table);
    std::ofstream(dir / "keys.txt") << "Space \"y\" Esc \"y\"";
    const std::vector<std::string> second = {TALLYBROOK_BIN, "--headless", "--keys", "keys.txt",
                                             "--trace", "second.txt"};

    LiveRun first(dir);
    ASSERT_GT(first.pid, 0);
    ASSERT_TRUE(first.type("Space", 1));
    const test_support::ProcessResult refused = test_support::run(second, dir);
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("TLYBRECS.DAT is in use by another Tallybrook 1+2"), std::string::npos)
        << refused.err;
    const std::string trace = test_support::read_text(dir / "second.txt");
    EXPECT_NE(trace.find("\"The records file is in use by another Tallybrook 1+2.\""), std::string::npos) << trace;
    EXPECT_EQ(trace.find("wait-key"), std::string::npos) << "the second program went on";

    // The first saves on 'y' as usual; then it is killed during its next run.
    ASSERT_TRUE(first.type("\"y\" Esc", 3));
    kill(first.pid, SIGKILL);
    test_support::wait_status(first.pid);
    const test_support::ProcessResult after = test_support::run(second, dir);
    EXPECT_EQ(after.status, 0) << after.err;
}

// A file system where no lock can be taken (flock fails, as on some network
// folders) or where locks do nothing: the program says so plainly and does
// not start, as two programs could then overwrite each other's work; with
// --no-lock the adult takes that on and the program runs.
TEST(Locking, NoLockNoStartUnlessAsked) {
    struct Case {
        const char* what;
        const char* flock;             // how the preloaded flock behaves
        std::vector<std::string> options;
        int status;
        const char* says;              // on standard error
    };
    const Case cases[] = {
        {"locks fail", "fail", {}, 1, "cannot lock"},
        {"locks are ignored", "ignore", {}, 1, "ignores locks"},
        {"locks fail, --no-lock", "fail", {"--no-lock"}, 0, ""},
        {"locks are ignored, --no-lock", "ignore", {"--no-lock"}, 0, ""},
        {"locks work", "", {}, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path dir = test_support::fresh_dir("locking");
        write_records(dir / "TLYBRECS.DAT", scenario::students({{"Ann", "Lee"}}));
        const std::string before = test_support::read_text(dir / "TLYBRECS.DAT");
        std::ofstream(dir / "keys.txt") << "Space \"y\" Esc \"y\"";
        std::vector<std::string> args = {TALLYBROOK_BIN, "--headless", "--keys", "keys.txt", "--trace", "trace.txt"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const test_support::ProcessResult r = test_support::run(
            args, dir,
            {{"LD_PRELOAD", TALLYBROOK_FLOCK_SHIM}, {"TALLYBROOK_FLOCK", c.flock},
             {"ASAN_OPTIONS", "verify_asan_link_order=0:detect_leaks=0"}});
        EXPECT_EQ(r.status, c.status) << r.err;
        const std::string trace = test_support::read_text(dir / "trace.txt");
        if (c.status == 1) {
            EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
            EXPECT_NE(r.err.find("--no-lock"), std::string::npos) << r.err;
            EXPECT_NE(trace.find("\"The records file cannot be locked.\""), std::string::npos) << trace;
            EXPECT_EQ(trace.find("wait-key"), std::string::npos) << "the program went on";
            EXPECT_EQ(test_support::read_text(dir / "TLYBRECS.DAT"), before);
        } else {
            EXPECT_NE(trace.find("Hello again"), std::string::npos) << trace.substr(0, 2000);
        }
    }
}

// A program that runs without a lock does not write its records over a
// file that another program has put in their place meanwhile: the save
// fails as any failed save does, and the other file is kept.
TEST(Locking, ASaveNeverReplacesAFileThatTookTheRecordsPlace) {
    const fs::path dir = test_support::fresh_dir("locking_replaced");
    write_records(dir / "TLYBRECS.DAT", scenario::students({{"Ann", "Lee"}}));
    LiveRun run(dir, {"--no-lock"},
                {{"LD_PRELOAD", TALLYBROOK_FLOCK_SHIM}, {"TALLYBROOK_FLOCK", "ignore"},
                 {"ASAN_OPTIONS", "verify_asan_link_order=0:detect_leaks=0"}});
    ASSERT_GT(run.pid, 0);
    ASSERT_TRUE(run.type("Space \"y\"", 2)) << test_support::read_text(dir / "err.txt");
    // Another program saves its own records in their place.
    write_records(dir / "other.tmp", scenario::students({{"Bo", "Ek"}}));
    fs::rename(dir / "other.tmp", dir / "TLYBRECS.DAT");
    const std::string theirs = test_support::read_text(dir / "TLYBRECS.DAT");
    const std::string leave = "Esc \"y\"\n";
    ASSERT_EQ(write(run.keys, leave.data(), leave.size()), static_cast<ssize_t>(leave.size()));
    EXPECT_EQ(test_support::wait_status(run.pid), 1);
    EXPECT_NE(test_support::read_text(dir / "err.txt").find("Cannot update the records file"), std::string::npos);
    EXPECT_EQ(test_support::read_text(dir / "TLYBRECS.DAT"), theirs);
}

// Closed while the first child signs in, with records that cannot be
// written: the message is held on the screen as at the other ways out,
// long enough to be read, and the status says the save failed.
TEST(Stopped, AFailedSaveAtTheFirstSignInIsShown) {
    const struct {
        const char* what;
        std::string keys;
        int key_bytes;
    } cases[] = {
        {"at \"Is this Ann Lee?\"", "Space", 1},
        {"while a new name is typed", "Space \"n\" \"Bo\"", 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path dir = test_support::fresh_dir("stopped_failed_save");
        write_records(dir / "TLYBRECS.DAT", scenario::students({{"Ann", "Lee"}}));
        fs::permissions(dir / "TLYBRECS.DAT", fs::perms::owner_read | fs::perms::group_read);
        LiveRun run(dir);
        ASSERT_GT(run.pid, 0);
        ASSERT_TRUE(run.type(c.keys, c.key_bytes)) << test_support::read_text(dir / "err.txt");
        kill(run.pid, SIGTERM);
        EXPECT_EQ(test_support::wait_status(run.pid), 1);
        const std::string trace = test_support::read_text(dir / "trace.txt");
        const size_t shown = trace.find(" print \"Cannot update the records file.\"\n");
        ASSERT_NE(shown, std::string::npos) << trace.substr(trace.size() > 400 ? trace.size() - 400 : 0);
        EXPECT_LT(trace.rfind(" mode text\n"), shown) << "the message is not on the text screen";
        const long long shown_at = std::atoll(trace.c_str() + trace.rfind('\n', shown) + 1);
        const size_t exit = trace.find(" exit 1\n", shown);
        ASSERT_NE(exit, std::string::npos);
        const long long exit_at = std::atoll(trace.c_str() + trace.rfind('\n', exit) + 1);
        EXPECT_GE(exit_at - shown_at, 4900) << "the message was not held";   // 5 s in clock ticks
    }
}

} // namespace
