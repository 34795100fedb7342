// SPDX-License-Identifier: GPL-3.0-or-later
// Converts console bitmap fonts (PSF version 1 or 2, plain or gzip-compressed,
// with a Unicode table) into a C++ table of the 256 characters of the PC
// character set, so that no font file is read when the program runs.
//
//   psf_to_cpp OUTPUT.cpp TABLE_NAME FONT.psf.gz [MORE.psf.gz ...]
//
// Every font must be 8 pixels wide and of the same height. Each character is
// taken from the first font whose Unicode table holds it; a character that no
// font holds (and byte 0) stays blank. The table has one byte per row, bit 7
// the leftmost pixel: `const uint8_t TABLE_NAME[256][HEIGHT]`.
#include <zlib.h>

#include "../src/platform/pc_charset_table.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

namespace {

// The PC character set as Unicode: the symbols of bytes 1 to 31 and 127, and
// the upper half. A second code point, where given, is an equivalent shape
// that some fonts list instead.
struct PcChar {
    uint32_t code, alternative;
};

const PcChar pc_charset_low[32] = {
    {0, 0},           {0x263A, 0},      {0x263B, 0},      {0x2665, 0},
    {0x2666, 0},      {0x2663, 0},      {0x2660, 0},      {0x2022, 0},
    {0x25D8, 0},      {0x25CB, 0},      {0x25D9, 0},      {0x2642, 0},
    {0x2640, 0},      {0x266A, 0},      {0x266B, 0},      {0x263C, 0},
    {0x25BA, 0x25B6}, {0x25C4, 0x25C0}, {0x2195, 0},      {0x203C, 0},
    {0x00B6, 0},      {0x00A7, 0},      {0x25AC, 0},      {0x21A8, 0},
    {0x2191, 0},      {0x2193, 0},      {0x2192, 0},      {0x2190, 0},
    {0x221F, 0},      {0x2194, 0},      {0x25B2, 0},      {0x25BC, 0},
};

PcChar pc_char(int byte) {
    if (byte < 32) return pc_charset_low[byte];
    if (byte == 127) return {0x2302, 0};
    if (byte < 127) return {static_cast<uint32_t>(byte), 0};
    return {pc_charset::pc_charset_high[byte - 128], 0};
}

struct Font {
    int height = 0;
    std::vector<std::vector<uint8_t>> glyphs;   // one byte per row
    std::map<uint32_t, int> by_code;            // Unicode -> glyph
};

bool fail(const std::string& message) {
    std::cerr << "psf_to_cpp: " << message << '\n';
    return false;
}

bool read_all(const char* path, std::vector<uint8_t>& data) {
    gzFile in = gzopen(path, "rb");
    if (!in) return fail(std::string("cannot open ") + path);
    uint8_t chunk[65536];
    int n;
    while ((n = gzread(in, chunk, sizeof chunk)) > 0) data.insert(data.end(), chunk, chunk + n);
    const bool ok = n == 0;
    gzclose(in);
    if (!ok) return fail(std::string("cannot read ") + path);
    return true;
}

uint32_t le32(const std::vector<uint8_t>& d, size_t at) {
    return d[at] | (d[at + 1] << 8) | (d[at + 2] << 16) | (static_cast<uint32_t>(d[at + 3]) << 24);
}

// One UTF-8 character at `at`; false at a malformed one.
bool utf8_char(const std::vector<uint8_t>& d, size_t& at, size_t end, uint32_t& code) {
    const uint8_t b = d[at];
    int extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
    if (extra < 0) return false;
    code = extra == 0 ? b : b & (0x3F >> extra);
    ++at;
    for (int i = 0; i < extra; ++i, ++at) {
        if (at >= end || (d[at] & 0xC0) != 0x80) return false;
        code = (code << 6) | (d[at] & 0x3F);
    }
    return true;
}

bool read_font(const char* path, Font& font) {
    std::vector<uint8_t> d;
    if (!read_all(path, d)) return false;
    const std::string name(path);
    size_t count = 0, bytes_per_glyph = 0, table = 0;
    bool version2 = false;
    int width = 8;
    if (d.size() >= 4 && d[0] == 0x36 && d[1] == 0x04) {
        count = (d[2] & 1) ? 512 : 256;
        if (!(d[2] & 2)) return fail(name + ": no Unicode table");
        font.height = d[3];
        bytes_per_glyph = font.height;
        table = 4 + count * bytes_per_glyph;
    } else if (d.size() >= 32 && le32(d, 0) == 0x864AB572u) {
        version2 = true;
        const uint32_t header = le32(d, 8);
        if (!(le32(d, 12) & 1)) return fail(name + ": no Unicode table");
        count = le32(d, 16);
        bytes_per_glyph = le32(d, 20);
        font.height = static_cast<int>(le32(d, 24));
        width = static_cast<int>(le32(d, 28));
        if (count > 4096) return fail(name + ": too many glyphs");
        table = header + count * bytes_per_glyph;
    } else {
        return fail(name + ": not a PSF font");
    }
    if (width != 8 || font.height < 1 || font.height > 32 || bytes_per_glyph != static_cast<size_t>(font.height))
        return fail(name + ": only fonts 8 pixels wide are converted");
    if (table > d.size()) return fail(name + ": cut short");
    for (size_t g = 0; g < count; ++g) {
        const size_t at = table - (count - g) * bytes_per_glyph;
        font.glyphs.emplace_back(d.begin() + static_cast<long>(at), d.begin() + static_cast<long>(at + bytes_per_glyph));
    }

    // The Unicode table: per glyph, its characters, then sequences (which are
    // skipped), then an end marker.
    size_t at = table;
    for (size_t g = 0; g < count; ++g) {
        bool in_sequence = false;
        for (;;) {
            if (version2) {
                if (at >= d.size()) return fail(name + ": Unicode table cut short");
                if (d[at] == 0xFF) { ++at; break; }
                if (d[at] == 0xFE) { in_sequence = true; ++at; continue; }
                uint32_t code = 0;
                if (!utf8_char(d, at, d.size(), code)) return fail(name + ": bad UTF-8 in the Unicode table");
                if (!in_sequence) font.by_code.emplace(code, static_cast<int>(g));
            } else {
                if (at + 2 > d.size()) return fail(name + ": Unicode table cut short");
                const uint32_t code = d[at] | (d[at + 1] << 8);
                at += 2;
                if (code == 0xFFFF) break;
                if (code == 0xFFFE) { in_sequence = true; continue; }
                if (!in_sequence) font.by_code.emplace(code, static_cast<int>(g));
            }
        }
    }
    return true;
}

const std::vector<uint8_t>* find_glyph(const std::vector<Font>& fonts, uint32_t code) {
    for (const Font& f : fonts) {
        const auto it = f.by_code.find(code);
        if (it != f.by_code.end()) return &f.glyphs[static_cast<size_t>(it->second)];
    }
    return nullptr;
}

bool write_table(const char* path, const char* table_name, const std::vector<Font>& fonts,
                 const std::vector<std::string>& sources) {
    const int height = fonts.front().height;
    std::ofstream out(path);
    if (!out) return fail(std::string("cannot write ") + path);
    out << "// Generated by psf_to_cpp from";
    for (const std::string& s : sources) out << ' ' << s.substr(s.find_last_of('/') + 1);
    out << ". Do not edit.\n#include <cstdint>\n\nnamespace pc::detail {\n\nextern const uint8_t " << table_name
        << "[256][" << height << "];\nconst uint8_t " << table_name << "[256][" << height << "] = {\n";
    for (int byte = 0; byte < 256; ++byte) {
        const PcChar c = pc_char(byte);
        const std::vector<uint8_t>* glyph = nullptr;
        if (c.code != 0) glyph = find_glyph(fonts, c.code);
        if (!glyph && c.alternative != 0) glyph = find_glyph(fonts, c.alternative);
        out << "    {";
        for (int row = 0; row < height; ++row) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "0x%02X", glyph ? (*glyph)[static_cast<size_t>(row)] : 0);
            out << (row ? ", " : "") << hex;
        }
        out << "}, // " << byte << "\n";
    }
    out << "};\n\n} // namespace pc::detail\n";
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::cerr << "usage: psf_to_cpp OUTPUT.cpp TABLE_NAME FONT.psf.gz [MORE.psf.gz ...]\n";
        return 2;
    }
    std::vector<Font> fonts;
    std::vector<std::string> sources;
    for (int i = 3; i < argc; ++i) {
        Font f;
        if (!read_font(argv[i], f)) return 1;
        if (!fonts.empty() && f.height != fonts.front().height) {
            fail(std::string(argv[i]) + ": not the height of the first font");
            return 1;
        }
        fonts.push_back(std::move(f));
        sources.emplace_back(argv[i]);
    }
    if (!write_table(argv[1], argv[2], fonts, sources)) {
        std::remove(argv[1]);
        return 1;
    }
    return 0;
}
