// SPDX-License-Identifier: GPL-3.0-or-later
// Key presses and typed text of the window, as keyboard bytes; the size of
// the picture, its place in the window and the window's size.
#include "platform/desktop/desktop.h"

#include "platform/console.h"

namespace pc::detail {

namespace {

KeyBytes one(int byte) {
    KeyBytes k;
    k.bytes[0] = static_cast<uint8_t>(byte);
    k.count = 1;
    return k;
}

KeyBytes extended(int scan) {
    KeyBytes k;
    k.bytes[0] = 0;
    k.bytes[1] = static_cast<uint8_t>(scan);
    k.count = 2;
    return k;
}

// The grey keys and the key pad's second meanings share their scan codes.
struct NavigationKey {
    SDL_Scancode grey;
    SDL_Scancode keypad;
    int scan;
};

const NavigationKey navigation_keys[] = {
    {SDL_SCANCODE_HOME, SDL_SCANCODE_KP_7, SCAN_HOME},
    {SDL_SCANCODE_UP, SDL_SCANCODE_KP_8, SCAN_UP},
    {SDL_SCANCODE_PAGEUP, SDL_SCANCODE_KP_9, SCAN_PGUP},
    {SDL_SCANCODE_LEFT, SDL_SCANCODE_KP_4, SCAN_LEFT},
    {SDL_SCANCODE_RIGHT, SDL_SCANCODE_KP_6, SCAN_RIGHT},
    {SDL_SCANCODE_END, SDL_SCANCODE_KP_1, SCAN_END},
    {SDL_SCANCODE_DOWN, SDL_SCANCODE_KP_2, SCAN_DOWN},
    {SDL_SCANCODE_PAGEDOWN, SDL_SCANCODE_KP_3, SCAN_PGDN},
    {SDL_SCANCODE_INSERT, SDL_SCANCODE_KP_0, SCAN_INS},
    {SDL_SCANCODE_DELETE, SDL_SCANCODE_KP_PERIOD, SCAN_DEL},
};

} // namespace

KeyBytes translate_key(SDL_Scancode scancode, uint16_t modifiers) {
    const bool alt = (modifiers & KMOD_ALT) != 0;
    const bool ctrl = (modifiers & KMOD_CTRL) != 0;
    const bool shift = (modifiers & KMOD_SHIFT) != 0;
    const bool num_lock = (modifiers & KMOD_NUM) != 0;

    switch (scancode) {
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
        if (alt) {
            KeyBytes k;
            k.toggle_fullscreen = true;
            return k;
        }
        return one(KEY_ENTER);
    case SDL_SCANCODE_BACKSPACE: return one(KEY_BACKSPACE);
    case SDL_SCANCODE_ESCAPE: return one(KEY_ESC);
    case SDL_SCANCODE_TAB: return shift ? extended(SHIFT_TAB) : one(KEY_TAB);
    default: break;
    }

    if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F10) {
        const int n = scancode - SDL_SCANCODE_F1;
        if (alt) return extended(ALT_F1 + n);
        if (ctrl) return extended(CTRL_F1 + n);
        if (shift) return extended(SHIFT_F1 + n);
        return extended(SCAN_F1 + n);
    }

    // The key pad: with Num Lock on (and no Shift) its digits come as typed
    // text; otherwise its keys are the extended keys printed under the digits,
    // and any text the key might still bring is not a second key.
    const bool keypad_digits = num_lock != shift;
    for (const NavigationKey& key : navigation_keys) {
        if (scancode == key.grey) return extended(key.scan);
        if (scancode == key.keypad) {
            if (keypad_digits) return KeyBytes{};
            KeyBytes k = extended(key.scan);
            k.drop_next_text = true;
            return k;
        }
    }
    if (scancode == SDL_SCANCODE_KP_5 && !keypad_digits) {
        KeyBytes k;
        k.drop_next_text = true;
        return k;
    }
    return KeyBytes{};
}

} // namespace pc::detail

namespace pc::detail {

SDL_Point picture_size(int screen_width) {
    const int width = screen_width > 640 ? screen_width : 640;
    return SDL_Point{width, width * 3 / 4};
}

SDL_Rect picture_rect(int window_width, int window_height, int picture_width, int picture_height) {
    const int across = window_width / picture_width;
    const int down = window_height / picture_height;
    const int times = across < down ? across : down;
    // The largest rectangle of the picture's shape.
    int fit_width = window_width;
    int fit_height = window_width * picture_height / picture_width;
    if (fit_height > window_height) {
        fit_height = window_height;
        fit_width = window_height * picture_width / picture_height;
    }
    int width = picture_width * times;
    int height = picture_height * times;
    // A whole multiple while it shows at least two thirds of what could be shown.
    if (times < 1 || height * 3 < fit_height * 2) {
        width = fit_width;
        height = fit_height;
    }
    return SDL_Rect{(window_width - width) / 2, (window_height - height) / 2, width, height};
}

bool whole_multiple(const SDL_Rect& rect, int picture_width, int picture_height) {
    return rect.w >= picture_width && rect.w % picture_width == 0 && rect.h % picture_height == 0 &&
           rect.w / picture_width == rect.h / picture_height;
}

SDL_Point opening_window_size(int picture_width, int picture_height, int area_width, int area_height,
                              int frame_width, int frame_height) {
    const int room_width = area_width - frame_width;
    const int room_height = area_height - frame_height;
    if (room_width <= 0 || room_height <= 0) return SDL_Point{picture_width, picture_height};
    const SDL_Rect fit = picture_rect(room_width, room_height, picture_width, picture_height);
    return SDL_Point{fit.w, fit.h};
}

} // namespace pc::detail
