// SPDX-License-Identifier: GPL-3.0-or-later
// The records file's way through the program, in this process: the loader,
// the sign-in (and the teacher options that list the stored names) and the
// save, on any bytes at all. Used by the seeded mutation test and by the
// coverage-guided fuzzer built with TALLYBROOK_FUZZ.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace reliability {

// Writes `data` as TLYBRECS.DAT into the current directory, loads it, signs
// in with a fixed run of keys (stopping where the keys end), saves the
// records and reads the saved file back. Returns "" when every rule held,
// else what went wrong. Memory faults are the sanitizers' to report.
std::string exercise_records(const uint8_t* data, size_t size);

} // namespace reliability
