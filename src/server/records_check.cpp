// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/records_check.h"

#include <cstring>

#include "records/activity_table.h"
#include "records/records_bytes.h"
#include "server/names.h"

namespace server {
namespace {

// Activities whose level the main menu acts on only up to the top: a passing
// set at the top stores one more, and no set is played above that. On the
// others a level above the top plays as the top and still rises.
bool level_stops_at_top(int slot) {
    // Lists the five activity slots whose stored level is capped at top + 1. slot_problem uses
    // this to choose the ceiling.
    return slot == SLOT_COUNTING || slot == SLOT_ADD || slot == SLOT_SUBTRACT || slot == SLOT_MULTIPLY ||
           slot == SLOT_TELL_TIME;
}

// True when the fixed-size field holds a terminating zero within its size, so reading it as a C
// string stays inside the field.
bool ended_within(const char* field, int size) { return std::memchr(field, '\0', static_cast<size_t>(size)) != nullptr; }

// The end is checked before a std::string is built, because that constructor reads up to the first
// zero.
std::string name_problem(const char* field, const char* what) {
    if (!ended_within(field, NAME_SIZE)) return std::string("the ") + what + " is longer than 17 characters";
    const std::string text(field);
    for (const char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return std::string("the ") + what + " holds a character the program cannot show";
    return "";
}

// Checks one slot's own counts: tried in whole sets of 4, right from 0 to tried, and level from 1
// to a ceiling. Example: with top 5 and tried 12, an uncapped activity allows levels up to 5 + 1 +
// 3 = 9, while a capped one allows only 6.
std::string slot_problem(const ProgressSlot& p, int slot) {
    const std::string label = activity_labels[slot];
    const int top = activity_top_levels[slot];
    if (p.tried < 0 || p.tried % 4 != 0)
        return "the problems tried in " + label + " (" + std::to_string(p.tried) + ") are not whole sets of 4";
    if (p.right < 0 || p.right > p.tried)
        return "the problems right in " + label + " (" + std::to_string(p.right) + ") are more than those tried (" +
               std::to_string(p.tried) + ")";
    const int highest = level_stops_at_top(slot) ? top + 1 : top + 1 + p.tried / 4;
    if (p.level < 1 || p.level > highest)
        return "the level of " + label + " (" + std::to_string(p.level) + ") is outside 1 to " +
               std::to_string(highest);
    return "";
}

} // namespace

// Checks the record's stored values and stops at the first problem. It returns one sentence naming
// whose records these are, or "" when nothing is wrong.
std::string record_values_problem(const StudentRecord& r, const std::string& who) {
    std::string why = name_problem(r.first_name, "first name");
    if (why.empty()) why = name_problem(r.last_name, "last name");
    for (int i = 0; why.empty() && i < WORD_NAME_COUNT; ++i)
        if (!ended_within(r.word_problem_names[i], WORD_NAME_SIZE))
            why = "a word-problem name is longer than 11 characters";
    for (int i = 0; why.empty() && i < ENCOURAGING_COUNT; ++i)
        if (!ended_within(r.encouraging_words[i], ENCOURAGING_SIZE)) why = "an encouraging word has no end";
    for (int slot = 0; why.empty() && slot < ACTIVITY_ROWS; ++slot) why = slot_problem(r.progress[slot], slot);
    return why.empty() ? "" : "In the records of " + who + ", " + why + ".";
}

std::string device_change_problem(const StudentRecord& stored, const StudentRecord& saved) {
    // The records are compared as raw bytes in three ranges: everything before progress, the
    // progress rows, and everything after them.
    const auto bytes_of = [](const StudentRecord& r) { return reinterpret_cast<const unsigned char*>(&r); };
    constexpr size_t progress_start = offsetof(StudentRecord, progress);
    constexpr size_t played_end = progress_start + ACTIVITY_ROWS * sizeof(ProgressSlot);
    // Any differing byte before the progress table refuses the save, so names and word-problem
    // names cannot be changed from a device.
    if (std::memcmp(bytes_of(stored), bytes_of(saved), progress_start) != 0)
        return "Names and word-problem names are changed by the teacher on the class page, not on a device.";
    // The bytes after the progress rows, up to RECORD_SIZE, must be identical.
    if (std::memcmp(bytes_of(stored) + played_end, bytes_of(saved) + played_end, RECORD_SIZE - played_end) != 0)
        return "This save changes parts of the record that playing never changes.";
    for (int slot = 0; slot < ACTIVITY_ROWS; ++slot) {
        const ProgressSlot& was = stored.progress[slot];
        const ProgressSlot& now = saved.progress[slot];
        // Unchanged slots are skipped, so a slot that was already out of range on the server does
        // not refuse a save.
        if (was.level == now.level && was.right == now.right && was.tried == now.tried) continue;
        const std::string label = activity_labels[slot];
        if (now.tried < was.tried || now.right < was.right)
            return "The counts of " + label + " are lower than the school server's: this device's records are old.";
        // sets counts the sets played since the stored record; for example, tried going from 8 to
        // 20 gives 3 sets.
        const int sets = (now.tried - was.tried) / 4;
        if ((now.tried - was.tried) % 4 != 0 || now.right - was.right > now.tried - was.tried)
            return "The counts of " + label + " do not add up to whole sets.";
        const std::string why = slot_problem(now, slot);
        if (!why.empty()) return "In this save, " + why + ".";
        // Playing raises a level by one a passing set (and the multiplication
        // drill once more); only Counting is put back by the main menu.
        const int highest = was.level + sets + (slot == SLOT_MULTIPLY ? 1 : 0);
        // Example: level 3 with 2 sets played may become 3, 4 or 5, and on the multiplication slot
        // also 6. Counting is exempt and may take any level slot_problem allows.
        if (slot != SLOT_COUNTING && (now.level < was.level || now.level > highest))
            return "The level of " + label + " went from " + std::to_string(was.level) + " to " +
                   std::to_string(now.level) + " in " + std::to_string(sets) +
                   (sets == 1 ? " set" : " sets") + ": levels are set by the teacher on the class page.";
    }
    return "";
}

// Rewrites the second tab-separated field of a history line from one record number to another. It
// returns nullopt when the line has fewer than two tabs or that field is not exactly from. For
// example, "t\t2\trest" moved from 2 to 1 becomes "t\t1\trest".
std::optional<std::string> history_line_moved(const std::string& line, int from, int to) {
    const size_t tab = line.find('\t');
    if (tab == std::string::npos) return std::nullopt;
    const size_t next = line.find('\t', tab + 1);
    if (next == std::string::npos || line.substr(tab + 1, next - tab - 1) != std::to_string(from)) return std::nullopt;
    return line.substr(0, tab + 1) + std::to_string(to) + line.substr(next);
}

// The table is value-initialised before decode_table fills it in.
StudentTable table_from_bytes(const std::string& bytes) {
    StudentTable table{};
    decode_table(std::vector<uint8_t>(bytes.begin(), bytes.end()), table);
    return table;
}

// The record's in-memory bytes, sizeof record long, are what the store keeps. record_from_bytes
// reverses this.
std::string record_bytes(const StudentRecord& record) {
    return std::string(reinterpret_cast<const char*>(&record), sizeof record);
}

StudentRecord record_from_bytes(const std::string& bytes) {
    StudentRecord record{};
    // Bytes of any other length give a fresh record rather than a partial copy.
    if (bytes.size() == sizeof record)
        std::memcpy(&record, bytes.data(), sizeof record);
    else
        make_fresh_record(record);
    return record;
}

namespace {
std::string file_of(const StudentTable& table) {
    const std::vector<uint8_t> file = encode_table(table);
    return std::string(file.begin(), file.end());
}
} // namespace

// The device file holds the child at index 0 and fresh records at indexes 1 and 2. On save, only
// index 0 is read back.
std::string device_file(const StudentRecord& child) {
    StudentTable table{};
    table.records[0] = child;
    make_fresh_record(table.records[1]);
    make_fresh_record(table.records[2]);
    return file_of(table);
}

// Places not named in the list stay fresh. Slots outside 0 to STUDENT_COUNT - 1 are ignored, and
// when a slot is repeated, the last record given for it is kept.
std::string group_file(const std::vector<std::pair<int, StudentRecord>>& records_by_slot) {
    StudentTable table{};
    for (StudentRecord& record : table.records) make_fresh_record(record);
    for (const auto& [slot, record] : records_by_slot)
        if (slot >= 0 && slot < STUDENT_COUNT) table.records[slot] = record;
    return file_of(table);
}

} // namespace server
