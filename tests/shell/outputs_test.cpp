// SPDX-License-Identifier: GPL-3.0-or-later
// The run's outputs never land on records: a trace, the screenshots, the
// desktop window's log or the report whose path is the records file in use
// (by any of its names) or a file that holds records is refused with a
// message and status 2, and the records are left as they were.
#include "support/scenario.h"
#include "support/subprocess.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

void write_bytes(const fs::path& file, const std::vector<uint8_t>& bytes) {
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TEST(Outputs, NeverWrittenOverRecords) {
    const std::vector<uint8_t> ann = scenario::records_file(scenario::students({{"Ann", "Lee"}}));
    const std::vector<uint8_t> bo = scenario::records_file(scenario::students({{"Bo", "Ek"}}));
    struct Case {
        const char* what;
        std::vector<std::string> args;   // after the program
        int status;
        const char* desktop_log = nullptr;   // TALLYBROOK_DESKTOP_LOG
    };
    // A window's run, refused before any window could open.
    const std::vector<std::string> window = {"--mute"};
    const Case cases[] = {
        {"trace on the records", {"--headless", "--keys", "keys.txt", "--trace", "TLYBRECS.DAT"}, 2},
        {"trace through a link", {"--headless", "--keys", "keys.txt", "--trace", "link.txt"}, 2},
        {"trace on another name", {"--headless", "--keys", "keys.txt", "--trace", "other_name.txt"}, 2},
        {"trace through another folder", {"--headless", "--keys", "keys.txt", "--trace", "../run/TLYBRECS.DAT"}, 2},
        {"trace on another records file", {"--headless", "--keys", "keys.txt", "--trace", "group2.dat"}, 2},
        {"screenshots over the records", {"--headless", "--keys", "keys.txt", "--screenshots", "shots"}, 2},
        {"report over the records", {"--report", "-o", "other_name.txt", "--format", "text"}, 2},
        {"report over another records file", {"--report", "TLYBRECS.DAT", "-o", "group2.dat", "--format", "csv"}, 2},
        {"desktop log on the records", window, 2, "TLYBRECS.DAT"},
        {"desktop log through a link", window, 2, "link.txt"},
        {"desktop log on another name", window, 2, "other_name.txt"},
        {"desktop log on another records file", window, 2, "group2.dat"},
        // A headless run opens no desktop log.
        {"desktop log named in a headless run", {"--headless", "--keys", "keys.txt"}, 0, "TLYBRECS.DAT"},
        // An ordinary file is written as before.
        {"trace over a text file", {"--headless", "--keys", "keys.txt", "--trace", "old_trace.txt"}, 0},
        {"report over a text file", {"--report", "-o", "old_trace.txt", "--format", "text"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path top = test_support::fresh_dir("outputs_on_records");
        const fs::path dir = top / "run";
        fs::create_directories(dir / "shots");
        write_bytes(dir / "TLYBRECS.DAT", ann);
        write_bytes(dir / "group2.dat", bo);
        fs::create_symlink("TLYBRECS.DAT", dir / "link.txt");
        fs::create_hard_link(dir / "TLYBRECS.DAT", dir / "other_name.txt");
        fs::create_hard_link(dir / "TLYBRECS.DAT", dir / "shots" / "0001.png");
        std::ofstream(dir / "old_trace.txt") << "0 wait-key\n";
        std::ofstream(dir / "keys.txt") << "Space \"y\" Esc \"y\"";
        std::vector<std::string> args = {TALLYBROOK_BIN};
        args.insert(args.end(), c.args.begin(), c.args.end());
        std::vector<std::pair<std::string, std::string>> env;
        if (c.desktop_log) env = {{"TALLYBROOK_DESKTOP_LOG", c.desktop_log}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}};
        const test_support::ProcessResult r = test_support::run(args, dir, env);
        EXPECT_EQ(r.status, c.status) << r.err;
        if (c.status == 2) {
            EXPECT_NE(r.err.find("records"), std::string::npos) << r.err;
        }
        const std::string records = test_support::read_text(dir / "TLYBRECS.DAT");
        EXPECT_EQ(records, std::string(ann.begin(), ann.end()));
        EXPECT_EQ(test_support::read_text(dir / "group2.dat"), std::string(bo.begin(), bo.end()));
    }
}

// The report reads no more of a file than a records file can hold: a huge
// file is reported damaged at once, without reading it.
TEST(Outputs, ReportReadsAtMostARecordsFile) {
    const fs::path dir = test_support::fresh_dir("report_huge_file");
    {
        std::ofstream(dir / "huge.DAT");
    }
    fs::resize_file(dir / "huge.DAT", 8ull << 30);   // sparse: no disk space taken
    const test_support::ProcessResult r = test_support::run({TALLYBROOK_BIN, "--report", "huge.DAT"}, dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("more than a records file can be"), std::string::npos) << r.err;
}

} // namespace
