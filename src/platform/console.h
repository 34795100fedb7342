// SPDX-License-Identifier: GPL-3.0-or-later
// Keyboard and the 80x25 text screen.
//
// Keys arrive one byte per read. An ordinary key gives its code (Enter 13,
// Backspace 8, Esc 27); an extended key gives 0 and then its scan code.
#pragma once

#include <cstdint>
#include <string>

namespace pc {

// Scan codes that follow the 0 byte of an extended key.
enum ScanCode : int {
    SCAN_F1 = 59, SCAN_F2, SCAN_F3, SCAN_F4, SCAN_F5,
    SCAN_F6, SCAN_F7, SCAN_F8, SCAN_F9, SCAN_F10,   // 59 to 68
    SCAN_HOME = 71, SCAN_UP = 72, SCAN_PGUP = 73,
    SCAN_LEFT = 75, SCAN_RIGHT = 77,
    SCAN_END = 79, SCAN_DOWN = 80, SCAN_PGDN = 81,
    SCAN_INS = 82, SCAN_DEL = 83,
    SCAN_ALT_F9 = 112,
};

enum KeyCode : int { KEY_BACKSPACE = 8, KEY_TAB = 9, KEY_ENTER = 13, KEY_ESC = 27, KEY_SPACE = 32 };

int getch();    // waits for a key; one byte 0..255, no echo
bool kbhit();   // a key is waiting (it is not taken)

// Drops the keys typed before now that are still waiting: called where a
// question is put, so that keys pressed while the program was busy (praise,
// tunes, animations) do not answer it unseen. Keys of a headless key script
// are typed when they are read, so none are dropped there.
void flush_keys();

// The keys the program's next reads take, told to a screen that offers keys
// to tap (the page on a tablet); a keyboard types every key as before. Told
// before each question or wait, and kept until the next. Bit d is the digit d.
enum WantedKeys : uint32_t {
    WANT_DIGITS = 0x3FF,
    WANT_ENTER = 1u << 10,
    WANT_BACKSPACE = 1u << 11,
    WANT_ESC = 1u << 12,
    WANT_YES_NO = 1u << 13,      // y and n
    WANT_TEXT = 1u << 14,        // a line of letters: a name or a word
    WANT_UP_DOWN = 1u << 15,
    WANT_LEFT_RIGHT = 1u << 16,
    WANT_PAGES = 1u << 17,       // Page Up and Page Down
    WANT_SPACE = 1u << 18,
    WANT_ANY = 1u << 19,         // any key goes on
    WANT_OPTIONS = 1u << 20,     // the teacher options' key (Alt+F9)
    WANT_Q = 1u << 21,           // q, to quit
    // A typed number: the digits, Enter and Backspace.
    WANT_NUMBER = WANT_DIGITS | WANT_ENTER | WANT_BACKSPACE,
};
constexpr uint32_t want_digit(int digit) { return 1u << digit; }
void expect_keys(uint32_t keys);
// What the program last told (0 before the first), and its words as the
// trace writes them: "keys 123 esc".
uint32_t expected_keys();
std::string expected_keys_words(uint32_t keys);

// Text screen (shown while graphics is off: after restorecrtmode or
// closegraph). Output wraps at 80 columns and scrolls after 25 lines.
void clrscr();
void print(const char* text);   // '\n' starts a new line

// A message for the person who started the program: written to the
// process's standard output, and to the text screen when it is showing.
void report(const char* text);

// The character set of the screen and the keyboard: names and words are
// stored in it, one byte a character. The Unicode code point of a byte; bytes
// below 128 are ASCII.
uint32_t pc_charset_code_point(unsigned char byte);

// Adds the code point to `out` as UTF-8 (the character set needs at most
// three bytes).
void append_utf8(std::string& out, uint32_t code_point);

// A NUL-terminated text of the character set as UTF-8.
std::string pc_text_utf8(const char* text);

} // namespace pc
