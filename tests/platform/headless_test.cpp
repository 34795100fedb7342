// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/screen_fixture.h"
#include "platform/backend.h"
#include "platform/console.h"
#include "platform/speaker_clock.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

using screen::HeadlessTest;

std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::filesystem::path output_dir(const std::string& name) {
    std::filesystem::path dir = std::filesystem::path(TALLYBROOK_OUTPUT_DIR) / "platform" / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

class Headless : public HeadlessTest {};

TEST_F(Headless, KeysAreReadInOrderAndTraced) {
    start("\"a\" Up Alt-F9 byte:200");
    const int expected[] = {'a', 0, 72, 0, 112, 200};
    for (int e : expected) EXPECT_EQ(pc::getch(), e);
    EXPECT_EQ(pc::trace_text(),
              "0 wait-key\n0 key 97\n0 wait-key\n0 key 0\n0 wait-key\n0 key 72\n"
              "0 wait-key\n0 key 0\n0 wait-key\n0 key 112\n0 wait-key\n0 key 200\n");
}

// A wait holds the next key back until the virtual clock has gone on by its
// length, counted from the moment it was reached (the read of the key before
// it); key-waiting says no meanwhile, and a read jumps to the wait's end.
TEST_F(Headless, WaitHoldsTheNextKeyBack) {
    start("wait:1000 \"k\" wait:300 wait:200 \"m\" wait:100 \"n\"");
    EXPECT_FALSE(pc::kbhit());
    pc::delay(999);
    EXPECT_FALSE(pc::kbhit());
    pc::delay(1);
    EXPECT_TRUE(pc::kbhit());
    EXPECT_TRUE(pc::kbhit());   // key-waiting does not take the key
    pc::delay(250);
    EXPECT_EQ(pc::getch(), 'k');             // read at 1250: the next waits start here
    pc::delay(100);
    EXPECT_FALSE(pc::kbhit());
    EXPECT_EQ(pc::getch(), 'm');             // jumps to 1250 + 300 + 200
    EXPECT_EQ(pc::now_ms(), 1750u);
    pc::delay(5000);
    EXPECT_TRUE(pc::kbhit());                // its wait ran out during the pause
    EXPECT_EQ(pc::getch(), 'n');
    EXPECT_EQ(pc::trace_text(),
              "1250 wait-key\n1250 key 107\n1350 wait-key\n1750 key 109\n6750 wait-key\n6750 key 110\n");
}

// A program that polls key-waiting without pausing is not left hanging.
TEST_F(Headless, PollingWithoutPausesEndsTheWait) {
    start("wait:60000 Enter");
    int polls = 0;
    while (!pc::kbhit()) ASSERT_LT(++polls, 1000000);
    EXPECT_EQ(pc::now_ms(), 60000u);
    EXPECT_EQ(pc::getch(), 13);
}

TEST_F(Headless, TimeOfDayFollowsTheVirtualClock) {
    pc::Settings s = screen::headless_settings(gfx::VGA);
    s.start_time_of_day = 86390;
    screen::start_headless(s);
    EXPECT_EQ(pc::time_of_day(), 86390);
    pc::delay(9999);
    EXPECT_EQ(pc::time_of_day(), 86399);
    pc::delay(6001);
    EXPECT_EQ(pc::time_of_day(), 6);   // past midnight
}

TEST_F(Headless, StartAgainBeginsAFreshSession) {
    start("Enter");
    pc::delay(500);
    pc::sound(440);
    start("Esc");
    EXPECT_EQ(pc::now_ms(), 0u);
    EXPECT_EQ(pc::trace_text(), "");
    pc::sound(440);   // the new backend starts silent, so this is a change
    EXPECT_EQ(pc::getch(), 27);
    EXPECT_EQ(pc::trace_text(), "0 tone 440\n0 wait-key\n0 key 27\n");
}

using HeadlessDeath = Headless;

struct EndCase {
    const char* keys;
    bool use_kbhit;   // ask with key-waiting rather than a read
};

TEST_F(HeadlessDeath, ScriptUsedUpEndsWithStatus3) {
    const EndCase cases[] = {{"", false}, {"\"ab\"", false}, {"", true}, {"wait:500", true}};
    for (const EndCase& c : cases) {
        EXPECT_EXIT(
            {
                start(c.keys);
                for (;;) {
                    if (c.use_kbhit) {
                        if (!pc::kbhit()) pc::delay(100);
                        else pc::getch();
                    } else {
                        pc::getch();
                    }
                }
            },
            ::testing::ExitedWithCode(3), "key script ended")
            << c.keys;
    }
}

TEST_F(HeadlessDeath, BadTokenEndsWithStatus2) {
    EXPECT_EXIT(start("Enter\n\"ok\" Entr"), ::testing::ExitedWithCode(2),
                R"(key script line 2: bad token "Entr")");

    // A script file is checked in full before the program runs.
    const auto dir = output_dir("bad_script");
    std::ofstream(dir / "keys") << "Enter\n; fine\nwait:x\n";
    pc::Settings s = screen::headless_settings(gfx::VGA);
    s.keys_path = (dir / "keys").string();
    s.trace_path = (dir / "trace").string();
    EXPECT_EXIT(screen::start_headless(s), ::testing::ExitedWithCode(2),
                R"(key script line 3: bad token "wait:x")");
    EXPECT_FALSE(std::filesystem::exists(dir / "trace"));
}

// The trace file of a whole run: speaker changes, text lines, key reads and
// the exit, each stamped with the virtual time; a screenshot before each read
// and one at the exit.
TEST_F(HeadlessDeath, TraceFileAndScreenshotsOfARun) {
    const auto dir = output_dir("run");
    std::ofstream(dir / "keys") << "\"y\" ; answer\nwait:2000 Esc\n";
    pc::Settings s = screen::headless_settings(gfx::VGA);
    s.trace_to_memory = false;
    s.keys_path = (dir / "keys").string();
    s.trace_path = (dir / "trace").string();
    s.screenshots_dir = (dir / "shots").string();
    EXPECT_EXIT(
        {
            screen::start_headless(s);
            pc::print("Exit? \"y\"\n");
            pc::sound(880);
            pc::delay(80);
            pc::nosound();
            pc::getch();
            pc::sound(10);
            pc::print("Bye");
            pc::getch();
            pc::end_program(1);
        },
        ::testing::ExitedWithCode(1), "");
    EXPECT_EQ(read_text(dir / "trace"),
              "0 print \"Exit? \\\"y\\\"\"\n"
              "0 tone 880\n"
              "80 silence\n"
              "80 wait-key\n"
              "80 key 121\n"
              "80 print \"Bye\"\n"
              "80 wait-key\n"
              "2080 key 27\n"
              "2080 exit 1\n");
    EXPECT_TRUE(std::filesystem::exists(dir / "shots" / "0001.png"));
    EXPECT_TRUE(std::filesystem::exists(dir / "shots" / "0002.png"));
    EXPECT_TRUE(std::filesystem::exists(dir / "shots" / "0003.png"));
    EXPECT_FALSE(std::filesystem::exists(dir / "shots" / "0004.png"));
}

// A driving program sends each key only after it has seen "wait-key" in the
// trace file: the trace must be flushed before the read blocks, and the read
// must wait for the key rather than end the script.
TEST_F(Headless, PipeDrivesTheSessionInteractively) {
    const auto dir = output_dir("pipe");
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pc::Settings s = screen::headless_settings(gfx::VGA);
    s.keys_path = "/dev/fd/" + std::to_string(fds[0]);
    s.trace_path = (dir / "trace").string();
    screen::start_headless(s);
    close(fds[0]);

    std::thread driver([&] {
        const std::string seen[] = {"0 wait-key\n", "0 key 97\n0 wait-key\n"};
        const std::string send[] = {"\"a\"\n", "Ent"};
        for (int i = 0; i < 2; ++i) {
            while (read_text(dir / "trace").find(seen[i]) == std::string::npos)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ASSERT_EQ(write(fds[1], send[i].data(), send[i].size()), static_cast<ssize_t>(send[i].size()));
        }
        // The rest of a token split across two writes.
        ASSERT_EQ(write(fds[1], "er\n", 3), 3);
        close(fds[1]);
    });
    EXPECT_EQ(pc::getch(), 'a');
    EXPECT_EQ(pc::getch(), 13);
    driver.join();
}

} // namespace
