// SPDX-License-Identifier: GPL-3.0-or-later
// Scenarios: the real program, run headless in a fresh temporary directory
// with a given records file and key script.
//
//   scenario::Setup setup;
//   setup.records = scenario::records_file(scenario::students({"Ann", "Lee"}));
//   setup.keys = "Space \"y\" Esc \"y\"";
//   scenario::Result r = scenario::run(setup);
//   EXPECT_EQ(r.status, 0);
//   EXPECT_TRUE(r.has_text("Hello again"));
//
// The result holds the exit status, the trace events, what the program wrote
// to standard output and standard error, and the records file afterwards.
// With Setup::screenshots the screenshots (one per key read and one at the
// end, numbered from 1) are kept in Result::screenshots_dir.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "records/student_table.h"
#include "support/test_paths.h"
#include "support/trace.h"

namespace scenario {

struct Setup {
    std::string keys;                  // key script text ("quoted text", Enter, Esc, ...)
    bool records_present = true;       // false: no TLYBRECS.DAT in the directory
    std::vector<uint8_t> records;      // TLYBRECS.DAT as it is before the run
    bool records_read_only = false;    // the records file is marked read-only
    // TLYBRECS.DAT.history before the run: none, a file with `history`, that
    // file marked read-only, or a folder of that name.
    enum class History { none, file, read_only, folder } history_kind = History::none;
    std::string history;
    std::string adapter;               // --adapter value; empty: the program's default (VGA)
    bool screenshots = false;          // keep a PNG per key read
    std::vector<std::string> extra_args;
    std::vector<std::pair<std::string, std::string>> env;   // set for the program alone
};

// A text the program drew (a `text X Y COLOUR "STRING"` trace event): its
// trace line, time, point, colour and string.
using TextEvent = trace::Event;

struct Result {
    int status = -1;                   // exit status; -1 when the program did not exit normally
    std::vector<trace::Event> trace;   // one event per line, read (see support/trace.h)
    std::string out, err;              // standard output and standard error
    bool records_exist = false;        // TLYBRECS.DAT is there afterwards
    std::vector<uint8_t> records;      // its bytes afterwards
    bool history_is_file = false;      // TLYBRECS.DAT.history is a file afterwards
    std::string history;               // and its text
    std::string screenshots_dir;       // with Setup::screenshots: NNNN.png files

    // Every text event, in order.
    std::vector<TextEvent> texts() const;
    // The first text event at or after trace line `from` whose string is
    // exactly `text`, stored in *found when given; false when there is none.
    bool find_text(const std::string& text, TextEvent* found = nullptr, std::size_t from = 0) const;
    bool has_text(const std::string& text) const { return find_text(text); }
    // The strings of the text events, in order (handy for ordering checks).
    std::vector<std::string> text_strings() const;
    // The events of one kind ("tone", "print", "key", ...): the rest of each
    // such line after the time and the kind.
    std::vector<std::string> events(const std::string& kind) const;
    // The trace line, at or after `from`, of the first event that is exactly
    // `event` after its time ("clear", "key 27", "mode text"); trace.size()
    // when there is none.
    std::size_t find_event(const std::string& event, std::size_t from = 0) const;
    // The table the records file holds afterwards (decoded as the program reads it).
    StudentTable table() const;
};

// Runs TALLYBROOK_BIN --headless with the setup in a fresh temporary directory,
// which is removed afterwards (screenshots are copied out first when asked).
Result run(const Setup& setup);

// --- Building records ---------------------------------------------------------

struct Name {
    std::string first, last;
};

// Three fresh records; the given names fill records 0, 1, 2 in order (an
// empty first name leaves that record empty).
StudentTable students(const std::vector<Name>& names = {});

// The bytes of a records file holding the table.
std::vector<uint8_t> records_file(const StudentTable& table);

// A number from the environment (a test's size, turned up for a long run),
// or `fallback` when it is not set.
long setting(const char* name, long fallback);

// The main menu's prompt line, as the program draws it.
inline constexpr char main_prompt[] = "  Press 1, 2, 3, or 4   ( Esc = Exit    ALT-F9 = Options, Help )";

// Index of `wanted` in `items` at or after `from`; items.size() when absent.
std::size_t index_of(const std::vector<std::string>& items, const std::string& wanted, std::size_t from = 0);

} // namespace scenario
