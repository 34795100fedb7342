// SPDX-License-Identifier: GPL-3.0-or-later
// The progress history: one line per finished set, appended to a text file
// beside the records file, for the adults' report. The program only ever
// adds to it and never reads it back; the records file does not depend on it.
//
// The file is named as the records file with ".history" after it
// (TLYBRECS.DAT.history). It is UTF-8 text; a line starting with '#' is a
// note (the first line of a new file says what the columns are). Every other
// line is one set, its fields separated by tabs:
//   time         local date and time with its offset, 2026-03-02T16:05:09+01:00
//   record       1, 2 or 3: the child's record in the records file
//   name         first and last name, as the report prints them
//   activity     the activity graph's label ("Add", "Tell Time", ...)
//   level before the activity's level when the set began
//   level after  and when it ended (one more when the set moved the child up)
//   right        problems answered right in the set
//   problems     problems in the set
#pragma once

#include <cstddef>
#include <ctime>
#include <string>

// The history file beside the records file `records_path`.
std::string history_path_for(const std::string& records_path);

// What one line of the history says.
struct HistoryLine {
    std::time_t when = 0;
    int record = 0;         // 1 to 3
    std::string name;
    std::string activity;
    int level_before = 0, level_after = 0;
    int right = 0, problems = 0;
};

// The line for a set, with its line end.
std::string history_line_text(const HistoryLine& line);
// Reads one line (without its line end); false for a note, an empty line or
// a line that is not a set as history_line_text writes one.
bool parse_history_line(const std::string& text, HistoryLine& line);

// Adds a line to the history file: created when missing, written with one
// write, flushed to the disk. The history keeps the records file's rule for
// the file it names: a symbolic link to a regular file is followed, nothing
// is made through a link whose file is missing, and nothing but a regular
// file is written (a folder, a device or a FIFO in its place is left as it
// is). Anything that goes wrong (no such folder, no permission, a full disk,
// such a file in its place) is ignored: the history never stops a child's
// set. A last line cut short (a power cut during a write) is ended first, so
// that the new line stands on its own. True when the line was written.
bool append_history(const std::string& records_path, const HistoryLine& line);

// The history's text for the report: the whole file, or when it is longer
// than `limit` bytes its last `limit` bytes from the first line that starts
// in them, so that the latest sets are always read. Nothing but a regular
// file is read, and nothing waits (a FIFO in its place has no writer). False
// when there is no history to read.
bool read_history(const std::string& records_path, size_t limit, std::string& text);
