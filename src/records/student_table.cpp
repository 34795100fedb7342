// SPDX-License-Identifier: GPL-3.0-or-later
// The table of the run and the signed-in student's record; the fields' own
// helpers are in record_fields.cpp, which links without the program.
#include "records/student_table.h"

#include "shell/session_state.h"

StudentTable students;

StudentRecord& current_record() {
    // current_student is 0, 1 or 2; anything else would reach outside the table.
    int index = session.current_student;
    if (index < 0 || index >= STUDENT_COUNT) index = 0;
    return students.records[index];
}
