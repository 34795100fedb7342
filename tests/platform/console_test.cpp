// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/screen_fixture.h"
#include "platform/console.h"
#include "platform/device.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Console = screen::HeadlessTest;

// Copies row r of the text screen, TEXT_COLUMNS characters, and drops trailing spaces; for an
// all-blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the result is "".
std::string row(int r) {
    const auto& s = pc::detail::screen();
    std::string line(s.text[r], pc::detail::TEXT_COLUMNS);
    return line.substr(0, line.find_last_not_of(' ') + 1);
}

// Each finished line is traced when its newline arrives, even when split across prints.
TEST_F(Console, LinesAreShownAndTraced) {
    start("Enter");
    pc::print("  TITLE\n\n  first");
    pc::print(" part\n\"quoted\"\\");
    EXPECT_EQ(row(0), "  TITLE");
    EXPECT_EQ(row(1), "");
    EXPECT_EQ(row(2), "  first part");
    EXPECT_EQ(row(3), "\"quoted\"\\");
    // The unfinished last line is traced before the key read.
    pc::getch();
    pc::clrscr();
    EXPECT_EQ(row(0), "");
    EXPECT_EQ(row(3), "");
    pc::print("next page\n");
    EXPECT_EQ(row(0), "next page");
    // The trace escapes quotes and backslashes, and Enter is read as key 13.
    EXPECT_EQ(pc::trace_text(),
              "0 print \"  TITLE\"\n0 print \"\"\n0 print \"  first part\"\n"
              "0 print \"\\\"quoted\\\"\\\\\"\n0 wait-key\n0 key 13\n0 clear\n0 print \"next page\"\n");
}

// Eighty x's fill row 0 exactly, so "abc" lands on row 1 and the cursor moves to row 2.
TEST_F(Console, LongLinesWrapAndTheScreenScrolls) {
    start("");
    const std::string eighty(80, 'x');
    pc::print((eighty + "abc\n").c_str());
    EXPECT_EQ(row(0), eighty);
    EXPECT_EQ(row(1), "abc");
    EXPECT_EQ(pc::detail::screen().cursor_row, 2);

    pc::clrscr();
    for (int i = 0; i < 26; ++i) pc::print(("line " + std::to_string(i) + "\n").c_str());
    // 26 lines and the empty line of the cursor: the first three have scrolled away.
    EXPECT_EQ(row(0), "line 2");
    EXPECT_EQ(row(23), "line 25");
    EXPECT_EQ(row(24), "");
    EXPECT_EQ(pc::detail::screen().cursor_row, 24);
    EXPECT_EQ(pc::detail::screen().cursor_col, 0);
}

// Standard output gets both reports; the text screen and the trace only get the one made while
// graphics is false.
TEST_F(Console, ReportGoesToStandardOutputAndTheTextScreenWhenShowing) {
    start("");
    testing::internal::CaptureStdout();
    pc::report("Cannot update the records file.\n");
    pc::detail::screen().graphics = true;
    pc::report("or unsupported graphics adapter.\n");
    pc::detail::screen().graphics = false;
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Cannot update the records file.\nor unsupported graphics adapter.\n");
    EXPECT_EQ(row(0), "Cannot update the records file.");
    EXPECT_EQ(row(1), "");
    EXPECT_EQ(pc::trace_text(), "0 print \"Cannot update the records file.\"\n");
}

} // namespace
