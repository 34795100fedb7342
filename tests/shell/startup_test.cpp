// SPDX-License-Identifier: GPL-3.0-or-later
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/backend.h"
#include "platform/graphics.h"
#include "shell/session_state.h"
#include "shell/startup.h"
#include "support/records_fixture.h"
#include "support/screen_fixture.h"
#include "support/test_paths.h"
#include "support/trace.h"

namespace {

using records_fixture::read_text;
using records_fixture::ScratchDir;
using records_fixture::ticks_at;
using screen::headless_settings;
using trace::Event;

// Inside a death-test child: standard output into a file.
void send_stdout_to(const std::string& path) {
    // Flush before the switch so output still buffered from earlier goes to the old standard
    // output and never lands in the file, which the test compares byte for byte.
    std::fflush(stdout);
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Status 8 is not the 1 the callers expect, so a failed redirect fails the death test instead
    // of passing quietly; once dup2 has made descriptor 1 the file, the extra descriptor can be
    // closed.
    if (fd < 0 || dup2(fd, 1) < 0) _exit(8);
    close(fd);
}

// Each case starts a headless screen on one adapter, runs init_graphics and reads what it wrote
// into the global session; pc::stop closes that start so the next case can begin anew.
TEST(GraphicsSetup, EachAdapterGetsItsSettings) {
    struct Case {
        const char* name;
        int adapter;
        int16_t max_x, max_y, fg_color, color_mode, char_mul_x, char_mul_y;
    };
    const Case cases[] = {
        {"VGA", gfx::VGA, 639, 479, 63, 1, 9, 13},
        {"EGA", gfx::EGA, 639, 349, 63, 1, 9, 10},
        {"EGA monochrome", gfx::EGAMONO, 639, 349, 63, 0, 9, 10},
        {"IBM 8514", gfx::IBM8514, 639, 767, 63, 1, 9, 13},
        {"Hercules", gfx::HERCMONO, 719, 347, 1, 0, 10, 10},
        {"CGA", gfx::CGA, 639, 199, 15, 2, 9, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(screen::start_headless(headless_settings(c.adapter)));
        // The session is global and shared by the cases, so it is reset to keep the previous
        // adapter's values from passing this case's checks.
        session = SessionState{};
        session.color_mode = 7;   // set-up must overwrite whatever was there
        init_graphics();
        EXPECT_EQ(session.graph_driver, c.adapter);
        EXPECT_EQ(session.max_x, c.max_x);
        EXPECT_EQ(session.max_y, c.max_y);
        // The stored bottom row must also agree with what the graphics layer itself reports.
        EXPECT_EQ(session.max_y, gfx::getmaxy());
        EXPECT_EQ(session.fg_color, c.fg_color);
        EXPECT_EQ(session.color_mode, c.color_mode);
        EXPECT_EQ(session.char_mul_x, c.char_mul_x);
        EXPECT_EQ(session.char_mul_y, c.char_mul_y);
        pc::stop();
    }
}

// Adapters the program has no settings for end it with two lines and status 1.
TEST(GraphicsSetup, UnsupportedAdaptersAreRefused) {
    const int refused[] = {gfx::MCGA, gfx::EGA64, gfx::ATT400, gfx::PC3270};
    // The first line carries the library's text for grOk, so the refusal is expected even though
    // no graphics error was raised.
    const std::string expected = std::string("Graphics system error: ") + gfx::grapherrormsg(gfx::grOk) +
                                 "\nor unsupported graphics adapter.\n";
    for (int adapter : refused) {
        SCOPED_TRACE(adapter);
        ScratchDir dir;
        const std::string out = dir.file("stdout.txt");
        // The child exits 7 if the start fails and 0 if init_graphics returns, so only an exit
        // with status 1 from inside init_graphics passes.
        EXPECT_EXIT(
            {
                send_stdout_to(out);
                std::string error;
                if (!pc::start(headless_settings(adapter), &error)) _exit(7);
                init_graphics();
                _exit(0);
            },
            testing::ExitedWithCode(1), "");
        // The parent reads the file after the child has ended; it must hold exactly the two lines
        // and nothing else.
        EXPECT_EQ(read_text(out), expected);
    }
}

// Without TLYBRECS.DAT the program says so on the graphics screen, beeps
// once, pauses five seconds and ends with status 1, before any title screen.
TEST(RecordsAtStart, MissingRecordsFileEndsTheProgram) {
    // The point repeats the program's integer arithmetic in its order: on VGA 639 / 2 / 3 is 106
    // and 479 / 10 * 4 is 47 * 4 = 188; on CGA the row is 19 * 4 = 76.
    struct Case { const char* name; int adapter; int x, y; };
    const Case cases[] = {
        {"VGA", gfx::VGA, 639 / 2 / 3, 479 / 10 * 4},
        {"Hercules", gfx::HERCMONO, 719 / 2 / 3, 347 / 10 * 4},
        {"CGA", gfx::CGA, 639 / 2 / 3, 199 / 10 * 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        const std::string trace_path = dir.file("trace.txt");
        // Exit codes 5 and 6 mark run_program returning at all, so only ending the process with
        // status 1 passes.
        EXPECT_EXIT(
            {
                pc::Settings settings = headless_settings(c.adapter);
                settings.trace_path = trace_path;
                settings.screenshots_dir = std::string(TALLYBROOK_OUTPUT_DIR) + "/missing-records-" + c.name;
                std::filesystem::create_directories(settings.screenshots_dir);
                std::string error;
                if (!pc::start(settings, &error)) _exit(7);
                _exit(run_program() == 0 ? 5 : 6);
            },
            testing::ExitedWithCode(1), "");

        const std::vector<Event> events = trace::parse(read_text(trace_path));
        const std::vector<Event> texts = trace::texts(events);
        const std::vector<Event> tones = trace::of_kind(events, "tone");
        // The silence sought is the first one traced after the first tone, so the beep's length
        // can be measured from it.
        const Event* silence = nullptr;
        for (const Event& e : events)
            if (e.kind == "silence" && !tones.empty() && e.line > tones[0].line && silence == nullptr) silence = &e;
        const Event* ending = trace::last_of(events, "exit");
        ASSERT_EQ(texts.size(), 1u) << "only the message is drawn";
        // rfind with position 0 matches only at the start, so the text must begin with "x y " at
        // the expected point.
        EXPECT_EQ(texts[0].rest.rfind(std::to_string(c.x) + " " + std::to_string(c.y) + " ", 0), 0u) << texts[0].rest;
        EXPECT_NE(texts[0].rest.find("\"Cannot open records file...\""), std::string::npos) << texts[0].rest;
        ASSERT_EQ(tones.size(), 1u);
        EXPECT_EQ(tones[0].rest, "280");
        ASSERT_NE(silence, nullptr);
        // The beep lasts 40 ms of trace time.
        EXPECT_EQ(silence->ms - tones[0].ms, 40);
        ASSERT_NE(ending, nullptr);
        EXPECT_EQ(ending->rest, "1");
        // In ticks, 5000 ms is 5000 * 182 / 10000 = 91.
        EXPECT_EQ(ticks_at(ending->ms) - ticks_at(silence->ms), 91);   // speed_factor x 50 ms
    }
}

}  // namespace
