// SPDX-License-Identifier: GPL-3.0-or-later
// The PC character set: a byte's character as a Unicode code point.
#include "platform/console.h"

#include "platform/pc_charset_table.h"

namespace pc {

uint32_t pc_charset_code_point(unsigned char byte) {
    // Bytes below 128 are their own code points; the others index the 128 entries of the high
    // table.
    return byte < 128 ? byte : pc_charset::pc_charset_high[byte - 128];
}

void append_utf8(std::string& out, uint32_t code_point) {
    // The encoding uses one to three UTF-8 bytes by size. For example, 0xE9 takes two bytes: 0xC0
    // | 3 gives C3, and 0x80 | 0x29 gives A9.
    if (code_point < 0x80) {
        out += static_cast<char>(code_point);
    } else if (code_point < 0x800) {
        out += static_cast<char>(0xC0 | (code_point >> 6));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (code_point >> 12));
        out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    }
}

// Each byte of the NUL-terminated text is converted separately, so a byte above 127 adds two or
// three bytes to the result.
std::string pc_text_utf8(const char* text) {
    std::string out;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
        append_utf8(out, pc_charset_code_point(*p));
    return out;
}

} // namespace pc
