// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/records_fixture.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "records/records_file.h"

namespace records_fixture {

// mkdtemp replaces the X's in place, hence the writable buffer; the process then moves into the
// new directory so relative file names land there, and throws if the directory cannot be made.
ScratchDir::ScratchDir() {
    previous_ = std::filesystem::current_path().string();
    std::string pattern = (std::filesystem::temp_directory_path() / "tallybrook-records-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no scratch directory");
    path_ = pattern;
    std::filesystem::current_path(path_);
}

// The old directory is restored first; permissions are reopened so read-only files left by a test
// can be removed, and errors are ignored so the destructor never throws.
ScratchDir::~ScratchDir() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(path_, ignored);
}

StudentTable fresh_table() {
    StudentTable table{};
    for (StudentRecord& record : table.records) make_fresh_record(record);
    return table;
}

std::vector<uint8_t> read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_bytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::string read_text(const std::string& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// 182 / 10000 gives 18.2 ticks a second, truncated: 5000 ms gives 91 and 1000 ms gives 18.
long long ticks_at(long long ms) { return ms * 182 / 10000; }

}  // namespace records_fixture
