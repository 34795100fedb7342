// SPDX-License-Identifier: GPL-3.0-or-later
// The three student records held in memory for the whole run, in the byte
// layout of the records file.
#pragma once

#include <cstdint>
#include <string>

constexpr int STUDENT_COUNT = 3;
constexpr int NAME_SIZE = 18;
constexpr int WORD_NAME_COUNT = 12;
constexpr int WORD_NAME_SIZE = 12;
constexpr int ENCOURAGING_COUNT = 12;
constexpr int ENCOURAGING_SIZE = 20;
constexpr int SLOT_COUNT = 14;
constexpr int RECORD_SIZE = 508;
constexpr int TABLE_SIZE = STUDENT_COUNT * RECORD_SIZE;  // 1524

struct ProgressSlot {
    int16_t level;   // current level of the activity, 1 upwards
    int16_t right;   // problems answered right in all recorded sets
    int16_t tried;   // problems counted as tried, 4 per recorded set
};

struct StudentRecord {
    char first_name[NAME_SIZE];   // empty first name: the record is empty
    char last_name[NAME_SIZE];
    char word_problem_names[WORD_NAME_COUNT][WORD_NAME_SIZE];
    char encouraging_words[ENCOURAGING_COUNT][ENCOURAGING_SIZE];
    ProgressSlot progress[SLOT_COUNT];
    int16_t spare_a;              // 1 in a fresh record
    int16_t spare_b;              // 100 in a fresh record
};

struct StudentTable {
    StudentRecord records[STUDENT_COUNT];
};

static_assert(sizeof(ProgressSlot) == 6);
static_assert(sizeof(StudentRecord) == RECORD_SIZE);
static_assert(sizeof(StudentTable) == TABLE_SIZE);

extern StudentTable students;

// Slots of the activities.
enum ActivitySlot : int {
    SLOT_COUNTING = 0,
    SLOT_ADD = 1,
    SLOT_SUBTRACT = 2,
    SLOT_MULTIPLY = 3,
    SLOT_MORE_OR_LESS = 4,
    SLOT_TELL_TIME = 5,
    SLOT_WORD_ADD = 6,
    SLOT_WORD_SUBTRACT = 7,
    SLOT_WORD_TIMES = 8,
};

// The record of the signed-in student.
StudentRecord& current_record();

// Progress word `index` of a record: slot index / 3, field index % 3
// (0 level, 1 right, 2 tried).
int16_t& progress_word(StudentRecord& record, int index);

bool record_is_empty(const StudentRecord& record);

// Text fields come from the file and may lack their NUL. Readers take a
// field's text only up to its NUL or the end of the field; the bytes
// themselves are kept as they are and written back unchanged.
int field_length(const char* field, int size);
// Copies a field's text into `out` (out_size bytes), always NUL-terminated,
// cut to out_size - 1 characters.
void copy_field_text(char* out, int out_size, const char* field, int size);
template <int N, int M>
void copy_field_text(char (&out)[N], const char (&field)[M]) { copy_field_text(out, N, field, M); }

// A text field of a record (up to its NUL or the end of the field), from the
// PC character set to UTF-8; control characters become '?'.
std::string pc_text_to_utf8(const char* field, int size);
