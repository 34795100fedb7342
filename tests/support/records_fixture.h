// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers for tests of the records file, start-up and sound: a scratch
// directory that is the current directory while it lives, fresh tables,
// file bytes, and the clock ticks of a trace's times.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "records/student_table.h"

namespace records_fixture {

// A new empty directory, made the current directory; the old current
// directory comes back and the scratch directory is removed on destruction.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
    std::string previous_;
};

// Three fresh records, every byte behind a NUL zero.
StudentTable fresh_table();

std::vector<uint8_t> read_bytes(const std::string& path);
void write_bytes(const std::string& path, const std::vector<uint8_t>& bytes);

std::string read_text(const std::string& path);

// Clock ticks at a virtual time, as the platform counts them.
long long ticks_at(long long ms);

}  // namespace records_fixture
