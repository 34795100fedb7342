// SPDX-License-Identifier: GPL-3.0-or-later
// The program killed (SIGKILL) at random moments around a save: afterwards
// TLYBRECS.DAT is, byte for byte, either the old file or the new one, and
// the next start leaves no temporary file beside it.
//
// TALLYBROOK_KILL_TRIALS sets the number of trials; TALLYBROOK_KILL_SEED the
// seed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "records/records_file.h"
#include "support/scenario.h"
#include "support/subprocess.h"
#include "support/test_paths.h"
#include "support/trace.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

std::vector<uint8_t> bytes_of(const fs::path& file) {
    const std::string text = test_support::read_text(file);
    return {text.begin(), text.end()};
}

void write_file(const fs::path& file, const std::vector<uint8_t>& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

int temporaries(const fs::path& dir) {
    int found = 0;
    for (const fs::directory_entry& e : fs::directory_iterator(dir))
        if (pc::is_temporary_name(e.path().filename().string(), "TLYBRECS.DAT")) ++found;
    return found;
}

// Waits until the trace shows the program waiting for a key after `count`
// key bytes.
bool waits_after(const fs::path& trace_file, int count) {
    return test_support::wait_until(
        [&] { return trace::waits_after_keys(test_support::read_text(trace_file), count); },
        std::chrono::milliseconds(2));
}

TEST(KillDuringSave, RecordsAreOldOrNewAndNoTemporaryStays) {
    const long trials = scenario::setting("TALLYBROOK_KILL_TRIALS", 60);
    std::mt19937 draw(static_cast<unsigned>(scenario::setting("TALLYBROOK_KILL_SEED", 12)));
    const fs::path dir = test_support::fresh_dir("kill_during_save");

    // The old file: Ann Lee in record 0. The new one adds Bo Ma in record 1.
    const std::vector<uint8_t> old_file = scenario::records_file(scenario::students({{"Ann", "Lee"}}));
    const std::vector<uint8_t> new_file =
        scenario::records_file(scenario::students({{"Ann", "Lee"}, {"Bo", "Ma"}}));
    // Num Lock notice, 'n' to Ann, the new name, 'y', Esc at the main menu:
    // the program then waits at the exit question.
    const std::string to_question = "Space \"n\" \"Bo\" Enter \"Ma\" Enter \"y\" Esc\n";
    const int to_question_keys = 10;

    long window_us = 0;   // how long after the answer the save is surely over
    int old_seen = 0, new_seen = 0, left_behind = 0;
    for (long trial = -3; trial < trials; ++trial) {
        write_file(dir / "TLYBRECS.DAT", old_file);
        fs::remove(dir / "trace.txt");
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        fcntl(fds[1], F_SETFD, FD_CLOEXEC);   // only the program reads the keys
        const pid_t pid = test_support::spawn({TALLYBROOK_BIN, "--headless", "--keys",
                                               "/dev/fd/" + std::to_string(fds[0]), "--trace", "trace.txt"},
                                              dir, {}, dir / "out.txt", dir / "err.txt");
        close(fds[0]);
        ASSERT_GT(pid, 0);
        ASSERT_EQ(write(fds[1], to_question.data(), to_question.size()), static_cast<ssize_t>(to_question.size()));
        ASSERT_TRUE(waits_after(dir / "trace.txt", to_question_keys)) << test_support::read_text(dir / "err.txt");

        // 'y' leaves and saves; 'n' saves and goes on to the next sign-in.
        // The measuring runs answer 'y', so that they end by themselves.
        const char* answer = trial < 0 || trial % 2 == 0 ? "\"y\"\n" : "\"n\"\n";
        const auto sent = Clock::now();
        ASSERT_EQ(write(fds[1], answer, 4), 4);
        if (trial < 0) {
            // Measuring runs: how long a 'y' takes to the end of the program.
            const int status = test_support::wait_status(pid);
            const long took = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - sent).count();
            window_us = std::max(window_us, took + took / 4);
            close(fds[1]);
            ASSERT_TRUE(status == 0 || status == 128 + SIGPIPE) << status;
            ASSERT_EQ(bytes_of(dir / "TLYBRECS.DAT"), new_file);
            continue;
        }
        const long delay = static_cast<long>(draw() % static_cast<unsigned>(window_us + 1));
        while (std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - sent).count() < delay) {
        }
        kill(pid, SIGKILL);
        test_support::wait_status(pid);
        close(fds[1]);

        const std::vector<uint8_t> after = bytes_of(dir / "TLYBRECS.DAT");
        ASSERT_TRUE(after == old_file || after == new_file) << "trial " << trial << ": " << after.size() << " bytes";
        ++(after == old_file ? old_seen : new_seen);
        left_behind += temporaries(dir);

        // The next start removes what the killed save left and finds the
        // records as they are.
        std::ofstream(dir / "next.txt", std::ios::trunc) << "Space";
        const test_support::ProcessResult next =
            test_support::run({TALLYBROOK_BIN, "--headless", "--keys", "next.txt"}, dir);
        EXPECT_EQ(next.status, 3) << next.err;
        EXPECT_EQ(temporaries(dir), 0) << "trial " << trial;
        EXPECT_EQ(bytes_of(dir / "TLYBRECS.DAT"), after);
    }
    std::printf("kill during save: %ld trials within %ld us of the answer: %d old, %d new, %d temporary files left "
                "and removed at the next start\n",
                trials, window_us, old_seen, new_seen, left_behind);
}

} // namespace
