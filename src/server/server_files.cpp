// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/server_files.h"

#include <qrencode.h>

#include <cstdio>
#include <cstring>

namespace server {
namespace {

constexpr size_t BLOCK = 512;

// size - 1 octal digits, leading zeros, and a NUL.
void put_octal(char* field, size_t size, uint64_t value) {
    field[size - 1] = '\0';
    // Digits are written from the right, the lowest three bits each time, so put_octal(field, 8,
    // 0644) leaves "0000644" and a NUL.
    for (size_t i = size - 1; i-- > 0;) {
        field[i] = static_cast<char>('0' + (value & 7));
        value >>= 3;
    }
}

} // namespace

std::string ustar_archive(const std::vector<ArchiveFile>& files) {
    std::string out;
    for (const ArchiveFile& f : files) {
        char header[BLOCK] = {};
        std::memcpy(header, f.name.data(), std::min<size_t>(f.name.size(), 100));
        put_octal(header + 100, 8, 0644);
        put_octal(header + 108, 8, 0);
        put_octal(header + 116, 8, 0);
        put_octal(header + 124, 12, f.bytes.size());
        // A negative modification time is written as 0.
        put_octal(header + 136, 12, static_cast<uint64_t>(f.modified < 0 ? 0 : f.modified));
        // Type flag '0' marks a regular file; no header gets another type.
        header[156] = '0';
        // Six bytes copy "ustar" with its NUL; the version "00" follows without one.
        std::memcpy(header + 257, "ustar", 6);
        std::memcpy(header + 263, "00", 2);
        // The checksum is taken with its own field as spaces.
        std::memset(header + 148, ' ', 8);
        unsigned sum = 0;
        for (const char c : header) sum += static_cast<unsigned char>(c);
        // The sum goes in as six octal digits and a NUL, and the space at 155 ends the field.
        put_octal(header + 148, 7, sum);
        header[155] = ' ';
        out.append(header, BLOCK);
        out += f.bytes;
        // Pads the data to a whole block: 700 bytes get 512 - 188 = 324 zeros, and the outer
        // modulo makes it 0 for an exact multiple.
        out.append((BLOCK - f.bytes.size() % BLOCK) % BLOCK, '\0');
    }
    // Two zero blocks end the archive.
    out.append(2 * BLOCK, '\0');
    return out;
}

std::string qr_svg(const std::string& text) {
    // Version 0 lets the library choose the smallest code that fits.
    QRcode* code = QRcode_encodeString8bit(text.c_str(), 0, QR_ECLEVEL_M);
    if (!code) return "";
    const int width = code->width;
    // Four light modules on each side, so a 21-module code gets a 29 by 29 viewBox.
    const int quiet = 4;
    const int size = width + 2 * quiet;
    std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " +
                      std::to_string(size) + " " + std::to_string(size) +
                      "\" shape-rendering=\"crispEdges\">\n<rect width=\"100%\" height=\"100%\" fill=\"#fff\"/>\n"
                      "<path fill=\"#000\" d=\"";
    // One square per dark module, each part added to the path in place.
    for (int y = 0; y < width; ++y)
        for (int x = 0; x < width; ++x)
            if (code->data[y * width + x] & 1) {
                // Each square moves to its corner, then draws one right, one down, one back and
                // closes.
                svg += 'M';
                svg += std::to_string(x + quiet);
                svg += ' ';
                svg += std::to_string(y + quiet);
                svg += "h1v1h-1z";
            }
    QRcode_free(code);
    return svg + "\"/>\n</svg>\n";
}

} // namespace server
