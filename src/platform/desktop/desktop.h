// Inside the desktop backend: the window's key events and typed text as the
// keyboard's byte stream (an ordinary key gives its code, an extended key 0
// and then its scan code), and where the picture goes in the window.
#pragma once

#include "platform/keyboard_bytes.h"

#include <SDL.h>

#include <cstdint>
#include <string>

namespace pc::detail {

// What a key press gives, besides the typed text that SDL reports on its own.
struct KeyBytes {
    uint8_t bytes[2] = {0, 0};
    int count = 0;                  // 0: the key gives nothing by itself
    bool toggle_fullscreen = false; // Alt+Enter: handled by the window
    bool drop_next_text = false;    // a key pad key whose text must not come twice
};

// The short beep of a key that finds the keyboard buffer full.
constexpr int FULL_BUFFER_BEEP_HZ = 1900;
constexpr int FULL_BUFFER_BEEP_MS = 80;

// A key press with the modifiers held (SDL's KMOD_ bits, Num Lock among them).
KeyBytes translate_key(SDL_Scancode scancode, uint16_t modifiers);

// The largest 4:3 rectangle centred in a window of the given size: the
// emulated screen is stretched to it, as a monitor showed every adapter.
SDL_Rect picture_rect(int window_width, int window_height);

// The window's size when it opens: the largest whole multiple of the 4:3
// picture that fits in three quarters of the desktop's height (and nine
// tenths of its width); at least the picture itself, unless the desktop is
// smaller than that, when the largest 4:3 rectangle that fits is taken.
SDL_Point opening_window_size(int picture_width, int picture_height, int desktop_width, int desktop_height);

} // namespace pc::detail
