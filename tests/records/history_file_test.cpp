// SPDX-License-Identifier: GPL-3.0-or-later
// The progress history as a file: which file a set's line goes into (the
// records' own rule: a link to a regular file is followed, nothing is made
// through a link whose file is missing, nothing but a regular file is
// written), and what the report reads of it: never waiting on a FIFO, and
// the latest sets of a history far longer than it reads.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "records/history.h"
#include "report/report.h"
#include "support/scenario.h"
#include "support/subprocess.h"
#include "support/test_paths.h"

namespace history_file_test {
namespace {

namespace fs = std::filesystem;

constexpr std::time_t MONDAY = 1773070200;   // 2026-03-09 15:30 UTC

HistoryLine ann_set(std::time_t when, const char* activity, int before, int after) {
    HistoryLine line;
    line.when = when;
    line.record = 1;
    line.name = "Ann Lee";
    line.activity = activity;
    line.level_before = before;
    line.level_after = after;
    line.right = 4;
    line.problems = 4;
    return line;
}

fs::path put_ann(const fs::path& dir) {
    const std::vector<uint8_t> bytes = scenario::records_file(scenario::students({{"Ann", "Lee"}}));
    const fs::path path = dir / "TLYBRECS.DAT";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

// What lies where the history is named, made in a fresh folder beside the
// records: files (with an earlier line), folders, FIFOs and links, by path
// relative to the folder.
struct Place {
    const char* what;
    std::vector<std::string> files, folders, fifos;
    std::vector<std::pair<std::string, std::string>> links;   // name, target
    const char* holder;                 // the file the line goes into; nullptr: none
    std::vector<std::string> absent;    // names that must still be missing afterwards
};

const std::string earlier = history_line_text(ann_set(MONDAY, "Counting", 1, 2));
const char* const HISTORY = "TLYBRECS.DAT.history";

TEST(HistoryFile, ALineGoesOnlyIntoARegularFileThroughItsLinks) {
    const Place places[] = {
        {"no history yet: made", {}, {}, {}, {}, HISTORY, {}},
        {"a file", {HISTORY}, {}, {}, {}, HISTORY, {}},
        {"a link to a file", {"kept/history.txt"}, {}, {}, {{HISTORY, "kept/history.txt"}}, "kept/history.txt", {}},
        {"a link to a link to a file", {"kept/history.txt"}, {}, {},
         {{HISTORY, "second.link"}, {"second.link", "kept/history.txt"}}, "kept/history.txt", {}},
        {"a link to a missing file", {}, {"kept"}, {}, {{HISTORY, "kept/history.txt"}}, nullptr, {"kept/history.txt"}},
        {"a link into a missing folder", {}, {}, {}, {{HISTORY, "gone/history.txt"}}, nullptr, {"gone"}},
        {"a link to a link to a missing file", {}, {}, {}, {{HISTORY, "second.link"}, {"second.link", "made.txt"}},
         nullptr, {"made.txt"}},
        {"a folder", {}, {HISTORY}, {}, {}, nullptr, {}},
        {"a FIFO that another program reads", {}, {}, {HISTORY}, {}, nullptr, {}},
        {"a link to a FIFO that another program reads", {}, {}, {"pipe"}, {{HISTORY, "pipe"}}, nullptr, {}},
    };
    for (const Place& p : places) {
        SCOPED_TRACE(p.what);
        const fs::path dir = test_support::fresh_dir("history_file_places");
        const fs::path records = put_ann(dir);
        for (const std::string& folder : p.folders) fs::create_directories(dir / folder);
        for (const std::string& file : p.files) {
            fs::create_directories((dir / file).parent_path());
            std::ofstream(dir / file) << earlier;
        }
        // Each FIFO has a reader, as a program would: a line written into it
        // would wait there to be read.
        std::vector<int> readers;
        for (const std::string& fifo : p.fifos) {
            ASSERT_EQ(::mkfifo((dir / fifo).c_str(), 0644), 0);
            readers.push_back(::open((dir / fifo).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
            ASSERT_GE(readers.back(), 0);
        }
        for (const auto& [name, target] : p.links) fs::create_symlink(target, dir / name);

        const bool written = append_history(records.string(), ann_set(MONDAY + 60, "Add", 1, 2));
        EXPECT_EQ(written, p.holder != nullptr);
        if (p.holder) {
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / p.holder)));
            const std::string text = test_support::read_text(dir / p.holder);
            const std::string line = history_line_text(ann_set(MONDAY + 60, "Add", 1, 2));
            ASSERT_GE(text.size(), line.size()) << text;
            EXPECT_EQ(text.substr(text.size() - line.size()), line) << text;
        }
        // The links stay links, and nothing is made through them.
        for (const auto& link : p.links) EXPECT_TRUE(fs::is_symlink(dir / link.first)) << link.first;
        for (const std::string& name : p.absent) EXPECT_FALSE(fs::exists(fs::symlink_status(dir / name))) << name;
        for (const std::string& folder : p.folders) EXPECT_TRUE(fs::is_empty(dir / folder)) << folder;
        for (int reader : readers) {
            char byte = 0;
            EXPECT_LE(::read(reader, &byte, 1), 0) << "a line was written into the FIFO";
            ::close(reader);
        }
    }
}

// `tallybrook --report` in `dir`, given up on (and its process killed) when
// it has not ended within `limit`: -1 then.
int report_status_within(const fs::path& dir, std::chrono::seconds limit, std::string* out) {
    const pid_t pid = test_support::spawn({TALLYBROOK_BIN, "--report"}, dir, {{"TZ", "UTC"}}, dir / "out.txt",
                                          dir / "err.txt");
    int raw = 0;
    const bool ended =
        test_support::wait_until([&] { return ::waitpid(pid, &raw, WNOHANG) == pid; }, std::chrono::milliseconds(10), limit);
    if (!ended) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &raw, 0);
        return -1;
    }
    *out = test_support::read_text(dir / "out.txt");
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
}

// A FIFO where the history belongs has no writer: the report does not wait
// for one, and reports the records without a history.
TEST(HistoryFile, TheReportNeverWaitsOnAFifo) {
    for (const bool through_a_link : {false, true}) {
        SCOPED_TRACE(through_a_link ? "a link to a FIFO" : "a FIFO");
        const fs::path dir = test_support::fresh_dir("history_file_fifo");
        put_ann(dir);
        const fs::path fifo = dir / (through_a_link ? "pipe" : HISTORY);
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
        if (through_a_link) fs::create_symlink("pipe", dir / HISTORY);
        std::string out;
        const int status = report_status_within(dir, std::chrono::seconds(20), &out);
        ASSERT_NE(status, -1) << "the report did not end within 20 s";
        EXPECT_EQ(status, 0);
        EXPECT_NE(out.find("Ann Lee"), std::string::npos) << out;
    }
}

// Years of sets, or a damaged file, make a history longer than the report
// reads: the latest sets are at its end, and the report finds them there.
// The file is sparse: its gigabytes take no room on the disk. A history
// shorter than that is read whole.
TEST(HistoryFile, TheReportFindsTheLatestSetsAtTheEndOfAHugeHistory) {
    const fs::path dir = test_support::fresh_dir("history_file_huge");
    const fs::path records = put_ann(dir);
    {
        std::ofstream history(dir / HISTORY, std::ios::binary);
        history << history_line_text(ann_set(MONDAY, "Add", 1, 2));
    }
    constexpr uintmax_t huge = uintmax_t{3} << 30;   // past what 32 bits count
    fs::resize_file(dir / HISTORY, huge);
    {
        std::ofstream history(dir / HISTORY, std::ios::binary | std::ios::app);
        history << "\n" << history_line_text(ann_set(MONDAY + 86400, "Add", 2, 3))
                << history_line_text(ann_set(MONDAY + 2 * 86400, "Tell Time", 1, 1));
    }
    const RecordsReport report = read_records_report(records.string());
    ASSERT_TRUE(report.readable) << report.problem;
    ASSERT_EQ(report.students.size(), 1u);
    EXPECT_TRUE(report.history);
    const ActivityProgress& add = report.students[0].activities[SLOT_ADD];
    EXPECT_EQ(add.last_played, MONDAY + 86400);
    EXPECT_EQ(add.levels, (std::vector<int>{2, 3}));   // the first set is too far back
    EXPECT_EQ(report.students[0].activities[SLOT_TELL_TIME].last_played, MONDAY + 2 * 86400);

    // A history of nearly the length the report reads is read whole: its
    // first set too.
    {
        std::ofstream history(dir / HISTORY, std::ios::binary | std::ios::trunc);
        history << history_line_text(ann_set(MONDAY, "Add", 1, 2));
        const std::string note = "#" + std::string(98, '-') + "\n";
        for (int i = 0; i < 80000; ++i) history << note;   // 8,000,000 bytes
        history << history_line_text(ann_set(MONDAY + 86400, "Add", 2, 3));
    }
    const RecordsReport whole = read_records_report(records.string());
    ASSERT_EQ(whole.students.size(), 1u);
    EXPECT_EQ(whole.students[0].activities[SLOT_ADD].levels, (std::vector<int>{1, 2, 3}));
}

// The part read begins with the first line that starts in it: a line cut
// by the limit is left out, a line that starts exactly there is read.
TEST(HistoryFile, ALongHistoryIsReadFromTheFirstWholeLineOfItsEnd) {
    const fs::path dir = test_support::fresh_dir("history_file_limit");
    const fs::path records = dir / "TLYBRECS.DAT";
    const std::string lines[] = {"first line\n", "second\n", "third line\n", "last"};
    std::string whole;
    for (const std::string& line : lines) whole += line;
    std::ofstream(dir / HISTORY, std::ios::binary) << whole;
    const size_t from_second = whole.size() - lines[0].size();
    const struct {
        size_t limit;
        std::string read;
    } cases[] = {
        {whole.size() + 5, whole},
        {whole.size(), whole},
        {whole.size() - 1, "second\nthird line\nlast"},       // one byte into the first line
        {from_second, "second\nthird line\nlast"},            // exactly at the second
        {from_second - 1, "third line\nlast"},
        {4, "last"},
        {3, ""},
    };
    for (const auto& c : cases) {
        std::string text = "left over";
        EXPECT_TRUE(read_history(records.string(), c.limit, text));
        EXPECT_EQ(text, c.read) << "limit " << c.limit;
    }
    std::string text;
    EXPECT_FALSE(read_history((dir / "other.dat").string(), 100, text));
}

} // namespace
} // namespace history_file_test
