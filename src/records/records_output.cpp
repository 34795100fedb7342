// SPDX-License-Identifier: GPL-3.0-or-later
// Whether an output would land on records: asked by the report, the trace
// and the screenshots before they write, without the program's records.
#include "records/records_file.h"

#include <dirent.h>
#include <sys/stat.h>

namespace {

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// A regular file whose bytes are a records file as the program writes one.
bool holds_records(const std::string& path) {
    std::vector<uint8_t> bytes;
    return pc::read_file(path, bytes, RECORDS_READ_LIMIT + 1) && !bytes.empty() && is_records_file(bytes);
}

} // namespace

bool output_lands_on_records(const std::string& output, const std::vector<std::string>& records) {
    struct stat out {};
    if (::stat(output.c_str(), &out) != 0) return false;
    for (const std::string& path : records) {
        struct stat kept {};
        if (::stat(path.c_str(), &kept) == 0 && same_file(out, kept)) return true;
    }
    if (S_ISREG(out.st_mode)) return holds_records(output);
    if (!S_ISDIR(out.st_mode)) return false;
    // A folder of screenshots: a picture already there that is the records
    // (another name of the file) or holds records would be written over.
    DIR* folder = ::opendir(output.c_str());
    if (!folder) return false;
    bool lands = false;
    while (const dirent* entry = ::readdir(folder)) {
        const std::string name = entry->d_name;
        if (name.size() < 4 || name.compare(name.size() - 4, 4, ".png") != 0) continue;
        if (output_lands_on_records(output + "/" + name, records)) {
            lands = true;
            break;
        }
    }
    ::closedir(folder);
    return lands;
}
