// SPDX-License-Identifier: GPL-3.0-or-later
// The progress report for parents and teachers: what records files say
// about each student, activity by activity, as plain text for the terminal,
// CSV for spreadsheets or a self-contained HTML page with a bar chart per
// child. Records files are only read, never locked and never written.
#pragma once

#include <ctime>
#include <cstdint>
#include <string>
#include <vector>

#include "records/activity_table.h"
#include "records/student_table.h"  // pc_text_to_utf8

enum class ReportFormat { text, csv, html };

// How the sets of an activity went. The records keep only the totals of all
// sets, so this is the share of right answers over every set played.
enum class ShareBand {
    none,   // no set played yet
    low,    // under half right
    fair,   // half right or more, under the share that moves a child up
    good,   // 74 per cent or more right: the share that moves a child up a level
};

struct ActivityProgress {
    const char* label;   // the activity graph's label
    int level;           // as the activity graph shows it: never above the top level
    int top_level;
    const char* meaning = "";  // what the level shown asks, in words
    bool finished;       // the stored level is above the top: the top level's set was passed
    long right, tried;   // totals over every set
    int percent;         // right * 100 / tried, rounded to the nearest; -1 before the first set
    ShareBand band;
    bool played;         // a set was recorded (or the history tells of one)
    // From the progress history, when there is one: when the activity was
    // first and last played (0: the history does not say), and the level
    // after each set, oldest first, starting with the level before the
    // first set.
    std::time_t first_played;
    std::time_t last_played;
    std::vector<int> levels;
};

// What each level of each activity asks, in words ("sums up to 7 with
// blocks"), by the activity graph's rows; levels past an activity's top level
// are empty.
constexpr int LEVEL_MEANING_LEVELS = 9;   // the highest top level
constexpr int LEVEL_MEANING_SIZE = 64;
extern const char level_meanings[ACTIVITY_ROWS][LEVEL_MEANING_LEVELS][LEVEL_MEANING_SIZE];
// The words of one level, or "" for a row or level out of the table.
const char* level_meaning(int row, int level);

struct StudentProgress {
    int record = 0;      // 1 to 3: the record in its file
    std::string name;    // first and last name in UTF-8, without control characters
    ActivityProgress activities[ACTIVITY_ROWS];
};

// One records file as the report sees it.
struct RecordsReport {
    std::string path;     // as given, made safe to print
    bool readable = false;
    std::string problem;  // why it could not be read (when not readable)
    std::time_t saved = 0;  // when the file was last written
    std::vector<StudentProgress> students;  // empty records are left out
    bool history = false;   // a progress history beside it told of at least one set
};

// Reads a records file for the report: opened for reading only, with no lock
// taken or waited for, so the report works while the program runs. The
// progress history beside it (records/history.h) adds when each activity was
// last played and its levels over time (of a history past 8 MiB, its last
// 8 MiB); its lines that are no set, or the sets of another child than the
// one now in the record, are passed over.
RecordsReport read_records_report(const std::string& path);

// The same from bytes held in memory: `name` stands for the file's path,
// `saved` for when it was written, `history_text` for its progress history
// ("" when there is none).
RecordsReport records_report_from_bytes(const std::string& name, const std::vector<uint8_t>& bytes,
                                        std::time_t saved, const std::string& history_text);

// Reads the history's text into a report of the same records file.
void add_history(RecordsReport& report, const std::string& history_text);

// Text that is safe on a terminal: invalid UTF-8 bytes and control
// characters (C0, DEL and C1) become '?'.
std::string printable_text(const std::string& text);

// The plain-words summary of a student: how many sets were played, which
// activities are finished or at their top level, and which had the lowest
// share right, where that points somewhere: among the activities with two
// sets or more, when it is under the share that moves a child up and under
// another activity's share (all the activities of that lowest share are
// named).
std::string summary_words(const StudentProgress& student);

std::string html_escape(const std::string& text);
// A CSV field as RFC 4180 quotes it; text that a spreadsheet would take for
// a formula (a start of =, +, -, @, tab or carriage return) gets a leading '.
std::string csv_field(const std::string& text);

// Times are written with their day ("Sat 14 Mar 2026, 09:26") in the zone
// of the machine that makes the report; `name_zone` adds the zone's name
// ("09:26 UTC") for a report read elsewhere, as the school server's is. The
// CSV writes them as spreadsheets read them ("2026-03-14 09:26").
std::string format_report(const std::vector<RecordsReport>& files, ReportFormat format, bool name_zone = false);

// The format an output file's name asks for: .txt, .csv, .html or .htm.
// False when the name says nothing.
bool format_from_file_name(const std::string& path, ReportFormat& format);

// The report command: reads every file (each unreadable one is named on
// standard error and the others are still reported) and writes the report to
// `output`, or standard output when it is empty. Status 0, or 1 when a file
// could not be read or the report could not be written, 2 when `output`
// would land on records (nothing is written then).
int run_report(const std::vector<std::string>& files, ReportFormat format, const std::string& output);
