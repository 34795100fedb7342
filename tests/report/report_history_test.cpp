// SPDX-License-Identifier: GPL-3.0-or-later
// The report over time: the progress history beside a records file, the
// class page of several files, rounded shares and the printed pages' heading.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "records/history.h"
#include "report/report.h"
#include "report_fixture.h"

namespace report_test {
namespace {

namespace fs = std::filesystem;

size_t count_of(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

HistoryLine set_line(std::time_t when, int record, const std::string& name, const char* activity, int before,
                     int after, int right) {
    HistoryLine line;
    line.when = when;
    line.record = record;
    line.name = name;
    line.activity = activity;
    line.level_before = before;
    line.level_after = after;
    line.right = right;
    line.problems = 4;
    return line;
}

TEST(ReportHistory, LinesAreWrittenAndReadBack) {
    const HistoryLine line = set_line(WEEK_START, 2, "Zo\xC3\xAB M\xC3\xBCller", "Tell Time", 3, 4, 3);
    const std::string text = history_line_text(line);
    ASSERT_EQ(text.back(), '\n');
    HistoryLine read;
    ASSERT_TRUE(parse_history_line(text.substr(0, text.size() - 1), read)) << text;
    EXPECT_EQ(read.when, line.when);
    EXPECT_EQ(read.record, 2);
    EXPECT_EQ(read.name, line.name);
    EXPECT_EQ(read.activity, "Tell Time");
    EXPECT_EQ(read.level_before, 3);
    EXPECT_EQ(read.level_after, 4);
    EXPECT_EQ(read.right, 3);
    EXPECT_EQ(read.problems, 4);
    // The same moment written in two zones.
    ASSERT_TRUE(parse_history_line("2026-03-09T16:30:00+01:00\t1\tA\tAdd\t1\t2\t4\t4", read));
    EXPECT_EQ(read.when, WEEK_START);
    ASSERT_TRUE(parse_history_line("2026-03-09T15:30:00Z\t1\tA\tAdd\t1\t2\t4\t4\r", read));
    EXPECT_EQ(read.when, WEEK_START);
    // Notes and damaged lines are no sets.
    for (const char* bad : {"# a note", "", "2026-03-09T15:30:00+00:00\t1\tA\tAdd\t1\t2\t4",
                            "2026-03-09T15:30:00+00:00\t4\tA\tAdd\t1\t2\t4\t4",
                            "2026-03-09T15:30:00+00:00\t1\tA\tAdd\t1\t2\t5\t4",
                            "2026-03-09T15:30:00+00:00\t1\tA\t\t1\t2\t4\t4",
                            "2026-03-09 15:30:00+00:00\t1\tA\tAdd\t1\t2\t4\t4",
                            "2026-03-09T15:30:00+0100\t1\tA\tAdd\t1\t2\t4\t4",
                            "2026-03-09T15:30:00+00:00\t1\tA\tAdd\t-1\t2\t4\t4"})
        EXPECT_FALSE(parse_history_line(bad, read)) << bad;
}

// Ann has three sets of Add and one of Counting in the history; the other
// lines are another child once in her record, a damaged line and a line cut
// short. The records hold what the sets left.
struct AnnFile {
    fs::path dir, records;
};

AnnFile ann_with_history(const std::string& dir_name) {
    AnnFile f;
    f.dir = test_support::fresh_dir(dir_name);
    StudentTable t = scenario::students({{"Ann", "Lee"}, {"Bo", "Ma"}});
    t.records[0].progress[SLOT_ADD] = {3, 9, 12};
    t.records[0].progress[SLOT_COUNTING] = {1, 2, 4};
    t.records[1].progress[SLOT_TELL_TIME] = {2, 4, 4};
    f.records = put_records(f.dir, "TLYBRECS.DAT", scenario::records_file(t));
    std::string history = "# notes first\n";
    history += history_line_text(set_line(WEEK_START, 1, "Max Old", "Add", 5, 6, 4));       // the record's last child
    history += history_line_text(set_line(WEEK_START + 60, 1, "Ann Lee", "Add", 1, 2, 4));
    history += "garbage\tline\n";
    history += history_line_text(set_line(WEEK_START + 86400, 1, "Ann Lee", "Add", 2, 2, 2));
    history += history_line_text(set_line(WEEK_START + 86400 + 60, 1, "Ann Lee", "Counting", 1, 1, 2));
    history += history_line_text(set_line(WEEK_START + 3 * 86400, 1, "Ann Lee", "Add", 2, 3, 3));
    history += history_line_text(set_line(WEEK_START + 4 * 86400, 2, "Bo Ma", "Tell Time", 1, 2, 4));
    history += "2026-03-";
    std::ofstream(f.dir / "TLYBRECS.DAT.history", std::ios::binary) << history;
    return f;
}

TEST(ReportHistory, LastPlayedAndLevelsOverTimeComeFromTheHistory) {
    const AnnFile f = ann_with_history("report-history");
    const RecordsReport records = read_records_report(f.records.string());
    ASSERT_TRUE(records.readable);
    ASSERT_EQ(records.students.size(), 2u);
    EXPECT_TRUE(records.history);
    const StudentProgress& ann = records.students[0];
    EXPECT_EQ(ann.activities[SLOT_ADD].levels, (std::vector<int>{1, 2, 2, 3}));
    EXPECT_EQ(ann.activities[SLOT_ADD].last_played, WEEK_START + 3 * 86400);
    EXPECT_EQ(ann.activities[SLOT_COUNTING].levels, (std::vector<int>{1, 1}));
    EXPECT_EQ(ann.activities[SLOT_COUNTING].last_played, WEEK_START + 86400 + 60);
    EXPECT_FALSE(ann.activities[SLOT_TELL_TIME].played);
    EXPECT_EQ(ann.activities[SLOT_TELL_TIME].last_played, 0);
    EXPECT_EQ(records.students[1].activities[SLOT_TELL_TIME].last_played, WEEK_START + 4 * 86400);

    // The report's words, in the UTC zone.
    const test_support::ProcessResult text = report(f.dir, {});
    EXPECT_NE(text.out.find("  Add               3 of 9      9     12      75%  sums up to 11, blocks and columns  last played "
                                "Thu 12 Mar 2026\n"),
              std::string::npos)
        << text.out;
    EXPECT_NE(text.out.find("  Tell Time         1 of 4      0      0        -  o'clock, hours 1 to 6, the clock "
                                "shown first  not played\n"), std::string::npos);
    const test_support::ProcessResult csv = report(f.dir, {"--format", "csv"});
    EXPECT_NE(csv.out.find(",Add,3,9,no,9,12,75,2026-03-12,\"sums up to 11, blocks and columns\"\r\n"), std::string::npos) << csv.out;
    const test_support::ProcessResult html = report(f.dir, {"--format", "html"});
    // Ann's Add: four points from level 1 to 3 of 9, left to right, the line
    // labelled with the top level and level 1 at its side and the days of
    // its first and last set below; the days in full as its tooltip.
    const size_t add_line = html.out.find("<title>3 sets from Mon 9 Mar 2026 to Thu 12 Mar 2026: level 1 to 3 of 9</title>");
    ASSERT_NE(add_line, std::string::npos) << html.out;
    const std::string add = html.out.substr(add_line, html.out.find("</svg>", add_line) - add_line);
    EXPECT_NE(add.find("points=\"16,29 59,26 102,26 146,23\""), std::string::npos) << add;
    EXPECT_NE(add.find("text-anchor=\"end\">9</text>"), std::string::npos) << add;
    EXPECT_NE(add.find("text-anchor=\"end\">1</text>"), std::string::npos) << add;
    EXPECT_NE(add.find("text-anchor=\"start\">9 Mar</text>"), std::string::npos) << add;
    EXPECT_NE(add.find("text-anchor=\"end\">12 Mar</text>"), std::string::npos) << add;
    // Counting's one set: its day once, in the middle.
    EXPECT_NE(html.out.find("<title>1 set on Tue 10 Mar 2026: level 1 to 1 of 5</title>"), std::string::npos);
    EXPECT_NE(html.out.find("text-anchor=\"middle\">10 Mar</text>"), std::string::npos);
    EXPECT_EQ(count_of(html.out, "<polyline"), 3u);   // Ann's Add and Counting, Bo's Tell Time
    // The table says what Ann's level of Add asks; the chart, whose line is
    // too short for it, as the words' tooltip.
    EXPECT_NE(html.out.find(" title=\"Add, level 3 of 9: sums up to 11, blocks and columns\">level 3 of 9, 75% right</span>"),
              std::string::npos);
    EXPECT_NE(html.out.find("<td>3 of 9</td><td>sums up to 11, blocks and columns</td>"), std::string::npos);
}

TEST(ReportHistory, NoHistoryOrAnUnreadableOneLeavesTheTotals) {
    const AnnFile f = ann_with_history("report-no-history");
    const RecordsReport with = read_records_report(f.records.string());
    for (const char* state : {"missing", "a folder"}) {
        SCOPED_TRACE(state);
        fs::remove_all(f.dir / "TLYBRECS.DAT.history");
        if (std::string(state) == "a folder") fs::create_directory(f.dir / "TLYBRECS.DAT.history");
        const RecordsReport without = read_records_report(f.records.string());
        ASSERT_TRUE(without.readable);
        EXPECT_FALSE(without.history);
        const ActivityProgress& add = without.students[0].activities[SLOT_ADD];
        EXPECT_TRUE(add.levels.empty());
        EXPECT_EQ(add.last_played, 0);
        EXPECT_EQ(add.percent, with.students[0].activities[SLOT_ADD].percent);
        EXPECT_EQ(add.level, 3);
        const std::string page = format_report({without}, ReportFormat::html);
        EXPECT_EQ(count_of(page, "<polyline"), 0u);
        EXPECT_EQ(count_of(page, "no history"), 3u);   // Ann's Add and Counting, Bo's Tell Time
    }
}

// Shares are rounded to the nearest per cent; the colour keeps to the exact
// share, and so does the lowest share named.
TEST(ReportHistory, SharesAreRoundedAndBandedByTheExactShare) {
    struct Case {
        int right, tried, percent;
        ShareBand band;
    };
    const Case cases[] = {
        {1, 8, 13, ShareBand::low},     {5, 8, 63, ShareBand::fair},   {147, 200, 74, ShareBand::fair},
        {148, 200, 74, ShareBand::good}, {99, 200, 50, ShareBand::low}, {1, 2, 50, ShareBand::fair},
        {2, 3, 67, ShareBand::fair},    {0, 4, 0, ShareBand::low},     {4, 4, 100, ShareBand::good},
    };
    const fs::path dir = test_support::fresh_dir("report-rounding");
    StudentTable t = scenario::students({{"Ann", "Lee"}, {"Bo", "Ma"}});
    for (int row = 0; row < ACTIVITY_ROWS; ++row)
        t.records[0].progress[row] = {2, static_cast<int16_t>(cases[row].right), static_cast<int16_t>(cases[row].tried)};
    t.records[1].progress[SLOT_ADD] = {2, 1, 8};
    const RecordsReport report = read_records_report(put_records(dir, "r.dat", scenario::records_file(t)).string());
    ASSERT_EQ(report.students.size(), 2u);
    for (int row = 0; row < ACTIVITY_ROWS; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(report.students[0].activities[row].percent, cases[row].percent);
        EXPECT_EQ(report.students[0].activities[row].band, cases[row].band);
    }
    // Of the activities with two sets or more, Counting's 1 of 8 is lowest
    // (Word Problems -'s 0 of 4 is one set).
    EXPECT_NE(summary_words(report.students[0]).find("Lowest share right: Counting, 13% (1 of 8)."), std::string::npos)
        << summary_words(report.students[0]);
    EXPECT_EQ(summary_words(report.students[1]), "2 sets played. No activity finished yet.");
}

TEST(ReportHistory, SeveralFilesMakeAClassPage) {
    const fs::path dir = test_support::fresh_dir("report-class");
    put_class_week(dir);
    const test_support::ProcessResult r =
        report(dir, {"group1.dat", "group2.dat", "group3.dat", "--format", "html"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string& page = r.out;
    const size_t start = page.find("<table class=\"class\">");
    ASSERT_NE(start, std::string::npos);
    const std::string table = page.substr(start, page.find("</table>", start) - start);
    // A row per child of the three files, a column per activity.
    EXPECT_EQ(count_of(table, "<tr>"), 1u + 8u);
    EXPECT_EQ(count_of(table, "<th>"), 1u + static_cast<size_t>(ACTIVITY_ROWS));
    for (const ClassFile& file : class_files())
        for (const scenario::Name& child : file.children)
            EXPECT_NE(table.find("<tr><td>" + child.first + " " + child.last + "</td>"), std::string::npos);
    // Ann keeps to the first three activities: the others are not played.
    const size_t ann = table.find("<tr><td>Ann Lee</td>");
    const std::string ann_row = table.substr(ann, table.find("</tr>", ann) - ann);
    EXPECT_EQ(count_of(ann_row, "not played"), static_cast<size_t>(ACTIVITY_ROWS) - 3u) << ann_row;
    EXPECT_EQ(count_of(ann_row, "%</span></td>"), 3u) << ann_row;
    // A played cell tells what its level asks when pointed at.
    EXPECT_EQ(count_of(ann_row, "<td title=\""), 3u) << ann_row;
    // Every printed page is headed with the group and the day.
    EXPECT_NE(page.find("@top-left{content:\"Progress report: group1.dat, group2.dat, group3.dat\""),
              std::string::npos);
    EXPECT_TRUE(std::regex_search(page, std::regex(R"(@top-right\{content:"(Mon|Tue|Wed|Thu|Fri|Sat|Sun) \d{1,2} )"
                                                   R"((Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) 20\d\d")")));

    // One file: no class page.
    const test_support::ProcessResult one = report(dir, {"group2.dat", "--format", "html"});
    EXPECT_EQ(one.out.find("<table class=\"class\">"), std::string::npos);
}

// A level an adult set in the activity graph, with no set played since,
// is shown wherever the report shows levels (with no share, as no set was
// played); "not played" stays for an activity still at its start.
TEST(ReportHistory, ALevelAnAdultSetIsShownThoughNoSetWasPlayed) {
    const fs::path dir = test_support::fresh_dir("report-adult-level");
    StudentTable t = scenario::students({{"Ann", "Lee"}});
    t.records[0].progress[SLOT_SUBTRACT] = {4, 0, 0};
    t.records[0].progress[SLOT_TELL_TIME] = {3, 0, 0};
    t.records[0].progress[SLOT_ADD] = {2, 3, 4};
    const RecordsReport ann = read_records_report(put_records(dir, "group1.dat", scenario::records_file(t)).string());
    const RecordsReport bo =
        read_records_report(put_records(dir, "group2.dat", scenario::records_file(scenario::students({{"Bo", "Ma"}}))).string());
    ASSERT_EQ(ann.students.size(), 1u);
    const ActivityProgress& subtract = ann.students[0].activities[SLOT_SUBTRACT];
    EXPECT_TRUE(subtract.played);
    EXPECT_EQ(subtract.level, 4);
    EXPECT_EQ(subtract.percent, -1);
    EXPECT_FALSE(ann.students[0].activities[SLOT_COUNTING].played);

    const std::string subtract_means = level_meaning(SLOT_SUBTRACT, 4);
    const std::string text = format_report({ann}, ReportFormat::text);
    EXPECT_NE(text.find("  Subtract          4 of 7      0      0        -  " + subtract_means + "\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("  Counting          1 of 5      0      0        -  " + std::string(level_meaning(SLOT_COUNTING, 1)) +
                        "  not played\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(count_of(text, "not played"), static_cast<size_t>(ACTIVITY_ROWS) - 3u);

    // The page: a bar and the level in the chart, no "not played" in the table.
    const std::string page = format_report({ann}, ReportFormat::html);
    EXPECT_NE(page.find(">level 4 of 7, no sets yet</span>"), std::string::npos) << page;
    EXPECT_NE(page.find(">level 3 of 4, no sets yet</span>"), std::string::npos);
    EXPECT_EQ(count_of(page, "<rect class=\"bar\""), 3u);
    // Once in the chart, once in the table for each activity at its start.
    EXPECT_EQ(count_of(page, "not played"), 2 * (static_cast<size_t>(ACTIVITY_ROWS) - 3u)) << page;

    // The class page: the level in Ann's cell.
    const std::string class_page = format_report({ann, bo}, ReportFormat::html);
    const size_t row = class_page.find("<tr><td>Ann Lee</td>");
    ASSERT_NE(row, std::string::npos);
    const std::string ann_row = class_page.substr(row, class_page.find("</tr>", row) - row);
    EXPECT_NE(ann_row.find("><span>4 of 7</span><span>no sets</span></td>"), std::string::npos) << ann_row;
    EXPECT_NE(ann_row.find("><span>3 of 4</span><span>no sets</span></td>"), std::string::npos) << ann_row;
    EXPECT_EQ(count_of(ann_row, "not played"), static_cast<size_t>(ACTIVITY_ROWS) - 3u) << ann_row;
}

TEST(ReportHistory, TheHeadingOfPrintedPagesCannotLeaveItsStyle) {
    const fs::path dir = test_support::fresh_dir("report-heading");
    const std::string name = "a\"b<!--x>&\\.dat";
    put_records(dir, name, scenario::records_file(scenario::students({{"Ann", "Lee"}})));
    const test_support::ProcessResult r = report(dir, {name, "--format", "html"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string style = r.out.substr(0, r.out.find("</style>"));
    EXPECT_EQ(style.find("<!--"), std::string::npos);
    EXPECT_NE(style.find("content:\"Progress report: a\\22 b\\3C !--x\\3E \\26 \\5C .dat\""), std::string::npos)
        << style;
}

}  // namespace
}  // namespace report_test
