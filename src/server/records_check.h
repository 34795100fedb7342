// SPDX-License-Identifier: GPL-3.0-or-later
// What the school server lets into a child's record. A teacher's upload and
// a device's save are both checked here, before anything is stored: levels
// as the program itself writes them, counts that add up, names ended within
// their fields and in the program's character set. A device may further
// change only the progress that playing makes, and only forwards.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "records/student_table.h"

namespace server {

// The sentence that says why the record cannot be taken, or "" when it can.
// `who` names the record in the sentence ("Ann Lee", "record 2").
std::string record_values_problem(const StudentRecord& record, const std::string& who);

// A device's save of a child's record over the stored one: the same checks,
// and besides the progress of the activities nothing may differ; counts
// never go down; a level moves only as sets played move it.
std::string device_change_problem(const StudentRecord& stored, const StudentRecord& saved);

// The records file a device plays on: the child's record first, so that the
// program's sign-in asks about that child, and two empty places.
std::string device_file(const StudentRecord& child);

// A group's records file for the desktop, byte for byte as the program
// writes one: the records in their places, fresh records elsewhere.
std::string group_file(const std::vector<std::pair<int, StudentRecord>>& records_by_slot);

// A history line of place `from` (1 to 3; its second field) as the line of
// place `to`; nullopt when the line is of another place or no set's line.
std::optional<std::string> history_line_moved(const std::string& line, int from, int to);

// The three records of a records file's bytes (already checked to be one).
StudentTable table_from_bytes(const std::string& bytes);
std::string record_bytes(const StudentRecord& record);
StudentRecord record_from_bytes(const std::string& bytes);   // fresh when not 508 bytes

} // namespace server
