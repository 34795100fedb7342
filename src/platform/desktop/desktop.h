// SPDX-License-Identifier: GPL-3.0-or-later
// Inside the desktop backend: the window's key events and typed text as the
// keyboard's byte stream (an ordinary key gives its code, an extended key 0
// and then its scan code), and where the picture goes in the window.
#pragma once

#include "platform/keyboard_bytes.h"

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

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

// The 4:3 picture that an adapter's screen fills, as a monitor showed every
// adapter whatever its number of lines: as wide as the screen (in pixels),
// and at least 640 pixels wide.
SDL_Point picture_size(int screen_width);

// Where the picture goes in a window of the given size: the largest whole
// multiple of the picture that fits, centred with bars around it, so that
// every pixel keeps one size whatever the window's size. Where that leaves
// more than a third of what the window could show unused (a laptop's
// 1366x768 or 1600x900 holds the picture only once) and in a window smaller
// than the picture itself, the largest rectangle of the picture's shape,
// which SharpScaler fills.
SDL_Rect picture_rect(int window_width, int window_height, int picture_width, int picture_height);

// True when the rectangle is a whole multiple of the picture (drawn pixel
// for pixel as blocks), false when the sharp scaler fills it.
bool whole_multiple(const SDL_Rect& rect, int picture_width, int picture_height);

struct SampleTap {
    int first = 0, second = 0;   // source pixels
    int weight = 0;              // of the second, 0 to 256
};

// Scales a picture of 0xRRGGBB pixels to any size: a whole multiple up (the
// next one at or above the size), then a smooth reduction, so that only the
// pixels where two source pixels meet are blended. The taps of each axis are
// kept for the next frame of the same sizes.
class SharpScaler {
public:
    void scale(const uint32_t* source, int source_width, int source_height, uint32_t* dest, int dest_width,
               int dest_height);

private:
    int source_width_ = 0, source_height_ = 0, dest_width_ = 0, dest_height_ = 0;
    std::vector<SampleTap> across_, down_;
};

// The window's size when it opens: the largest whole multiple of the
// picture that fits in the desktop's work area (the screen less its panels)
// once the window's frame (its title bar and borders, added up across and
// down) is taken off; on a work area too small for the picture itself, the
// largest rectangle of the picture's shape that fits.
SDL_Point opening_window_size(int picture_width, int picture_height, int area_width, int area_height,
                              int frame_width, int frame_height);

// The window's class, by which the desktop links the window to its menu
// entry (org.tallybrook.tallybrook.desktop names it as StartupWMClass); on
// Wayland the application's id.
constexpr const char* WINDOW_CLASS = "org.tallybrook.tallybrook";

} // namespace pc::detail
