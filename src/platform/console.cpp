// Keyboard and the 80x25 text screen.
#include "platform/console.h"

#include "platform/device.h"
#include "platform/headless.h"
#include "platform/trace.h"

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

} // namespace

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
    detail::trace("clear");
}

void print(const char* text) {
    detail::Screen& s = detail::screen();
    std::string& line = pending_line();
    for (const char* p = text; *p; ++p) {
        const char c = *p;
        if (c == '\n') {
            detail::trace("print " + detail::quote(line.c_str()));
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
    trace("print " + quote(line.c_str()));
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
