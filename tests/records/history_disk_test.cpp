// SPDX-License-Identifier: GPL-3.0-or-later
// The progress history on the disk, through the real program: a finished
// set's line is synced to the disk as the records are, and only a set that
// the records hold gets a line (a full disk or records marked read-only
// leave the history as it was).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/scenario.h"
#include "support/subprocess.h"
#include "support/test_paths.h"

namespace history_disk_test {
namespace {

namespace fs = std::filesystem;

// Ann signs in and plays a set of More or Less at level 1 with no right
// answer (Enter alone reads as 0, never the larger number; two misses show
// the answer, the space bar goes on), then leaves. The set is recorded all
// the same.
const char missed_set[] =
    "Space \"y\" \"3\" \"1\" Space Enter Enter Space Enter Enter Space Enter Enter Space Enter Enter Space "
    "Esc Esc \"y\"";

const std::string earlier = "2026-03-02T16:05:09+01:00\t1\tAnn Lee\tCounting\t1\t2\t3\t4\n";

// The lines of a history that tell of sets.
std::vector<std::string> set_lines(const std::string& history) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < history.size()) {
        std::size_t end = history.find('\n', start);
        if (end == std::string::npos) end = history.size();
        const std::string line = history.substr(start, end - start);
        if (!line.empty() && line[0] != '#') lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

scenario::Setup ann_plays_a_set(std::vector<std::pair<std::string, std::string>> env) {
    scenario::Setup setup;
    setup.records = scenario::records_file(scenario::students({{"Ann", "Lee"}}));
    setup.keys = missed_set;
    setup.history_kind = scenario::Setup::History::file;
    setup.history = earlier;
    env.insert(env.end(), {{"LD_PRELOAD", TALLYBROOK_DISK_SHIM},
                           {"ASAN_OPTIONS", "verify_asan_link_order=0:detect_leaks=0"}});
    setup.env = env;
    return setup;
}

TEST(HistoryOnDisk, TheSetsLineIsSyncedToTheDisk) {
    const fs::path synced = test_support::fresh_dir("history_disk_synced") / "synced.txt";
    const scenario::Result r = scenario::run(ann_plays_a_set({{"TALLYBROOK_SYNCED", synced.string()}}));
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(set_lines(r.history).size(), 2u) << r.history;
    const std::string files = test_support::read_text(synced);
    EXPECT_NE(files.find("/TLYBRECS.DAT.history\n"), std::string::npos) << files;
}

TEST(HistoryOnDisk, OnlyASetTheRecordsHoldGetsALine) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> env;
        bool records_read_only;
        bool saved;
    };
    const Case cases[] = {
        {"room on the disk", {}, false, true},
        // The records' new copy finds no room; the history's last block has.
        {"a full disk", {{"TALLYBROOK_FULL", ".TLYBRECS.DAT.tmp-"}}, false, false},
        {"records marked read-only", {}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scenario::Setup setup = ann_plays_a_set(c.env);
        setup.records_read_only = c.records_read_only;
        const scenario::Result r = scenario::run(setup);
        const std::vector<std::string> sets = set_lines(r.history);
        if (c.saved) {
            EXPECT_EQ(r.status, 0) << r.err;
            ASSERT_EQ(sets.size(), 2u) << r.history;
            EXPECT_NE(sets[1].find("\tAnn Lee\tMore or Less\t1\t1\t0\t4"), std::string::npos) << sets[1];
            EXPECT_NE(r.records, setup.records);
        } else {
            EXPECT_EQ(r.status, 1) << r.err;
            EXPECT_NE(r.err.find("Cannot update the records file"), std::string::npos) << r.err;
            EXPECT_EQ(r.records, setup.records);
            EXPECT_EQ(r.history, earlier);
        }
    }
}

} // namespace
} // namespace history_disk_test
