// Keyboard and the 80x25 text screen.
#include "platform/console.h"

#include "platform/device.h"
#include "platform/headless.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace pc {

namespace {

// The line written so far since the last '\n', for the trace.
std::string& pending_line() {
    static std::string line;
    return line;
}

void new_line(detail::Screen& s) {
    s.cursor_col = 0;
    if (++s.cursor_row >= detail::TEXT_ROWS) {
        std::memmove(s.text[0], s.text[1], sizeof s.text - sizeof s.text[0]);
        std::memset(s.text[detail::TEXT_ROWS - 1], ' ', detail::TEXT_COLUMNS);
        s.cursor_row = detail::TEXT_ROWS - 1;
    }
}

void put_char(detail::Screen& s, char c) {
    s.text[s.cursor_row][s.cursor_col] = c;
    if (++s.cursor_col >= detail::TEXT_COLUMNS) new_line(s);
}

// Upper half of the PC character set (bytes 128 to 255) as code points.
const uint16_t pc_charset_high[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

} // namespace

uint32_t pc_charset_code_point(unsigned char byte) {
    return byte < 128 ? byte : pc_charset_high[byte - 128];
}

int getch() {
    detail::backend().present();
    return detail::backend().read_key();
}

bool kbhit() {
    detail::backend().present();
    return detail::backend().key_waiting();
}

void flush_keys() { detail::backend().drop_typed_keys(); }

void clrscr() {
    detail::flush_console_line();
    detail::Screen& s = detail::screen();
    std::memset(s.text, ' ', sizeof s.text);
    s.cursor_row = 0;
    s.cursor_col = 0;
    ++s.version;
    detail::backend().event("clear");
}

void print(const char* text) {
    detail::Screen& s = detail::screen();
    std::string& line = pending_line();
    for (const char* p = text; *p; ++p) {
        const char c = *p;
        if (c == '\n') {
            detail::backend().event("print " + detail::quote(line.c_str()));
            line.clear();
            new_line(s);
            continue;
        }
        line += c;
        if (c == '\r') {
            s.cursor_col = 0;
        } else if (c == '\t') {
            do put_char(s, ' '); while (s.cursor_col % 8 != 0);
        } else if (c == '\b') {
            if (s.cursor_col > 0) --s.cursor_col;
        } else {
            put_char(s, c);
        }
    }
    ++s.version;
}

void report(const char* text) {
    std::fputs(text, stdout);
    std::fflush(stdout);
    if (!detail::screen().graphics) print(text);
}

} // namespace pc

namespace pc::detail {

void flush_console_line() {
    std::string& line = pending_line();
    if (line.empty()) return;
    backend().event("print " + quote(line.c_str()));
    line.clear();
}

void reset_console() {
    pending_line().clear();
    Screen& s = screen();
    std::memset(s.text, ' ', sizeof s.text);
    s.cursor_row = 0;
    s.cursor_col = 0;
    ++s.version;
}

} // namespace pc::detail
