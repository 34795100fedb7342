// SPDX-License-Identifier: GPL-3.0-or-later
// The files the school server makes for a teacher: every group's records in
// one archive, and the class address as a printable code.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace server {

struct ArchiveFile {
    std::string name;    // at most 100 bytes, folders by '/'
    std::string bytes;
    int64_t modified;    // seconds since 1970
};

// A plain POSIX ustar archive of the files (folders are implied by names).
std::string ustar_archive(const std::vector<ArchiveFile>& files);

// The text as a QR code in SVG, black squares on white with the quiet
// zone around; "" when the text is too long for a code.
std::string qr_svg(const std::string& text);

} // namespace server
