// SPDX-License-Identifier: GPL-3.0-or-later
// The records file TLYBRECS.DAT and the fresh state of a record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/files.h"
#include "records/records_bytes.h"
#include "records/student_table.h"

extern const char* const RECORDS_FILE_NAME;  // "TLYBRECS.DAT"

// Where the records file is kept, as the command line asks.
struct RecordsPlace {
    std::string file;            // --records FILE: that file; "" not asked
    bool user_records = false;   // --user-records: the per-user data directory
};

// The one rule for finding the records file; everything that reads or writes
// the records (the start-up, --new-records, --report) takes its path here:
// - --records FILE: FILE, as given (relative to the current directory);
// - --user-records: $XDG_DATA_HOME/tallybrook/TLYBRECS.DAT, where an unset,
//   empty or relative XDG_DATA_HOME means $HOME/.local/share (an unset,
//   empty or relative HOME: no place, "");
// - neither: TLYBRECS.DAT in the current directory.
// Returns "" when --user-records is asked and HOME names no folder either.
std::string records_path_for(const RecordsPlace& place);

// The file load_records() and save_records() use: TLYBRECS.DAT unless the
// start-up set another path from records_path_for().
extern std::string records_path;

// --no-lock: the records are used without a lock where none can be taken
// (the adult makes sure no other program uses them meanwhile).
extern bool records_without_lock;

// For --user-records: creates the file's directory (and its parents) and, when
// there is no file yet, writes one of three fresh records. False, with a
// message in *error, when that cannot be done. An existing file is never
// touched.
bool prepare_user_records(const std::string& path, std::string* error);

// A fresh record (make_fresh_record) whose default word-problem names and
// encouraging words are the language's: the program's own new records are
// made so, the records' data alone keeps the English ones.
void make_fresh_record_in_language(StudentRecord& record);

// Makes a file of three fresh records, the empty state of the program,
// unless a file of that name is there already (which is left as it is).
pc::CreatedFile write_fresh_records(const std::string& path);

// True when writing `output` (a trace, the report, a folder of screenshots)
// would land on records: it is one of the `records` files by the file
// itself (another name, a link, another folder's path to it), or it holds a
// records file already (for a folder: a picture in it does).
bool output_lands_on_records(const std::string& output, const std::vector<std::string>& records);

// Fills the StudentTable from the file and holds the file for the rest of the
// run; ends the program when it is missing (after telling on standard error
// how to make one), is no file, cannot be read or is in use by another program.
void load_records();
// Writes the StudentTable; false when the file could not be written (the old
// file is then left as it was).
bool save_records();

