// Keyboard and the 80x25 text screen.
//
// Keys arrive one byte per read. An ordinary key gives its code (Enter 13,
// Backspace 8, Esc 27); an extended key gives 0 and then its scan code.
#pragma once

#include <cstdint>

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

} // namespace pc
