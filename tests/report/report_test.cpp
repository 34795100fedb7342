// SPDX-License-Identifier: GPL-3.0-or-later
// The progress report, run as `tallybrook --report` on records files that
// the program wrote while children played: every field of every child in
// text, CSV and HTML; names that need care; missing and damaged files; the
// records file only ever read.
#include <gtest/gtest.h>

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "report/report.h"
#include "records/records_file.h"
#include "report_fixture.h"
#include "support/test_paths.h"

namespace report_test {
namespace {

namespace fs = std::filesystem;

// Splits at each '\n' with getline, so "a\nb\n" gives {"a","b"}: a trailing line end adds no empty
// line, a last line without one is still kept, and a '\r' would stay part of its line.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Splits on any run of whitespace, so the column padding of the text report disappears: "  2 of 12
// 3" gives {"2","of","12","3"}, and rows compare without knowing the column widths.
std::vector<std::string> words_of(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

// Only spaces are removed, not tabs or line ends; an empty or all-space string gives "". For "  ab
// " start is 2 and end 3, so substr(2, 2) is "ab".
std::string trimmed(const std::string& text) {
    const size_t start = text.find_first_not_of(' ');
    const size_t end = text.find_last_not_of(' ');
    return start == std::string::npos ? "" : text.substr(start, end - start + 1);
}

// A negative percent is how Expected marks an activity with nothing tried, shown as "-"; otherwise
// 13 gives "13%".
std::string percent_text(int percent) { return percent < 0 ? "-" : std::to_string(percent) + "%"; }

// --- Text --------------------------------------------------------------------------

// The child's block of a text report: the nine activity lines and the summary.
struct TextChild {
    // Stays false when the name is absent at or after the starting line, or when fewer than eleven
    // lines follow it; rows and summary are then empty.
    bool found = false;
    // The nine activity lines as printed, padding included; expect_text_rows cuts each at column
    // 18.
    std::vector<std::string> rows;
    // The indented lines after the rows joined by single spaces, so a summary wrapped over several
    // lines compares as one sentence.
    std::string summary;
};

// Takes the first line equal to the name at or after `from`; a child named in two records files is
// found in the later one by passing the index of that file's heading. The next line must be the
// column header, the nine after it the rows.
TextChild text_child(const std::vector<std::string>& lines, const std::string& name, size_t from = 0) {
    TextChild child;
    const auto at = std::find(lines.begin() + static_cast<long>(from), lines.end(), name);
    // Eleven lines are needed from the name on: the name, the header and nine rows.
    if (at == lines.end() || lines.end() - at < 11) return child;
    child.found = true;
    // The header is compared word by word, so a change in its spacing does not fail the test.
    EXPECT_EQ(words_of(*(at + 1)), (std::vector<std::string>{"Activity", "Level", "Right", "Tried", "Right", "%"}));
    // at + 2 up to but not including at + 11: the nine activity rows.
    child.rows.assign(at + 2, at + 11);
    // The summary is every following line that begins with two spaces; the first line without that
    // indent, such as a blank line or the next child's name, ends it.
    for (auto line = at + 11; line != lines.end() && line->rfind("  ", 0) == 0; ++line)
        child.summary += (child.summary.empty() ? "" : " ") + trimmed(*line);
    return child;
}

// Each row must read: the label in the first 18 columns, then the words level, "of", top, right,
// tried and percent, then the words of the level's meaning, then "finished" and "not played" where
// they apply. An Expected of level 2, top 12, right 3, tried 4 and 75 percent wants "2 of 12 3 4
// 75%" followed by the meaning.
void expect_text_rows(const TextChild& child, const std::vector<Expected>& expected) {
    // ASSERT inside a void helper returns only from the helper; the calling test goes on with its
    // other checks.
    ASSERT_TRUE(child.found);
    // Rows are taken by position, so expected lists the activities in the report's order and has
    // at most nine entries.
    for (size_t i = 0; i < expected.size(); ++i) {
        const Expected& e = expected[i];
        SCOPED_TRACE(e.label);
        const std::string& line = child.rows[i];
        // The label column is 18 characters wide; everything after it is compared as words.
        EXPECT_EQ(trimmed(line.substr(0, 18)), e.label);
        std::vector<std::string> want = {std::to_string(e.level), "of", std::to_string(e.top),
                                         std::to_string(e.right), std::to_string(e.tried), percent_text(e.percent)};
        // The meaning is looked up by the row's index, which again ties the Expected order to the
        // report's row order.
        const std::vector<std::string> meaning = words_of(level_meaning(static_cast<int>(i), e.level));
        // Required to be non-empty so that a meaning left out of the report cannot match an empty
        // expectation.
        EXPECT_FALSE(meaning.empty());
        want.insert(want.end(), meaning.begin(), meaning.end());
        if (e.finished) want.push_back("finished");
        if (!e.played()) want.insert(want.end(), {"not", "played"});
        EXPECT_EQ(words_of(line.substr(18)), want);
    }
}

// One of the fixture's two played records files: graph_opened chooses which, and zoe_summary is
// the summary sentence the third child must get from it.
struct FileCase {
    const char* name;
    bool graph_opened;
    const char* zoe_summary;
};

// Both files hold the same 24 sets and the same Tell Time share of 1 of 8; they differ in which
// activities are finished and which are at the top level, so only those parts of the summaries
// differ.
const FileCase file_cases[] = {
    {"before the graph", false,
     "24 sets played. Finished: Add, More or Less and Word Problems x. At the top level: Subtract. "
     "Lowest share right: Tell Time, 13% (1 of 8)."},
    {"after the graph", true,
     "24 sets played. No activity finished yet. At the top level: Add, Subtract, More or Less and "
     "Word Problems x. Lowest share right: Tell Time, 13% (1 of 8)."},
};

// Maps a case to the bytes of its records file, which the fixture builds once and shares between
// tests.
const std::vector<uint8_t>& records_for(const FileCase& c) {
    return c.graph_opened ? played_records().after_graph : played_records().before_graph;
}

// Checks the fixture's data before any report reads it, so when a report test fails while this
// passes, the fault lies in the report and not in the records.
TEST(Report, ThePlayedFilesHoldWhatTheChildrenDid) {
    const PlayedRecords& p = played_records();
    // Exit statuses of the runs that wrote the records; ASSERT stops before decoding a file that
    // may be incomplete.
    ASSERT_EQ(p.ann_status, 0);
    ASSERT_EQ(p.zoe_status, 0);
    for (const FileCase& c : file_cases) {
        SCOPED_TRACE(c.name);
        // Value-initialised, so any field decode_table leaves alone reads as zero.
        StudentTable t{};
        decode_table(records_for(c), t);
        // Record 0's Add is the same in both files: level 2, 3 right of 4 tried.
        EXPECT_EQ(t.records[0].progress[SLOT_ADD].level, 2);
        EXPECT_EQ(t.records[0].progress[SLOT_ADD].right, 3);
        EXPECT_EQ(t.records[0].progress[SLOT_ADD].tried, 4);
        // Record 2's Add is at level 12 in the first file and 9 in the second, and its Word
        // Problems x at 4 against 3; these are the differences the two cases expect to see in the
        // rows and summaries.
        EXPECT_EQ(t.records[2].progress[SLOT_ADD].level, c.graph_opened ? 9 : 12);
        EXPECT_EQ(t.records[2].progress[SLOT_WORD_TIMES].level, c.graph_opened ? 3 : 4);
    }
}

// Runs the report in text form on both files and finds each child's block by the name line,
// checking all nine rows and the summary.
TEST(Report, TextGivesEveryActivityOfEveryChildAndASummary) {
    for (const FileCase& c : file_cases) {
        SCOPED_TRACE(c.name);
        const fs::path dir = test_support::fresh_dir("report-text");
        put_records(dir, "TLYBRECS.DAT", records_for(c));
        // No file is named, so the report reads TLYBRECS.DAT from the directory it runs in.
        const test_support::ProcessResult r = report(dir, {});
        EXPECT_EQ(r.status, 0) << r.err;
        // Standard error stays empty even with the names that need converting or escaping.
        EXPECT_EQ(r.err, "");
        const std::vector<std::string> lines = lines_of(r.out);
        ASSERT_GE(lines.size(), 4u);
        EXPECT_EQ(lines[0], "Progress report");
        EXPECT_EQ(lines[3], "Records file: TLYBRECS.DAT");
        EXPECT_EQ(lines[4], "Last saved:   " + SAVED_TEXT);

        // Each child is looked up separately, so their order in the report is not checked here.
        const TextChild ann = text_child(lines, ANN);
        expect_text_rows(ann, ann_rows());
        EXPECT_EQ(ann.summary, "1 set played. No activity finished yet.");
        const TextChild bo = text_child(lines, BO);
        expect_text_rows(bo, fresh_rows());
        EXPECT_EQ(bo.summary, "No sets played yet.");
        const TextChild zoe = text_child(lines, ZOE);
        expect_text_rows(zoe, zoe_rows(c.graph_opened));
        EXPECT_EQ(zoe.summary, c.zoe_summary);
        // The empty record behind them is left out: three names, three tables.
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [](const std::string& l) { return l.rfind("  Activity", 0) == 0; }),
                  3);
    }
}

// --- CSV ---------------------------------------------------------------------------

// Rows of fields, read as RFC 4180 writes them (CRLF line ends, quoted fields
// with doubled quotes).
std::vector<std::vector<std::string>> parse_csv(const std::string& text) {
    // Starts with one empty row; each CRLF closes the current row and opens another, so a text
    // ending in CRLF leaves one empty row, which is dropped at the end. "a,b\r\n" becomes
    // {{a,b},{}} and then {{a,b}}; empty text gives no rows.
    std::vector<std::vector<std::string>> rows(1);
    std::string field;
    // quoted is true inside quotes; was_quoted remembers that the current field began with a
    // quote, so a second opening quote in the same field is reported.
    bool quoted = false, was_quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        if (quoted) {
            // Inside quotes a doubled quote is one literal quote and i skips the second, so "say
            // ""hi""" gives say "hi". Commas, CR and LF inside quotes are kept as field
            // characters.
            if (ch == '"' && i + 1 < text.size() && text[i + 1] == '"') field += text[++i];
            else if (ch == '"') quoted = false;
            else field += ch;
        } else if (ch == '"') {
            // A quote may only open a field: one after other characters, or after the field's
            // closing quote, is reported.
            EXPECT_TRUE(field.empty() && !was_quoted) << "a quote inside an unquoted field";
            quoted = was_quoted = true;
        } else if (ch == ',') {
            rows.back().push_back(field);
            field.clear();
            was_quoted = false;
        } else if (ch == '\r') {
            // Outside quotes a CR must be followed by LF, and ++i skips that LF after the row is
            // closed.
            EXPECT_TRUE(i + 1 < text.size() && text[i + 1] == '\n') << "a lone CR";
            rows.back().push_back(field);
            field.clear();
            was_quoted = false;
            rows.emplace_back();
            ++i;
        } else {
            // A bare LF outside quotes is reported, so a line end without its CR is caught.
            EXPECT_NE(ch, '\n') << "a line end without CR";
            field += ch;
        }
    }
    // After the last CRLF both the field and the newest row must be empty; text that ends without
    // a line end fails here.
    EXPECT_TRUE(field.empty() && rows.back().empty()) << "the last line has no line end";
    rows.pop_back();
    return rows;
}

// Reads the CSV of the named file back through parse_csv and compares every field of every row.
TEST(Report, CsvHasOneRowPerChildAndActivity) {
    for (const FileCase& c : file_cases) {
        SCOPED_TRACE(c.name);
        const fs::path dir = test_support::fresh_dir("report-csv");
        // Given a name other than the default, so the File column can be checked against it.
        put_records(dir, "class.dat", records_for(c));
        const test_support::ProcessResult r = report(dir, {"class.dat", "--format", "csv"});
        EXPECT_EQ(r.status, 0) << r.err;
        const std::vector<std::vector<std::string>> rows = parse_csv(r.out);
        // A header, then ACTIVITY_ROWS rows for each of the three children; the empty record adds
        // none.
        ASSERT_EQ(rows.size(), 1u + 3 * ACTIVITY_ROWS);
        EXPECT_EQ(rows[0], (std::vector<std::string>{"File", "Last saved", "Student", "Activity", "Level",
                                                     "Top level", "Finished", "Right", "Tried", "Percent right",
                                                     "Last played", "Level means"}));
        struct Child {
            std::string name;   // as a spreadsheet shows the field
            std::vector<Expected> rows;
        };
        // The second name begins with '=', so its field is expected with the leading ' that
        // csv_field adds, as in "=1+1" becoming "'=1+1" below.
        const Child children[] = {{ANN, ann_rows()}, {"'" + BO, fresh_rows()}, {ZOE, zoe_rows(c.graph_opened)}};
        size_t row = 1;
        for (const Child& child : children) {
            for (size_t activity = 0; activity < child.rows.size(); ++activity) {
                const Expected& e = child.rows[activity];
                SCOPED_TRACE(child.name + " " + e.label);
                // The Last played field is empty in every row here; Percent right is empty where
                // nothing was tried, not "-" as in text.
                EXPECT_EQ(rows[row], (std::vector<std::string>{
                                         "class.dat", SAVED_CSV, child.name, e.label, std::to_string(e.level),
                                         std::to_string(e.top), e.finished ? "yes" : "no", std::to_string(e.right),
                                         std::to_string(e.tried), e.percent < 0 ? "" : std::to_string(e.percent), "",
                                         level_meaning(static_cast<int>(activity), e.level)}));
                // Rows are counted across the children in turn, so the CSV must list them in the
                // order Ann, Bo, Zoë.
                ++row;
            }
        }
        // The formula-like name is quoted and starts with a quote mark in the file itself.
        EXPECT_NE(r.out.find(",\"'=1+1 \"\"Bo\"\", Ma\","), std::string::npos);
    }
}

// --- HTML --------------------------------------------------------------------------

// The text between the first `open` at or after `from` and the next `close`.
std::string between(const std::string& text, const std::string& open, const std::string& close, size_t from = 0) {
    // close is searched for only after the whole of open, so the two may share characters; a
    // missing open or close gives "". between("<h3>Ann</h3>", "<h3>", "</h3>") is "Ann".
    const size_t start = text.find(open, from);
    if (start == std::string::npos) return "";
    const size_t end = text.find(close, start + open.size());
    return end == std::string::npos ? "" : text.substr(start + open.size(), end - start - open.size());
}

// Each occurrence of open is paired with the first close after it; pos + 1 moves past the
// occurrence just found so the same one is not taken twice.
std::vector<std::string> all_between(const std::string& text, const std::string& open, const std::string& close) {
    std::vector<std::string> out;
    for (size_t pos = text.find(open); pos != std::string::npos; pos = text.find(open, pos + 1))
        out.push_back(between(text, open, close, pos));
    return out;
}

// 74 and up is green, 50 to 73 amber, below 50 red, and a negative percent grey. Tell Time at 13%
// (1 of 8) gets #c62828, 75% gets #2e7d32.
std::string bar_colour(int percent) {
    return percent < 0 ? "#9e9e9e" : percent >= 74 ? "#2e7d32" : percent >= 50 ? "#d89200" : "#c62828";
}

// Checks the HTML of the first file: the page as a whole, then each child's section with its
// heading, summary, table rows, bars and legend.
TEST(Report, HtmlPageHasEachChildsTableChartAndLegend) {
    const FileCase& c = file_cases[0];
    const fs::path dir = test_support::fresh_dir("report-html");
    put_records(dir, "TLYBRECS.DAT", records_for(c));
    const test_support::ProcessResult r = report(dir, {"--format", "html"});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string& page = r.out;
    // rfind at position 0 tests that the page begins with the doctype.
    EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);
    EXPECT_NE(page.find("<meta charset=\"utf-8\">"), std::string::npos);
    EXPECT_NE(page.find("Last saved: " + SAVED_TEXT), std::string::npos);
    // Self-contained and inert: no script, nothing fetched, and a policy that forbids both.
    std::string lower = page;
    // Lowered so that "<SCRIPT" or "SRC=" are caught by the searches below; unsigned char keeps
    // bytes above 127 valid for tolower.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char ch) { return std::tolower(ch); });
    // None of these may appear anywhere in the page, names included, which is why the headings
    // below are expected escaped.
    for (const char* absent : {"<script", "src=", "href=", "url(", "@import", "javascript:"})
        EXPECT_EQ(lower.find(absent), std::string::npos) << absent;
    // The policy is looked for as text inside the page's content-security meta element.
    EXPECT_NE(page.find("Content-Security-Policy\" content=\"default-src 'none'"), std::string::npos);

    struct Child {
        std::string heading;   // the name, escaped
        std::vector<Expected> rows;
        std::string summary;
    };
    // The first name carries a tag and the second quotes and a comma; unescaped, both would fail
    // here and could also trip the absent checks above.
    const Child children[] = {
        {"Ann &lt;script&gt;x", ann_rows(), "1 set played. No activity finished yet."},
        {"=1+1 &quot;Bo&quot;, Ma", fresh_rows(), "No sets played yet."},
        {ZOE, zoe_rows(false), c.zoe_summary},
    };
    // One section for each child with a record; the empty record gives none.
    const std::vector<std::string> sections = all_between(page, "<section class=\"child\">", "</section>");
    ASSERT_EQ(sections.size(), 3u);
    for (size_t k = 0; k < 3; ++k) {
        const Child& child = children[k];
        const std::string& section = sections[k];
        SCOPED_TRACE(child.heading);
        EXPECT_EQ(between(section, "<h3>", "</h3>"), child.heading);
        EXPECT_EQ(between(section, "<p class=\"summary\">", "</p>"), child.summary);
        // Only rows that begin with a data cell are collected, one per activity.
        const std::vector<std::string> table_rows = all_between(section, "<tr><td>", "</tr>");
        // Bars are found by their class attribute, up to the element's "/>".
        const std::vector<std::string> bars = all_between(section, "<rect class=\"bar\" ", "/>");
        ASSERT_EQ(table_rows.size(), child.rows.size());
        // A bar for each activity played, none for the others.
        const auto played = static_cast<size_t>(
            std::count_if(child.rows.begin(), child.rows.end(), [](const Expected& e) { return e.played(); }));
        // Bars follow the played rows in order, so the index bar below advances only on a played
        // row.
        ASSERT_EQ(bars.size(), played);
        size_t bar = 0;
        for (size_t i = 0; i < child.rows.size(); ++i) {
            const Expected& e = child.rows[i];
            SCOPED_TRACE(e.label);
            // all_between drops the leading "<tr><td>", so "<td>" is put back on both sides. The
            // last cell reads "no history" for a played activity and "not played" otherwise, as
            // these records hold no history.
            EXPECT_EQ("<td>" + table_rows[i],
                      "<td>" + std::string(e.label) + "</td><td>" + std::to_string(e.level) + " of " +
                          std::to_string(e.top) + (e.finished ? "<span class=\"finished\">finished</span>" : "") +
                          "</td><td>" + html_escape(level_meaning(static_cast<int>(i), e.level)) + "</td><td>" +
                          std::to_string(e.right) + "</td><td>" + std::to_string(e.tried) + "</td><td>" +
                          percent_text(e.percent) + "</td><td><span class=\"none\">" +
                          (e.played() ? "no history" : "not played") + "</span></td>");
            if (!e.played()) continue;
            // The bar: the level out of the top level on a 300-unit track, coloured by the share right.
            const std::string& b = bars[bar++];
            // Integer division: level 2 of top 12 gives 300 * 2 / 12 = 50 units wide.
            EXPECT_NE(b.find("width=\"" + std::to_string(300 * e.level / e.top) + "\""), std::string::npos) << b;
            // The fill follows bar_colour of the same percent the table shows.
            EXPECT_NE(b.find("fill=\"" + bar_colour(e.percent) + "\""), std::string::npos) << b;
        }
        // The legend explains every colour the chart uses.
        for (const char* colour : {"#2e7d32", "#d89200", "#c62828", "#9e9e9e"})
            EXPECT_NE(between(section, "<ul class=\"legend\">", "</ul>").find(colour), std::string::npos);
    }
}

// --- Names and words ---------------------------------------------------------------

TEST(Report, NamesAreConvertedAndMadeSafe) {
    struct FieldCase {
        const char* bytes;   // a text field of the records file
        const char* utf8;
    };
    const FieldCase fields[] = {
        {"Ann", "Ann"},
        {"Zo\x89 M\x81ller", "Zo\xC3\xAB M\xC3\xBCller"},
        {"\x80\x9A\xA5\xE1", "\xC3\x87\xC3\x9C\xC3\x91\xC3\x9F"},   // Ç Ü Ñ ß
        {"\xE3\xFB\xFF", "\xCF\x80\xE2\x88\x9A\xC2\xA0"},           // π √ and the no-break space
        {"a\x1B[2Jb\x07\x7F", "a?[2Jb??"},                          // escape, bell, delete
    };
    // NAME_SIZE bounds how many bytes of the field are read.
    for (const FieldCase& f : fields)
        EXPECT_EQ(pc_text_to_utf8(f.bytes, NAME_SIZE), f.utf8) << f.bytes;
    // A field is read only to its end when it lacks a NUL.
    EXPECT_EQ(pc_text_to_utf8("abcdefghijklmnopqrXYZ", NAME_SIZE), "abcdefghijklmnopqr");

    struct TextCase {
        std::string in, out;
    };
    // Valid UTF-8 passes unchanged, four-byte sequences too; a whole control character becomes one
    // '?', while each byte that is not valid UTF-8 becomes its own '?', so "\xC2\x9B" gives one
    // and "\xC0\xAF" gives two.
    const TextCase texts[] = {
        {"class 2\xC3\xA9.dat", "class 2\xC3\xA9.dat"},
        {"a\x1B]0;x\x07.dat", "a?]0;x?.dat"},
        {"c1\xC2\x9B" "31m", "c1?31m"},        // the 8-bit control sequence introducer
        {"bad\xFF\xC3", "bad??"},              // not UTF-8, and a cut sequence
        {"long\xC0\xAF", "long??"},            // an overlong '/'
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
    };
    // The same rule serves file names and any other text printed to a terminal.
    for (const TextCase& t : texts) EXPECT_EQ(printable_text(t.in), t.out) << t.in;

    // A field is quoted when it holds a comma, a quote or a line end, with its quotes doubled; one
    // beginning with =, +, -, @, tab or CR also gets a leading ' and is quoted. "a=1" is left as
    // it is because its '=' is not first, and "" stays "".
    const TextCase csv[] = {
        {"Ann", "Ann"},
        {"Lee, Ann", "\"Lee, Ann\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\nlines", "\"two\nlines\""},
        {"=1+1", "\"'=1+1\""},
        {"+1", "\"'+1\""},
        {"-2", "\"'-2\""},
        {"@SUM(A1)", "\"'@SUM(A1)\""},
        {"\tx", "\"'\tx\""},
        {"\rx", "\"'\rx\""},
        {"a=1", "a=1"},
        {"", ""},
    };
    for (const TextCase& t : csv) EXPECT_EQ(csv_field(t.in), t.out) << t.in;

    // All five of < > & " ' are replaced, the apostrophe by its numeric form.
    EXPECT_EQ(html_escape("<b class=\"x\">Tom & 'Jo'</b>"),
              "&lt;b class=&quot;x&quot;&gt;Tom &amp; &#39;Jo&#39;&lt;/b&gt;");
}

// The lowest share right is named where it points somewhere: among the
// activities with two sets or more, under the share that moves a child up
// and under another of them; every activity of that share is named.
TEST(Report, TheLowestShareIsNamedWhereItPointsSomewhere) {
    struct Slot {
        int row;
        int16_t right, tried;
    };
    struct Case {
        const char* name;
        std::vector<Slot> slots;
        const char* lowest;   // the sentence, or "" none
    };
    // The cases trace the rule: 7 of 8 is 87.5% and moves a child up, so it is not named; 0 of 4
    // is a single set and left out, so in "two sets begin to tell" Subtract at 25% is named ahead
    // of Counting at 0%. 147 of 200 is 73.5%, shown as 74% yet below 148 of 200, which is exactly
    // 74%, so only Add is named. Equal lowest shares are all named unless every share is equal.
    const Case cases[] = {
        {"every activity all right", {{SLOT_ADD, 8, 8}, {SLOT_SUBTRACT, 12, 12}}, ""},
        {"the lowest moves a child up as well", {{SLOT_ADD, 8, 8}, {SLOT_SUBTRACT, 7, 8}}, ""},
        {"one set is too few to tell", {{SLOT_ADD, 8, 8}, {SLOT_SUBTRACT, 0, 4}}, ""},
        {"one activity has nothing to be lower than", {{SLOT_SUBTRACT, 2, 8}}, ""},
        {"two sets begin to tell", {{SLOT_ADD, 8, 8}, {SLOT_SUBTRACT, 2, 8}, {SLOT_COUNTING, 0, 4}},
         "Lowest share right: Subtract, 25% (2 of 8)."},
        {"the same share everywhere", {{SLOT_ADD, 4, 8}, {SLOT_SUBTRACT, 8, 16}}, ""},
        {"the same lowest share twice", {{SLOT_COUNTING, 8, 8}, {SLOT_ADD, 4, 8}, {SLOT_SUBTRACT, 8, 16}},
         "Lowest share right: Add, 50% (4 of 8) and Subtract, 50% (8 of 16)."},
        {"exact shares, not the rounded ones", {{SLOT_ADD, 147, 200}, {SLOT_SUBTRACT, 148, 200}},
         "Lowest share right: Add, 74% (147 of 200)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A table with a single student; only the slots listed in the case are set.
        StudentTable t = scenario::students({{"Ann", "Lee"}});
        for (const Slot& slot : c.slots) t.records[0].progress[slot.row] = {2, slot.right, slot.tried};
        // The report is built from the bytes in memory, with no file on disk.
        const RecordsReport report = records_report_from_bytes("r.dat", scenario::records_file(t), SAVED_AT, "");
        ASSERT_EQ(report.students.size(), 1u);
        const std::string words = summary_words(report.students[0]);
        const size_t at = words.find("Lowest share right");
        // Everything from "Lowest share right" on is compared, so the sentence must come last in
        // the summary.
        EXPECT_EQ(at == std::string::npos ? "" : words.substr(at), c.lowest) << words;
    }
}

// Times come with their day, in the zone of the machine that makes the
// report: the same moment is another hour, or another day, elsewhere.
TEST(Report, TimesAreWrittenWithTheirDay) {
    const fs::path dir = test_support::fresh_dir("report-times");
    put_records(dir, "TLYBRECS.DAT", played_records().before_graph);
    struct Zone {
        const char* tz;
        const char* saved;   // the text's "Last saved"
        const char* csv;
    };
    // EST5EDT is four hours behind UTC once summer time begins on 8 March, so 09:26 becomes 05:26;
    // XST-15 is fifteen hours ahead in the POSIX sign convention, so the same moment is 00:26 on
    // the next day.
    const Zone zones[] = {
        {"UTC", "Sat 14 Mar 2026, 09:26", "2026-03-14 09:26"},
        {"EST5EDT,M3.2.0,M11.1.0", "Sat 14 Mar 2026, 05:26", "2026-03-14 05:26"},   // summer time from 8 March
        {"XST-15", "Sun 15 Mar 2026, 00:26", "2026-03-15 00:26"},
    };
    for (const Zone& z : zones) {
        SCOPED_TRACE(z.tz);
        const std::vector<std::string> args = {TALLYBROOK_BIN, "--report"};
        // TZ is set only in the environment of the program run, so each run sees its own zone.
        const test_support::ProcessResult text = test_support::run(args, dir, {{"TZ", z.tz}});
        ASSERT_EQ(text.status, 0) << text.err;
        EXPECT_EQ(lines_of(text.out)[4], std::string("Last saved:   ") + z.saved);
        const test_support::ProcessResult page =
            test_support::run({TALLYBROOK_BIN, "--report", "--format", "html"}, dir, {{"TZ", z.tz}});
        EXPECT_NE(page.out.find(std::string("<p class=\"saved\">Last saved: ") + z.saved + "</p>"), std::string::npos);
        const test_support::ProcessResult csv =
            test_support::run({TALLYBROOK_BIN, "--report", "--format", "csv"}, dir, {{"TZ", z.tz}});
        // Row 1 is the first data row and field 1 its Last saved, written as date and time without
        // the weekday.
        EXPECT_EQ(parse_csv(csv.out).at(1).at(1), z.csv);
    }
}

// --- Files ---------------------------------------------------------------------------

TEST(Report, MissingAndDamagedFilesAreNamedAndTheOthersStillReported) {
    const fs::path dir = test_support::fresh_dir("report-files");
    const std::vector<uint8_t>& good = played_records().after_graph;
    put_records(dir, "first.dat", played_records().before_graph);
    // Only the first 1000 bytes of a good file.
    put_records(dir, "short.dat", std::vector<uint8_t>(good.begin(), good.begin() + 1000));
    std::vector<uint8_t> longer = good;
    // Four more bytes than a good file, which the message reports as 1528 where 1524 belong.
    for (char ch : std::string("more")) longer.push_back(static_cast<uint8_t>(ch));
    put_records(dir, "long.dat", longer);
    // An empty file is not an error: it is reported with its Last saved line and "No students in
    // this file.".
    put_records(dir, "empty.dat", {});
    put_records(dir, "last.dat", good);
    // A directory with a records-file name, which must be reported as not a file.
    fs::create_directory(dir / "folder.dat");
    const std::vector<std::string> files = {"first.dat", "missing.dat", "short.dat", "long.dat",
                                            "folder.dat", "empty.dat", "last.dat"};

    const test_support::ProcessResult r = report(dir, files);
    // Status 1: some files could not be read, yet the others are still reported.
    EXPECT_EQ(r.status, 1);
    // Standard error names only the files that failed, in the order they were given.
    EXPECT_EQ(lines_of(r.err), (std::vector<std::string>{
        "tallybrook: cannot read the records file missing.dat: No such file or directory.",
        "tallybrook: cannot read the records file short.dat: it is damaged: it holds 1000 bytes of records where 1524 belong.",
        "tallybrook: cannot read the records file long.dat: it is damaged: it holds 1528 bytes of records where 1524 belong.",
        "tallybrook: cannot read the records file folder.dat: it is not a file.",
    }));
    const std::vector<std::string> lines = lines_of(r.out);
    // Every file in its order; the good ones with their children, the others with why not.
    std::vector<std::string> headings;
    // Each heading is paired with the line after it: "Last saved" for a file that was read, the
    // reason for one that was not.
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].rfind("Records file: ", 0) == 0) headings.push_back(lines[i] + " | " + lines[i + 1]);
    EXPECT_EQ(headings, (std::vector<std::string>{
        "Records file: first.dat | Last saved:   " + SAVED_TEXT,
        "Records file: missing.dat |   Could not be read: No such file or directory.",
        "Records file: short.dat |   Could not be read: it is damaged: it holds 1000 bytes of records where 1524 belong.",
        "Records file: long.dat |   Could not be read: it is damaged: it holds 1528 bytes of records where 1524 belong.",
        "Records file: folder.dat |   Could not be read: it is not a file.",
        "Records file: empty.dat | Last saved:   " + SAVED_TEXT,
        "Records file: last.dat | Last saved:   " + SAVED_TEXT,
    }));
    // Index of the last file's heading, so Zoë is found there and not in first.dat, which holds
    // her too.
    const size_t last =
        static_cast<size_t>(std::find(lines.begin(), lines.end(), "Records file: last.dat") - lines.begin());
    expect_text_rows(text_child(lines, ZOE), zoe_rows(false));
    expect_text_rows(text_child(lines, ZOE, last), zoe_rows(true));
    EXPECT_NE(std::find(lines.begin(), lines.end(), "  No students in this file."), lines.end());

    // The CSV has the rows of the two good files; the page names the bad ones too.
    const test_support::ProcessResult csv = report(dir, {"--format", "csv", "first.dat", "missing.dat", "last.dat"});
    EXPECT_EQ(csv.status, 1);
    // Rows only for the two readable files, three children each; the missing file gives none but
    // still makes the status 1.
    EXPECT_EQ(parse_csv(csv.out).size(), 1u + 2 * 3 * ACTIVITY_ROWS);
    const test_support::ProcessResult html = report(dir, {"--format=html", "first.dat", "short.dat"});
    EXPECT_EQ(html.status, 1);
    EXPECT_NE(html.out.find("<p class=\"problem\">Could not be read: it is damaged"), std::string::npos);
}

// The modification time to the nanosecond together with the content, so a write of the very same
// bytes would still change the result.
std::string file_state(const fs::path& path) {
    struct stat s {};
    ::stat(path.c_str(), &s);
    return std::to_string(s.st_mtim.tv_sec) + "." + std::to_string(s.st_mtim.tv_nsec) + " " +
           test_support::read_text(path);
}

// Sorted, since directory iteration follows no fixed order.
std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(Report, TheRecordsFileIsOnlyRead) {
    const fs::path dir = test_support::fresh_dir("report-read-only");
    const fs::path records = put_records(dir, "TLYBRECS.DAT", played_records().after_graph);
    // Read-only for everyone, so opening the records for writing would fail.
    fs::permissions(records, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const std::string before = file_state(records);
    const std::vector<std::string> names = names_in(dir);

    // The running program may hold a lock on its records: the report neither
    // takes one nor waits for one.
    const int held = ::open(records.c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    const test_support::ProcessResult r = report(dir, {});
    EXPECT_EQ(r.status, 0) << r.err;
    expect_text_rows(text_child(lines_of(r.out), ANN), ann_rows());

    // A report is never written over a records file, even when asked to.
    fs::permissions(records, fs::perms::owner_write, fs::perm_options::add);
    const test_support::ProcessResult over = report(dir, {"-o", "TLYBRECS.DAT", "--format", "text"});
    // Status 2, as for the refused options below, and nothing written.
    EXPECT_EQ(over.status, 2);
    EXPECT_EQ(over.err, "tallybrook: the report would replace the records file TLYBRECS.DAT; nothing was written.\n");
    ::close(held);

    // Same time and same bytes: the report did not even rewrite the file.
    EXPECT_EQ(file_state(records), before);   // the same bytes, saved at the same moment
    EXPECT_EQ(names_in(dir), names);   // no temporary or lock file left behind
}

TEST(Report, OutputFileAndFormatOptions) {
    const fs::path dir = test_support::fresh_dir("report-options");
    put_records(dir, "TLYBRECS.DAT", played_records().before_graph);
    struct OptionCase {
        std::vector<std::string> args;
        const char* output;   // the file written, or "" for standard output
        const char* starts;   // how the report begins
    };
    // The format follows the output name's extension, in either case as "R.HTM" shows; --format
    // wins over the extension, as with csv.txt; without -o the report goes to standard output.
    const OptionCase cases[] = {
        {{"-o", "r.html"}, "r.html", "<!DOCTYPE html>"},
        {{"-o", "R.HTM"}, "R.HTM", "<!DOCTYPE html>"},
        {{"-o", "r.csv"}, "r.csv", "File,Last saved,"},
        {{"-o", "r.txt"}, "r.txt", "Progress report\n"},
        {{"--format", "csv", "-o", "csv.txt"}, "csv.txt", "File,Last saved,"},
        {{"--format", "text"}, "", "Progress report\n"},
        {{"--format", "html", "TLYBRECS.DAT"}, "", "<!DOCTYPE html>"},
    };
    for (const OptionCase& c : cases) {
        // First and last arguments are enough to tell the cases apart.
        SCOPED_TRACE(c.args.front() + " " + c.args.back());
        const test_support::ProcessResult r = report(dir, c.args);
        EXPECT_EQ(r.status, 0) << r.err;
        const std::string written = *c.output ? test_support::read_text(dir / c.output) : r.out;
        EXPECT_EQ(written.rfind(c.starts, 0), 0u);
        if (*c.output) {
            // When a file is written, nothing goes to standard output.
            EXPECT_EQ(r.out, "");
        }
        // The converted name is present in every format.
        EXPECT_NE(written.find("Zo\xC3\xAB"), std::string::npos);
    }

    struct RefusedCase {
        std::vector<std::string> args;
        const char* message;
    };
    // These run the program directly, so --report appears only where the case gives it; without
    // it, a file name is an unknown option and --format is refused.
    const RefusedCase refused[] = {
        {{"--report", "-o", "r.pdf"}, "cannot tell the report format from 'r.pdf'; add --format"},
        {{"--report", "--format", "pdf"}, "unknown report format 'pdf'"},
        {{"--report", "-o"}, "option -o needs a value"},
        {{"--format", "csv"}, "--format and -o work only with --report"},
        {{"TLYBRECS.DAT"}, "unknown option 'TLYBRECS.DAT'"},
    };
    for (const RefusedCase& c : refused) {
        std::vector<std::string> args = {TALLYBROOK_BIN};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const test_support::ProcessResult r = test_support::run(args, dir);
        // Every refusal exits with status 2 and begins standard error with the program's name.
        EXPECT_EQ(r.status, 2) << c.message;
        EXPECT_EQ(r.err.rfind(std::string("tallybrook: ") + c.message + "\n", 0), 0u) << r.err;
    }
    // The refused -o r.pdf left no file behind.
    EXPECT_FALSE(fs::exists(dir / "r.pdf"));
}

}  // namespace
}  // namespace report_test
