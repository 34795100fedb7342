// SPDX-License-Identifier: GPL-3.0-or-later
// Keyboard and the 80x25 text screen.
#include "platform/console.h"

#include "platform/device.h"
#include "platform/headless.h"
#include "platform/speech.h"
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

namespace {
// With speech on, the scan code of an extended key other than the repeat
// key, read to tell the two apart and given by the next read.
int held_scan_code = -1;
} // namespace

// With speech on, the repeat key (F1, which no screen uses) is taken here:
// the last question is said again and the read goes on, so no screen ever
// sees it. Any other key cuts off what is being said.
int getch() {
    detail::backend().present();
    if (held_scan_code >= 0) {
        const int scan = held_scan_code;
        held_scan_code = -1;
        return scan;
    }
    for (;;) {
        const int key = detail::backend().read_key();
        if (!speech_on()) return key;
        if (key == 0) {
            const int scan = detail::backend().read_key();
            if (scan == SCAN_F1) {
                detail::repeat_question();
                continue;
            }
            held_scan_code = scan;
        }
        stop_speech();
        return key;
    }
}

bool kbhit() {
    detail::backend().present();
    return held_scan_code >= 0 || detail::backend().key_waiting();
}

void flush_keys() { detail::backend().drop_typed_keys(); }

namespace {
uint32_t wanted_keys = 0;
} // namespace

// Told again with the same keys, nothing is traced or passed on: an entry
// tells its keys at each character.
void expect_keys(uint32_t keys) {
    if (keys == wanted_keys) return;
    wanted_keys = keys;
    detail::trace("keys " + expected_keys_words(keys));
    detail::backend().keys_expected(keys);
}

uint32_t expected_keys() { return wanted_keys; }

std::string expected_keys_words(uint32_t keys) {
    static const struct {
        uint32_t bit;
        const char* word;
    } key_words[] = {
        {WANT_ENTER, "enter"}, {WANT_BACKSPACE, "backspace"}, {WANT_ESC, "esc"},
        {WANT_YES_NO, "yes-no"}, {WANT_TEXT, "text"}, {WANT_UP_DOWN, "up-down"},
        {WANT_LEFT_RIGHT, "left-right"}, {WANT_PAGES, "pages"}, {WANT_SPACE, "space"},
        {WANT_ANY, "any"}, {WANT_OPTIONS, "options"}, {WANT_Q, "q"},
    };
    std::string words;
    for (int d = 0; d <= 9; ++d) {
        if (keys & want_digit(d)) words += static_cast<char>('0' + d);
    }
    for (const auto& k : key_words) {
        if (!(keys & k.bit)) continue;
        if (!words.empty()) words += ' ';
        words += k.word;
    }
    return words.empty() ? "none" : words;
}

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
    wanted_keys = 0;
    held_scan_code = -1;
    Screen& s = screen();
    std::memset(s.text, ' ', sizeof s.text);
    s.cursor_row = 0;
    s.cursor_col = 0;
    ++s.version;
}

} // namespace pc::detail
