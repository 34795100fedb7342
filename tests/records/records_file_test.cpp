// SPDX-License-Identifier: GPL-3.0-or-later
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/backend.h"
#include "records/records_file.h"
#include "records/student_table.h"
#include "shell/session_state.h"
#include "support/records_fixture.h"
#include "support/scenario.h"
#include "support/test_paths.h"

namespace {

using records_fixture::fresh_table;
using records_fixture::read_bytes;
using records_fixture::ScratchDir;
using records_fixture::write_bytes;

std::vector<uint8_t> table_bytes(const StudentTable& table) {
    const auto* p = reinterpret_cast<const uint8_t*>(&table);
    return {p, p + sizeof table};
}

bool same_table(const StudentTable& a, const StudentTable& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// --- Encoding ----------------------------------------------------------------

// Where the words of a fresh record land in the file, least significant byte
// first, and the bytes of its texts.
TEST(RecordsFileEncoding, FreshRecordsHaveTheFileLayout) {
    const std::vector<uint8_t> file = encode_table(fresh_table());
    ASSERT_EQ(file.size(), static_cast<size_t>(TABLE_SIZE));
    struct Expect { int offset; std::vector<uint8_t> bytes; };
    const Expect cases[] = {
        {0, {0}},                                   // first name empty
        {18, {0}},                                  // last name empty
        {36, {'S', 'u', 's', 'a', 'n', 0}},         // word-problem name 0
        {36 + 11 * 12, {'P', 'e', 't', 'e', 'r', 0}},
        {180, {'Y', 'e', 's', '!', ' ', 'Y', 'e', 's', '!', 0}},
        {180 + 11 * 20, {'C', 'o', 'o', 'l', ' ', '!', 0}},
        {420, {1, 0, 0, 0, 0, 0}},                  // slot 0: level 1, right 0, tried 0
        {420 + 13 * 6, {1, 0, 0, 0, 0, 0}},         // slot 13
        {504, {1, 0, 100, 0}},                      // spare_a, spare_b
        {2 * RECORD_SIZE + 504, {1, 0, 100, 0}},    // record 2
    };
    for (const Expect& c : cases) {
        SCOPED_TRACE(c.offset);
        const std::vector<uint8_t> got(file.begin() + c.offset, file.begin() + c.offset + static_cast<long>(c.bytes.size()));
        EXPECT_EQ(got, c.bytes);
    }
}

// Words holding the bytes the file treats specially: each 0x0A becomes
// 0x0D 0x0A in the file, and every table reads back byte for byte.
TEST(RecordsFileEncoding, SpecialBytesRoundTrip) {
    struct Word { int record, index; int16_t value; };
    struct Case { const char* name; std::vector<Word> words; int line_feeds; };
    const Case cases[] = {
        {"right 10 in two slots", {{0, 1 * 3 + 1, 10}, {2, 8 * 3 + 1, 10}}, 2},
        {"right 13", {{1, 4 * 3 + 1, 13}}, 0},
        {"right 26", {{1, 4 * 3 + 1, 26}}, 0},
        {"level 10 in the last word of the table", {{2, 13 * 3 + 2, 10}}, 1},
        {"0x0D then 0x0A inside a word", {{0, 0, 0x0A0D}}, 1},
        {"0x0A then 0x0D, then a 0x0A", {{1, 2 * 3 + 2, 0x0D0A}, {1, 3 * 3, 0x0D0A}}, 2},
        {"0x0D 0x0D 0x0A", {{0, 5 * 3 + 1, 0x0D0D}, {0, 5 * 3 + 2, 0x0A}}, 1},
        {"0x1A and 0x0D 0x1A", {{2, 0, 0x1A}, {2, 1, 0x1A0D}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StudentTable table = fresh_table();
        for (const Word& w : c.words) progress_word(table.records[w.record], w.index) = w.value;
        const std::vector<uint8_t> file = encode_table(table);
        EXPECT_EQ(file.size(), static_cast<size_t>(TABLE_SIZE + c.line_feeds));
        for (size_t i = 0; i < file.size(); ++i) {
            if (file[i] == 0x0A) {
                EXPECT_TRUE(i > 0 && file[i - 1] == 0x0D) << "bare 0x0A at " << i;
            }
        }

        StudentTable back;
        std::memset(&back, 0xEE, sizeof back);
        decode_table(file, back);
        EXPECT_TRUE(same_table(back, table));
        EXPECT_EQ(encode_table(back), file);
    }
}

// The words are written least significant byte first, whatever the value.
TEST(RecordsFileEncoding, WordsAreLittleEndian) {
    StudentTable table = fresh_table();
    progress_word(table.records[1], 2 * 3 + 1) = 0x1234;   // right of slot 2
    progress_word(table.records[1], 2 * 3 + 2) = -2;       // tried of slot 2
    const std::vector<uint8_t> file = encode_table(table);
    const int at = RECORD_SIZE + 420 + 2 * 6 + 2;
    EXPECT_EQ(file[at], 0x34);
    EXPECT_EQ(file[at + 1], 0x12);
    EXPECT_EQ(file[at + 2], 0xFE);
    EXPECT_EQ(file[at + 3], 0xFF);
}

// --- Reading short, empty and odd files ---------------------------------------

TEST(RecordsFileDecoding, ShortEmptyAndLongFiles) {
    const StudentTable fresh = fresh_table();
    const std::vector<uint8_t> full = encode_table(fresh);
    const std::vector<uint8_t> zero(TABLE_SIZE, 0);

    struct Case { const char* name; std::vector<uint8_t> file; std::vector<uint8_t> table; };
    std::vector<Case> cases;
    cases.push_back({"empty file", {}, zero});
    {
        std::vector<uint8_t> expect = zero;
        std::copy(full.begin(), full.begin() + RECORD_SIZE, expect.begin());
        cases.push_back({"only record 0", {full.begin(), full.begin() + RECORD_SIZE}, expect});
    }
    {
        std::vector<uint8_t> expect = zero;
        std::copy(full.begin(), full.begin() + 100, expect.begin());
        cases.push_back({"cut inside record 0", {full.begin(), full.begin() + 100}, expect});
    }
    {
        std::vector<uint8_t> file = full;
        file.insert(file.end(), {0x0D, 0x0A, 'x', 'y'});
        cases.push_back({"bytes after the table are ignored", file, table_bytes(fresh)});
    }
    {
        std::vector<uint8_t> expect = zero;
        expect[0] = 'A';
        expect[1] = 0x0D;
        cases.push_back({"a last 0x0D is data", {'A', 0x0D}, expect});
    }
    {
        std::vector<uint8_t> expect = zero;
        expect[0] = 0x0D;
        expect[1] = 0x1A;
        expect[2] = 0x0A;
        expect[3] = 'B';
        cases.push_back({"0x1A does not end the file", {0x0D, 0x1A, 0x0D, 0x0A, 'B'}, expect});
    }

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StudentTable table;
        std::memset(&table, 0xEE, sizeof table);   // what an earlier load left
        decode_table(c.file, table);
        EXPECT_EQ(table_bytes(table), c.table);
    }

    // An empty file: three empty records, every level 0.
    StudentTable table = fresh_table();
    decode_table({}, table);
    for (StudentRecord& record : table.records) {
        EXPECT_TRUE(record_is_empty(record));
        for (int i = 0; i < SLOT_COUNT * 3; ++i) EXPECT_EQ(progress_word(record, i), 0);
    }
}

// --- Fresh records and text fields --------------------------------------------

// A file offered in place of the records: what the program writes is taken,
// anything shorter, longer or with a line feed of its own is not.
TEST(RecordsFileCheck, OnlyTheEncodingOfAWholeTableIsARecordsFile) {
    StudentTable with_line_feeds = fresh_table();
    with_line_feeds.records[1].progress[3].level = 0x0A0A;
    with_line_feeds.records[2].first_name[0] = '\r';
    with_line_feeds.records[2].first_name[1] = '\n';
    const std::vector<uint8_t> fresh = encode_table(fresh_table());
    const std::vector<uint8_t> special = encode_table(with_line_feeds);
    ASSERT_GT(special.size(), fresh.size());

    auto without_carriage_return = special;
    for (size_t i = 1; i < without_carriage_return.size(); ++i) {
        if (without_carriage_return[i] == 0x0A) {
            without_carriage_return.erase(without_carriage_return.begin() + static_cast<long>(i) - 1);
            break;
        }
    }
    const std::vector<uint8_t> one_short(fresh.begin(), fresh.end() - 1);
    auto one_over = fresh;
    one_over.push_back(0);
    auto raw_with_line_feeds = table_bytes(with_line_feeds);  // the table's bytes, not encoded
    std::vector<uint8_t> text_lines;
    while (text_lines.size() < fresh.size()) {
        const std::string line = "Ann Lee 4\n";
        text_lines.insert(text_lines.end(), line.begin(), line.end());
    }
    text_lines.resize(fresh.size());

    struct Case { const char* name; std::vector<uint8_t> bytes; bool accepted; };
    const Case cases[] = {
        {"fresh records", fresh, true},
        {"records with line feeds", special, true},
        {"a line feed without its carriage return", without_carriage_return, false},
        {"one byte short", one_short, false},
        {"one byte over", one_over, false},
        {"the table's bytes unencoded", raw_with_line_feeds, false},
        {"empty", {}, false},
        {"a text file of the same length", text_lines, false},
    };
    for (const Case& c : cases) EXPECT_EQ(is_records_file(c.bytes), c.accepted) << c.name;
}

TEST(FreshRecord, SetsProgressAndDefaultsKeepingBytesBehindTheNul) {
    StudentRecord record;
    std::memset(&record, 0xEE, sizeof record);
    make_fresh_record(record);

    EXPECT_TRUE(record_is_empty(record));
    EXPECT_EQ(record.last_name[0], '\0');
    EXPECT_EQ(static_cast<uint8_t>(record.first_name[1]), 0xEE);
    for (int slot = 0; slot < SLOT_COUNT; ++slot) {
        EXPECT_EQ(record.progress[slot].level, 1);
        EXPECT_EQ(record.progress[slot].right, 0);
        EXPECT_EQ(record.progress[slot].tried, 0);
    }
    EXPECT_EQ(record.spare_a, 1);
    EXPECT_EQ(record.spare_b, 100);
    for (int i = 0; i < WORD_NAME_COUNT; ++i) {
        const size_t length = std::strlen(default_word_names[i]);
        EXPECT_STREQ(record.word_problem_names[i], default_word_names[i]);
        if (length + 1 < WORD_NAME_SIZE) {
            EXPECT_EQ(static_cast<uint8_t>(record.word_problem_names[i][length + 1]), 0xEE) << i;
        }
    }
    for (int i = 0; i < ENCOURAGING_COUNT; ++i) {
        const size_t length = std::strlen(default_encouraging_words[i]);
        EXPECT_STREQ(record.encouraging_words[i], default_encouraging_words[i]);
        if (length + 1 < ENCOURAGING_SIZE) {
            EXPECT_EQ(static_cast<uint8_t>(record.encouraging_words[i][length + 1]), 0xEE) << i;
        }
    }
}

// A name field that the file gave without a NUL is read only to its end, and
// its bytes go back to the file unchanged.
TEST(TextFields, FieldsWithoutNulStayInsideTheirSlot) {
    StudentTable table = fresh_table();
    StudentRecord& record = table.records[1];
    std::memset(record.first_name, 'F', NAME_SIZE);
    std::memset(record.last_name, 'L', NAME_SIZE);
    std::memset(record.word_problem_names[11], 'W', WORD_NAME_SIZE);
    std::memcpy(record.word_problem_names[3], "Ann\0zzzzzzz", WORD_NAME_SIZE);

    struct Case { const char* field; int size; int length; };
    const Case cases[] = {
        {record.first_name, NAME_SIZE, NAME_SIZE},
        {record.last_name, NAME_SIZE, NAME_SIZE},
        {record.word_problem_names[11], WORD_NAME_SIZE, WORD_NAME_SIZE},
        {record.word_problem_names[3], WORD_NAME_SIZE, 3},
        {record.word_problem_names[4], WORD_NAME_SIZE, 5},
    };
    for (const Case& c : cases) EXPECT_EQ(field_length(c.field, c.size), c.length);

    char first[NAME_SIZE];
    std::memset(first, 'x', sizeof first);
    copy_field_text(first, record.first_name);
    EXPECT_EQ(std::string(first), std::string(NAME_SIZE - 1, 'F'));
    char word[WORD_NAME_SIZE + 1];
    copy_field_text(word, record.word_problem_names[11]);
    EXPECT_EQ(std::string(word), std::string(WORD_NAME_SIZE, 'W'));

    StudentTable back{};
    decode_table(encode_table(table), back);
    EXPECT_TRUE(same_table(back, table));
}

// --- The file on disk ----------------------------------------------------------

TEST(RecordsFileOnDisk, SaveWritesTheEncodingAndLoadReadsItBack) {
    ScratchDir dir;
    const StudentTable before = students;
    students = fresh_table();
    std::memcpy(students.records[0].first_name, "Ada", 4);
    students.records[0].progress[SLOT_ADD] = ProgressSlot{2, 10, 12};

    ASSERT_TRUE(save_records());
    EXPECT_EQ(read_bytes(dir.file("TLYBRECS.DAT")), encode_table(students));

    // A second save replaces the file whole.
    students.records[0].progress[SLOT_ADD].right = 11;
    ASSERT_TRUE(save_records());
    const StudentTable saved = students;
    std::memset(&students, 0xEE, sizeof students);
    load_records();
    EXPECT_TRUE(same_table(students, saved));
    students = before;
}

// Whoever runs the tests (root included), the child that saves runs without
// the right to write where the directory or the file says so.
void drop_write_rights() {
    if (geteuid() == 0 && setuid(65534) != 0) _exit(9);
}

// A records file that may not be written is left as it was. One that may,
// in a directory that may not (no temporary file can be made beside it), is
// written in place.
TEST(RecordsFileOnDisk, UnwritablePlaceLeavesTheOldFileIntact) {
    struct Case { const char* name; bool read_only_dir; bool read_only_file; bool saved; };
    const Case cases[] = {
        {"read-only directory", true, false, true},
        {"read-only records file", false, true, false},
        {"read-only directory and file", true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        const std::vector<uint8_t> old_file = {'o', 'l', 'd', 0x0D, 0x0A, 1, 2, 3};
        write_bytes(dir.file("TLYBRECS.DAT"), old_file);
        chmod(dir.file("TLYBRECS.DAT").c_str(), c.read_only_file ? 0444 : 0666);
        chmod(dir.path().c_str(), c.read_only_dir ? 0555 : 0777);

        EXPECT_EXIT(
            {
                drop_write_rights();
                students = fresh_table();
                _exit(save_records() ? 0 : 1);
            },
            testing::ExitedWithCode(c.saved ? 0 : 1), "");
        EXPECT_EQ(read_bytes(dir.file("TLYBRECS.DAT")), c.saved ? encode_table(fresh_table()) : old_file);
        chmod(dir.path().c_str(), 0777);
    }
}

// --- Literal expectations --------------------------------------------------------

// The names and words a fresh record receives, written out letter for letter.
TEST(FreshRecord, HoldsTheDefaultNamesAndWordsLetterForLetter) {
    const char* const names[WORD_NAME_COUNT] = {"Susan", "Brian", "James", "Jacob", "Taryn", "Maya",
                                                 "John",  "Nicky", "Sarah", "Kristy", "Jessa", "Peter"};
    const char* const words[ENCOURAGING_COUNT] = {"Yes! Yes!",    "Zowie Bingo!", "Excellent !", "Very Good !",
                                                  "You got it!",  "That's it!",   "All right!",  "Good for you!",
                                                  "Yes!",         "That's right!", "Terrific!",  "Cool !"};
    StudentRecord record{};
    make_fresh_record(record);
    for (int i = 0; i < WORD_NAME_COUNT; ++i) EXPECT_STREQ(record.word_problem_names[i], names[i]) << i;
    for (int i = 0; i < ENCOURAGING_COUNT; ++i) EXPECT_STREQ(record.encouraging_words[i], words[i]) << i;
}

// Where a byte of the records file lies: record, field and byte in it.
std::string describe_offset(size_t offset) {
    struct Field { size_t start, count, size; const char* name; };
    const Field fields[] = {{0, 1, 18, "first name"},          {18, 1, 18, "last name"},
                            {36, 12, 12, "word-problem name"},  {180, 12, 20, "encouraging word"},
                            {420, 14, 6, "progress slot"},      {504, 1, 2, "spare_a"},
                            {506, 1, 2, "spare_b"}};
    const size_t at = offset % RECORD_SIZE;
    std::string where = "record " + std::to_string(offset / RECORD_SIZE);
    for (const Field& f : fields) {
        if (at < f.start || at >= f.start + f.count * f.size) continue;
        where += std::string(", ") + f.name;
        if (f.count > 1) where += " " + std::to_string((at - f.start) / f.size);
        where += ", byte " + std::to_string((at - f.start) % f.size);
    }
    return where;
}

// The whole file the program writes, byte for byte, against the file kept
// with the tests: an empty file, a child signed in, all students deleted and
// the same name typed again give one named record with fresh progress and two
// fresh empty ones.
TEST(RecordsFileBytes, AllDeletedAndANameTypedWriteTheKeptFile) {
    scenario::Setup setup;
    setup.records = {};   // an empty file: three empty records, every level 0
    const std::string ann_lee = "\"Ann\" Enter \"Lee\" Enter \"y\" ";
    setup.keys = "Space " + ann_lee + "\"p\" \"3\" \"4\" " + ann_lee + "Esc \"y\"";
    const scenario::Result r = scenario::run(setup);
    ASSERT_EQ(r.status, 0) << r.err;

    std::ifstream kept(std::string(TALLYBROOK_SOURCE_DIR) + "/tests/records/all-deleted-then-ann-lee.dat",
                       std::ios::binary);
    ASSERT_TRUE(kept) << "the kept records file is missing";
    const std::vector<uint8_t> expected{std::istreambuf_iterator<char>(kept), std::istreambuf_iterator<char>()};
    ASSERT_EQ(expected.size(), static_cast<size_t>(TABLE_SIZE));
    EXPECT_EQ(r.records.size(), expected.size());
    for (size_t i = 0; i < std::min(r.records.size(), expected.size()); ++i) {
        if (r.records[i] == expected[i]) continue;
        ADD_FAILURE() << "first difference at byte " << i << " (" << describe_offset(i) << "): written "
                      << int{r.records[i]} << ", kept " << int{expected[i]};
        break;
    }
}

}  // namespace
