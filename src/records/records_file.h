// The records file TLYBRECS.DAT and the fresh state of a record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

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
//   empty or relative XDG_DATA_HOME means $HOME/.local/share;
// - neither: TLYBRECS.DAT in the current directory.
// Returns "" when --user-records is asked and HOME is not set either.
std::string records_path_for(const RecordsPlace& place);

// The file load_records() and save_records() use: TLYBRECS.DAT unless the
// start-up set another path from records_path_for().
extern std::string records_path;

// For --user-records: creates the file's directory (and its parents) and, when
// there is no file yet, writes one of three fresh records. False, with a
// message in *error, when that cannot be done. An existing file is never
// touched.
bool prepare_user_records(const std::string& path, std::string* error);

// Writes a file of three fresh records, the empty state of the program.
// False when it cannot be written.
bool write_fresh_records(const std::string& path);

extern const char default_word_names[WORD_NAME_COUNT][WORD_NAME_SIZE];
extern const char default_encouraging_words[ENCOURAGING_COUNT][ENCOURAGING_SIZE];

// The file's encoding: every table byte 0x0A is written as 0x0D 0x0A.
std::vector<uint8_t> encode_table(const StudentTable& table);
// Reading: a 0x0D directly followed by 0x0A is dropped; missing bytes stay 0.
void decode_table(const std::vector<uint8_t>& file, StudentTable& table);
// How many table bytes the whole file holds by that reading rule: TABLE_SIZE
// for a file the program wrote, more when something follows the table.
size_t decoded_size(const std::vector<uint8_t>& file);

// True when the bytes are a records file as the program writes one: the
// encoding of one whole table, with every 0x0A after its 0x0D and nothing
// missing or left over. A file offered in place of the records is checked so.
bool is_records_file(const std::vector<uint8_t>& file);

// The most bytes of the file that reading can use: every table byte written
// as 0x0D 0x0A, and one more to see whether a last 0x0D is followed by 0x0A.
// Anything after them is ignored.
constexpr size_t RECORDS_READ_LIMIT = 2 * TABLE_SIZE + 1;

// Fills the StudentTable from the file and holds the file for the rest of the
// run; ends the program when it is missing (after telling on standard error
// how to make one), is no file, cannot be read or is in use by another program.
void load_records();
// Writes the StudentTable; false when the file could not be written (the old
// file is then left as it was).
bool save_records();

void make_fresh_record(StudentRecord& record);
