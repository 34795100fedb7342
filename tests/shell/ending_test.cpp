// How a run ends when it is not through the exit question: stopped by a
// signal while the program waits for keys, or refused at start because
// another program holds the records.
#include "records/records_file.h"
#include "records/student_table.h"
#include "support/scenario.h"
#include "support/subprocess.h"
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

    explicit LiveRun(const fs::path& where) : dir(where) {
        int fds[2];
        if (pipe(fds) != 0) return;
        // Only the program gets the reading end; no other child keeps the
        // writing end open.
        fcntl(fds[1], F_SETFD, FD_CLOEXEC);
        pid = test_support::spawn({TALLYBROOK_BIN, "--headless", "--keys", "/dev/fd/" + std::to_string(fds[0]),
                                   "--trace", "trace.txt"},
                                  dir, {}, dir / "out.txt", dir / "err.txt");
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
        for (int i = 0; i < 2000; ++i) {
            const std::string trace = test_support::read_text(dir / "trace.txt");
            if (trace::waits_after_keys(trace, count)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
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

} // namespace
