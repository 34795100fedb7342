// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstddef>

#include <gtest/gtest.h>

#include "records/student_table.h"

// The in-memory record must have the byte layout of the records file.
TEST(StudentTableLayout, FieldOffsetsMatchTheFile) {
    EXPECT_EQ(offsetof(StudentRecord, first_name), 0u);
    EXPECT_EQ(offsetof(StudentRecord, last_name), 18u);
    EXPECT_EQ(offsetof(StudentRecord, word_problem_names), 36u);
    EXPECT_EQ(offsetof(StudentRecord, encouraging_words), 180u);
    EXPECT_EQ(offsetof(StudentRecord, progress), 420u);
    EXPECT_EQ(offsetof(StudentRecord, spare_a), 504u);
    EXPECT_EQ(offsetof(StudentRecord, spare_b), 506u);
}
