// SPDX-License-Identifier: GPL-3.0-or-later
// The records' bytes: the StudentTable encoded as the records file holds
// it, decoded from it, and checked. Links without the graphics library or
// the program's screens.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "records/student_table.h"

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


// A record in its fresh state: no names, level 1 everywhere, the default
// word-problem names and encouraging words.
void make_fresh_record(StudentRecord& record);
// The same with other default texts (a language's), each cut to its field.
void make_fresh_record(StudentRecord& record, const char* const (&word_names)[WORD_NAME_COUNT],
                       const char* const (&encouraging_words)[ENCOURAGING_COUNT]);
