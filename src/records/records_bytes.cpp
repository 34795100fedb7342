// SPDX-License-Identifier: GPL-3.0-or-later
// The records' bytes: the StudentTable as the records file holds it, and
// the check that bytes are such a file. Nothing here draws or touches a
// file, so the report, the web page's check of an offered file and other
// tools link it alone.
#include "records/records_bytes.h"

#include <cstring>

const char default_word_names[WORD_NAME_COUNT][WORD_NAME_SIZE] = {
    "Susan", "Brian", "James", "Jacob", "Taryn", "Maya",
    "John", "Nicky", "Sarah", "Kristy", "Jessa", "Peter",
};

const char default_encouraging_words[ENCOURAGING_COUNT][ENCOURAGING_SIZE] = {
    "Yes! Yes!", "Zowie Bingo!", "Excellent !", "Very Good !",
    "You got it!", "That's it!", "All right!", "Good for you!",
    "Yes!", "That's right!", "Terrific!", "Cool !",
};

namespace {

constexpr uint8_t LINE_FEED = 0x0A;
constexpr uint8_t CARRIAGE_RETURN = 0x0D;

// The table's bytes in file order. Integers are written least significant
// byte first whatever the machine's own order.
void put_word(uint8_t*& out, int16_t value) {
    // Going through uint16_t keeps the bits of a negative value: -1 is written as FF FF.
    const auto bits = static_cast<uint16_t>(value);
    *out++ = static_cast<uint8_t>(bits & 0xFF);
    *out++ = static_cast<uint8_t>(bits >> 8);
}

int16_t get_word(const uint8_t*& in) {
    // Example: bytes 34 12 read as 0x1234.
    const auto bits = static_cast<uint16_t>(in[0] | (in[1] << 8));
    in += 2;
    return static_cast<int16_t>(bits);
}

// The whole field is copied, the bytes after its NUL too, so they survive a save.
void put_bytes(uint8_t*& out, const char* field, int size) {
    std::memcpy(out, field, static_cast<size_t>(size));
    out += size;
}

void get_bytes(const uint8_t*& in, char* field, int size) {
    std::memcpy(field, in, static_cast<size_t>(size));
    in += size;
}

// Each record in file order: first and last name, the word-problem names, the encouraging words,
// each slot's level, right and tried, then spare_a and spare_b; bytes_to_table reads the same
// order, and the two must change together.
void table_to_bytes(const StudentTable& table, uint8_t* out) {
    for (const StudentRecord& record : table.records) {
        put_bytes(out, record.first_name, NAME_SIZE);
        put_bytes(out, record.last_name, NAME_SIZE);
        for (const auto& name : record.word_problem_names) put_bytes(out, name, WORD_NAME_SIZE);
        for (const auto& words : record.encouraging_words) put_bytes(out, words, ENCOURAGING_SIZE);
        for (const ProgressSlot& slot : record.progress) {
            put_word(out, slot.level);
            put_word(out, slot.right);
            put_word(out, slot.tried);
        }
        put_word(out, record.spare_a);
        put_word(out, record.spare_b);
    }
}

void bytes_to_table(const uint8_t* in, StudentTable& table) {
    for (StudentRecord& record : table.records) {
        get_bytes(in, record.first_name, NAME_SIZE);
        get_bytes(in, record.last_name, NAME_SIZE);
        for (auto& name : record.word_problem_names) get_bytes(in, name, WORD_NAME_SIZE);
        for (auto& words : record.encouraging_words) get_bytes(in, words, ENCOURAGING_SIZE);
        for (ProgressSlot& slot : record.progress) {
            slot.level = get_word(in);
            slot.right = get_word(in);
            slot.tried = get_word(in);
        }
        record.spare_a = get_word(in);
        record.spare_b = get_word(in);
    }
}

}  // namespace

// Example: table bytes 41 0A become 41 0D 0A; a 0x0D not followed by 0x0A is written as it is.
std::vector<uint8_t> encode_table(const StudentTable& table) {
    uint8_t raw[TABLE_SIZE];
    table_to_bytes(table, raw);
    std::vector<uint8_t> file;
    file.reserve(TABLE_SIZE + 64);
    for (uint8_t byte : raw) {
        if (byte == LINE_FEED) file.push_back(CARRIAGE_RETURN);
        file.push_back(byte);
    }
    return file;
}

// A table byte 0x0D before a 0x0A is written 0D 0D 0A; only the second 0x0D stands just before the
// 0x0A, so only it is dropped and 0D 0A comes back. Bytes past TABLE_SIZE are not read.
void decode_table(const std::vector<uint8_t>& file, StudentTable& table) {
    uint8_t raw[TABLE_SIZE] = {};
    size_t filled = 0;
    for (size_t i = 0; i < file.size() && filled < TABLE_SIZE; ++i) {
        const bool line_end = file[i] == CARRIAGE_RETURN && i + 1 < file.size() && file[i + 1] == LINE_FEED;
        if (!line_end) raw[filled++] = file[i];
    }
    bytes_to_table(raw, table);
}

// Counts as decode_table reads but with no cap, so a longer file gives more than TABLE_SIZE.
size_t decoded_size(const std::vector<uint8_t>& file) {
    size_t size = 0;
    for (size_t i = 0; i < file.size(); ++i) {
        const bool line_end = file[i] == CARRIAGE_RETURN && i + 1 < file.size() && file[i + 1] == LINE_FEED;
        if (!line_end) ++size;
    }
    return size;
}

// The round trip must give back the same bytes: a 0x0A without its 0x0D would come back with one,
// a short file would come back at full length, and bytes after the table would not come back at
// all.
bool is_records_file(const std::vector<uint8_t>& file) {
    StudentTable table{};
    decode_table(file, table);
    return encode_table(table) == file;
}


namespace {

// Every slot becomes level 1 with 0 right and 0 tried; only the first byte of each name is
// cleared.
void reset_record(StudentRecord& record) {
    for (ProgressSlot& slot : record.progress) slot = ProgressSlot{1, 0, 0};
    record.spare_a = 1;
    record.spare_b = 100;
    record.first_name[0] = '\0';
    record.last_name[0] = '\0';
}

// A default text goes in with its NUL, cut to leave room for it; the bytes
// behind it stay.
void put_default(char* field, int size, const char* text) {
    // Example: a 15-letter text in a field of size 12 keeps 11 letters and the NUL.
    size_t length = std::strlen(text);
    if (length > static_cast<size_t>(size - 1)) length = static_cast<size_t>(size - 1);
    std::memcpy(field, text, length);
    field[length] = '\0';
}

} // namespace

// The English defaults from the tables above, each put in by put_default.
void make_fresh_record(StudentRecord& record) {
    reset_record(record);
    for (int i = 0; i < WORD_NAME_COUNT; ++i)
        put_default(record.word_problem_names[i], WORD_NAME_SIZE, default_word_names[i]);
    for (int i = 0; i < ENCOURAGING_COUNT; ++i)
        put_default(record.encouraging_words[i], ENCOURAGING_SIZE, default_encouraging_words[i]);
}

void make_fresh_record(StudentRecord& record, const char* const (&word_names)[WORD_NAME_COUNT],
                       const char* const (&encouraging_words)[ENCOURAGING_COUNT]) {
    reset_record(record);
    for (int i = 0; i < WORD_NAME_COUNT; ++i) put_default(record.word_problem_names[i], WORD_NAME_SIZE, word_names[i]);
    for (int i = 0; i < ENCOURAGING_COUNT; ++i)
        put_default(record.encouraging_words[i], ENCOURAGING_SIZE, encouraging_words[i]);
}
