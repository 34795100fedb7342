// SPDX-License-Identifier: GPL-3.0-or-later
// Children's names as the program keeps them: at most 17 characters, each a
// printable character of the PC character set, one byte a character. A
// teacher's name list (CSV, typed or uploaded) is checked and cut here, and
// every change or refusal is said in words.
#pragma once

#include <string>
#include <vector>

namespace server {

constexpr int NAME_CHARACTERS = 17;

struct CheckedName {
    bool ok = false;
    std::string pc;        // the field's bytes, PC character set
    std::string utf8;      // the same name as the roster shows it
    std::string changed;   // why it differs from what was given ("" when not)
    std::string refused;   // why it cannot be used (when !ok)
};

// `text` is UTF-8. Spaces around the name are dropped; a longer name is cut
// to 17 characters; a character the program cannot show, or a control
// character, refuses the name. An empty name is refused when `required`.
CheckedName check_name(const std::string& text, bool required);

bool is_utf8(const std::string& text);

// One line of a class list with what became of it.
struct RosterLine {
    int line = 0;               // 1-based line number in the file
    std::string text;           // the line as given (UTF-8 made safe)
    CheckedName first, last;
    std::string refused;        // "" when the child can be added
    std::string changed;        // what was changed, in words
    std::string from, to;       // the whole name before and after
};

// A CSV class list: first and last name per line, quoted as RFC 4180 allows
// (a quoted field may hold commas, doubled quotes and line breaks); a header
// line "first,last" (in any case) is skipped, as are empty lines and a
// byte order mark.
std::vector<RosterLine> read_roster(const std::string& csv);

} // namespace server
