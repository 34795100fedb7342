// SPDX-License-Identifier: GPL-3.0-or-later
// Keyboard entry and prompts.
//
// An entry with limit n stores at most n + 1 characters and a terminating
// zero: the position i never passes n, so the highest byte written is
// buffer[n + 1]. Backspace only ever writes below i.
#include "kit/entry.h"

#include <cstdint>
#include <cstring>

#include "kit/screen.h"
#include "kit/sound.h"
#include "kit/spoken.h"
#include "language/language.h"
#include "platform/console.h"
#include "platform/graphics.h"
#include "shell/session_state.h"

namespace {

constexpr int KEY_ENTER = 13;
constexpr int KEY_BACKSPACE = 8;
constexpr int HIGHEST_NUMBER_KEY = 64;  // the at sign

void draw_entry_text(int x, int y, const char* buffer) { gfx::outtextxy(x, y, buffer); }

void erase_entry_text(int x, int y, const char* buffer) {
    gfx::setcolor(0);
    gfx::outtextxy(x, y, buffer);
    gfx::setcolor(session.fg_color);
}

} // namespace

void refuse_key_beep() {
    beep(187, 80);
    beep(107, 80);
}

namespace {

// The common loop of the line and number entries. Returns true when Enter
// ended it, false when the last character was stored.
bool run_entry(int x, int y, int limit, char* buffer, bool numbers_only) {
    int i = 0;
    while (i < limit + 1) {
        int key = pc::getch() & 0xFF;
        erase_entry_text(x, y, buffer);
        if (numbers_only) {
            while (key > HIGHEST_NUMBER_KEY) {
                refuse_key_beep();
                erase_entry_text(x, y, buffer);
                key = pc::getch() & 0xFF;
            }
        }
        if (key == KEY_ENTER) return true;
        if (key == KEY_BACKSPACE) {
            if (i > 0) {
                buffer[i - 1] = ' ';
                --i;
            }
            draw_entry_text(x, y, buffer);
            continue;
        }
        buffer[i] = static_cast<char>(key);
        buffer[i + 1] = 0;
        draw_entry_text(x, y, buffer);
        ++i;
    }
    return false;
}

} // namespace

namespace {

// Size 0 keeps the scaled size already set; another is a fixed size.
void set_entry_size(int size) {
    if (size == 0)
        gfx::settextstyle(gfx::TRIPLEX_FONT, gfx::HORIZ_DIR, 0);
    else
        set_fixed_text_size(size);
}

} // namespace

void read_line_centered(int x, int y, int size, int limit, char* buffer) {
    gfx::settextjustify(gfx::CENTER_TEXT, gfx::CENTER_TEXT);
    set_entry_size(size);
    run_entry(x, y, limit, buffer, false);
}

// The text grows to the left of the point. Ended by the limit, the
// justification goes back to centre; ended by Enter, it stays right.
void read_line_right(int x, int y, int size, int limit, char* buffer) {
    gfx::settextjustify(gfx::RIGHT_TEXT, gfx::CENTER_TEXT);
    set_entry_size(size);
    if (!run_entry(x, y, limit, buffer, false)) gfx::settextjustify(gfx::CENTER_TEXT, gfx::CENTER_TEXT);
}

// Refuses every key above the at sign (letters, bytes 128 and up, and the
// scan codes of most extended keys) with the double beep.
void read_number_entry(int x, int y, int size, int limit, char* buffer) {
    gfx::settextjustify(gfx::CENTER_TEXT, gfx::CENTER_TEXT);
    set_entry_size(size);
    run_entry(x, y, limit, buffer, true);
}

// Asks again until the text is at most one character long. The buffer has
// just been filled by an entry, so it holds at least three bytes.
void read_one_digit(char* buffer, int x, int y, int size) {
    while (std::strlen(buffer) >= 2) {
        refuse_key_beep();
        set_text_scale(3);
        // TRANSLATORS: one line at the bottom of the screen, under an answer of two digits or more.
        gfx::outtextxy(session.max_x / 2, session.max_y / 10 * 9, tr("Enter one digit only!"));
        set_text_scale(size);
        erase_entry_text(x, y, buffer);
        blink_cursor_until_key(x, y, pc::WANT_NUMBER);
        read_number_entry(x, y, 0, 1, buffer);
    }
}

// Blinks a question mark until a key is waiting; the key is left for the
// entry that follows. Every question starts here, so keys typed before it
// (pressed during the praise, tune or animation of the one before) are
// dropped first: only keys pressed while the question is up answer it.
void blink_cursor_until_key(int x, int y, uint32_t keys) {
    pc::expect_keys(keys);
    pc::flush_keys();
    while (!pc::kbhit()) {
        gfx::outtextxy(x, y, "?");
        wait_ms(session.speed_factor * 5);
        gfx::setcolor(0);
        gfx::outtextxy(x, y, "?");
        wait_ms(session.speed_factor * 5);
        gfx::setcolor(session.fg_color);
    }
}

void blink_cursor_right(int x, int y, uint32_t keys) {
    gfx::settextjustify(gfx::RIGHT_TEXT, gfx::CENTER_TEXT);
    blink_cursor_until_key(x, y, keys);
    gfx::settextjustify(gfx::CENTER_TEXT, gfx::CENTER_TEXT);
}

namespace {

// What the space-bar box says aloud; {1} is what the screen shows above it.
enum EntrySpoken { SAY_PRESS_SPACE, SAY_SHOWN_THEN_SPACE };
const char* const entry_spoken[] = {
    N_("Press the space bar."),
    // TRANSLATORS: read aloud; {1} is a whole sentence saying what the screen shows.
    N_("{1} Press the space bar."),
};

} // namespace

void wait_space_bar(int size, const char* spoken) {
    int x1 = session.max_x / 3;
    int y1 = session.max_y / 10 * 9 + session.max_y / 50;
    int x2 = session.max_x / 3 * 2;
    erase_box(x1, y1, x2, session.max_y);
    gfx::setlinestyle(gfx::SOLID_LINE, 1, gfx::NORM_WIDTH);
    gfx::rectangle(x1, y1, x2, session.max_y - session.max_y / 50);
    gfx::settextjustify(gfx::CENTER_TEXT, gfx::CENTER_TEXT);
    set_text_scale(size);
    set_color_if_color(60);
    // TRANSLATORS: in a small box at the bottom of the screen, a third of its width.
    gfx::outtextxy(session.max_x / 2, session.max_y - session.max_y / 14, tr("Press space-bar"));
    gfx::setcolor(session.fg_color);
    beep(880, 80);
    wait_ms(session.speed_factor * 5);
    beep(1400, 80);
    if (spoken != nullptr)
        ask_spoken(tr(entry_spoken[SAY_SHOWN_THEN_SPACE]), spoken);
    else
        ask_spoken(tr(entry_spoken[SAY_PRESS_SPACE]));
    pc::expect_keys(pc::WANT_SPACE | pc::WANT_ANY);
    pc::getch();
}

int typed_number(const char* text) {
    uint16_t value = 0;
    for (const char* p = text; *p >= '0' && *p <= '9'; ++p)
        value = static_cast<uint16_t>(value * 10 + (*p - '0'));
    return static_cast<int16_t>(value);
}
