// SPDX-License-Identifier: GPL-3.0-or-later
// Keyboard entry and prompts. Buffers hold at least limit + 2 bytes.
#pragma once

#include <cstdint>

#include "platform/console.h"   // the keys a question takes: pc::WantedKeys

void read_line_centered(int x, int y, int size, int limit, char* buffer);
void read_line_right(int x, int y, int size, int limit, char* buffer);
void read_number_entry(int x, int y, int size, int limit, char* buffer);
void read_one_digit(char* buffer, int x, int y, int size);
// Puts a question: drops the keys typed before it, then blinks a question
// mark until a key is waiting (the key is left for the entry).
// The keys the question takes (pc::WantedKeys) are told first, so that a
// tablet shows them while the question mark blinks.
void blink_cursor_until_key(int x, int y, uint32_t keys);
void blink_cursor_right(int x, int y, uint32_t keys);
// "Press space-bar" in its box, two beeps, and a key. Read aloud says what to
// press, after `spoken` (a whole sentence of what the screen shows, or
// nullptr) when there is one.
void wait_space_bar(int size, const char* spoken = nullptr);

// The low double beep of a key that an entry refuses.
void refuse_key_beep();

// A typed answer: the decimal number at the start of the text (0 when it has
// no leading digits), taken as a 16-bit integer.
int typed_number(const char* text);
