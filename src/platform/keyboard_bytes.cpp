// SPDX-License-Identifier: GPL-3.0-or-later
// Typed characters as bytes of the PC character set, for the backends whose
// keyboards deliver text (the desktop window, the web page).
#include "platform/keyboard_bytes.h"

#include "platform/console.h"

namespace pc::detail {

int pc_charset_byte(uint32_t code_point) {
    if (code_point < 128) return static_cast<int>(code_point);
    for (int byte = 128; byte < 256; ++byte)
        if (pc_charset_code_point(static_cast<unsigned char>(byte)) == code_point) return byte;
    return -1;
}

std::string text_to_bytes(const char* utf8) {
    std::string out;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8);
    while (*p) {
        uint32_t cp;
        int extra;
        if (*p < 0x80) { cp = *p; extra = 0; }
        else if ((*p & 0xE0) == 0xC0) { cp = *p & 0x1F; extra = 1; }
        else if ((*p & 0xF0) == 0xE0) { cp = *p & 0x0F; extra = 2; }
        else if ((*p & 0xF8) == 0xF0) { cp = *p & 0x07; extra = 3; }
        else { ++p; continue; }  // a stray continuation byte
        ++p;
        bool whole = true;
        for (int i = 0; i < extra; ++i, ++p) {
            if ((*p & 0xC0) != 0x80) { whole = false; break; }
            cp = (cp << 6) | (*p & 0x3F);
        }
        if (!whole) continue;
        const int byte = pc_charset_byte(cp);
        if (byte >= 0) out += static_cast<char>(byte);
    }
    return out;
}

} // namespace pc::detail
