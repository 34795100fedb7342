// SPDX-License-Identifier: GPL-3.0-or-later
// Messages for the person at the terminal (the help, the usage errors, what
// --new-records and --report say). The catalogs' texts are in the program's
// character set and a terminal reads UTF-8, so a pattern is made UTF-8
// before the places {1} to {3} are filled: file names and options as typed
// are UTF-8 already and go in as they are.
#pragma once

#include <string>

std::string terminal_text(const char* pattern, const char* a1 = nullptr, const char* a2 = nullptr,
                          const char* a3 = nullptr);
inline std::string terminal_text(const char* pattern, const std::string& a1) {
    return terminal_text(pattern, a1.c_str());
}
inline std::string terminal_text(const char* pattern, const std::string& a1, const std::string& a2) {
    return terminal_text(pattern, a1.c_str(), a2.c_str());
}
