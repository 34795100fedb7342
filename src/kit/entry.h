// Keyboard entry and prompts. Buffers hold at least limit + 2 bytes.
#pragma once

void read_line_centered(int x, int y, int size, int limit, char* buffer);
void read_line_right(int x, int y, int size, int limit, char* buffer);
void read_number_entry(int x, int y, int size, int limit, char* buffer);
void read_one_digit(char* buffer, int x, int y, int size);
// Puts a question: drops the keys typed before it, then blinks a question
// mark until a key is waiting (the key is left for the entry).
void blink_cursor_until_key(int x, int y);
void blink_cursor_right(int x, int y);
void wait_space_bar(int size);

// The low double beep of a key that an entry refuses.
void refuse_key_beep();

// A typed answer: the decimal number at the start of the text (0 when it has
// no leading digits), taken as a 16-bit integer.
int typed_number(const char* text);
