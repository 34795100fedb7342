// SPDX-License-Identifier: GPL-3.0-or-later
// A record's fields as bytes: no table of the run, no signed-in student.
#include "records/student_table.h"

#include "platform/console.h"

// Three words to a slot: index 7 is slot 2 (7 / 3), word 1 (7 % 3), its right count.
int16_t& progress_word(StudentRecord& record, int index) {
    ProgressSlot& slot = record.progress[index / 3];
    switch (index % 3) {
    case 0: return slot.level;
    case 1: return slot.right;
    default: return slot.tried;
    }
}

bool record_is_empty(const StudentRecord& record) { return record.first_name[0] == '\0'; }

// Counts up to the first NUL, or the whole size when the field is filled without one.
int field_length(const char* field, int size) {
    int length = 0;
    while (length < size && field[length] != '\0') ++length;
    return length;
}

// Cut to out_size - 1 bytes so the copy always ends with a NUL; nothing is written when out_size
// is 0 or less.
void copy_field_text(char* out, int out_size, const char* field, int size) {
    if (out_size <= 0) return;
    int length = field_length(field, size);
    if (length > out_size - 1) length = out_size - 1;
    for (int i = 0; i < length; ++i) out[i] = field[i];
    out[length] = '\0';
}

std::string pc_text_to_utf8(const char* field, int size) {
    std::string out;
    const int length = field_length(field, size);
    for (int i = 0; i < length; ++i) {
        const uint32_t code_point = pc::pc_charset_code_point(static_cast<unsigned char>(field[i]));
        // Characters below 0x20 and from 0x7F to 0x9F come out as '?'.
        const bool control = code_point < 0x20 || (code_point >= 0x7F && code_point < 0xA0);
        pc::append_utf8(out, control ? '?' : code_point);
    }
    return out;
}
