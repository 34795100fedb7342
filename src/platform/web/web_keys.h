// SPDX-License-Identifier: GPL-3.0-or-later
// Inside the web backend: the page's key presses as the keyboard's byte
// stream, the same bytes the desktop window gives (an ordinary key its code,
// an extended key 0 and then its scan code).
#pragma once

#include <cstdint>
#include <string>

namespace pc::detail {

// A key press as the browser reports it: `code` names the key's place on the
// keyboard ("KeyA", "Numpad7", "F9"), `key` what it means with the modifiers
// and Num Lock as they are ("a", "7", "Home", "F9").
struct WebKeyEvent {
    std::string code;
    std::string key;
    bool shift = false, ctrl = false, alt = false, meta = false;
};

struct WebKeyBytes {
    uint8_t bytes[2] = {0, 0};
    int count = 0;                  // 0: the key gives nothing
    bool keep = false;              // the page keeps the key: the browser must not act on it
    bool toggle_fullscreen = false; // Alt+Enter
};

WebKeyBytes translate_web_key(const WebKeyEvent& e);

} // namespace pc::detail
