// SPDX-License-Identifier: GPL-3.0-or-later
// The web page's key presses as keyboard bytes: the same bytes the desktop
// window gives, and which keys the page keeps from the browser.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/web/web_keys.h"

using namespace pc::detail;

namespace {

// Bit flags that a case ORs together in its mods field; the loop below turns each bit into one of
// the event's modifier flags.
enum Mods { NONE = 0, SHIFT = 1, CTRL = 2, ALT = 4, META = 8 };

// Each case gives the physical key code, the key text the browser reports, and the expected bytes.
// A key with no byte of its own gives two bytes, 0 and then a second one: ArrowUp gives {0, 72},
// and Shift-Tab gives {0, 15}.
TEST(WebKeys, KeyPressesGiveTheDesktopBytes) {
    struct Case {
        const char* code;
        const char* key;
        int mods;
        std::vector<int> bytes;
        bool keep;   // the browser must not act on it
    };
    // An empty byte list with keep true, as for Numpad5 "Clear", means the page takes the key but
    // passes nothing on. An empty list with keep false leaves the key to the browser.
    const Case cases[] = {
        {"Enter", "Enter", NONE, {13}, true},
        {"NumpadEnter", "Enter", NONE, {13}, true},
        {"Backspace", "Backspace", NONE, {8}, true},
        {"Escape", "Escape", NONE, {27}, true},
        {"Tab", "Tab", NONE, {9}, true},
        {"Tab", "Tab", SHIFT, {0, 15}, true},
        {"Space", " ", NONE, {32}, true},
        {"KeyA", "a", NONE, {97}, true},
        {"KeyA", "A", SHIFT, {65}, true},
        {"Digit7", "7", NONE, {55}, true},
        {"KeyP", "p", NONE, {112}, true},
        {"KeyE", "\xC3\xA9", NONE, {0x82}, true},   // a typed e acute
        {"ArrowUp", "ArrowUp", NONE, {0, 72}, true},
        {"ArrowDown", "ArrowDown", NONE, {0, 80}, true},
        {"ArrowLeft", "ArrowLeft", NONE, {0, 75}, true},
        {"ArrowRight", "ArrowRight", NONE, {0, 77}, true},
        {"Home", "Home", NONE, {0, 71}, true},
        {"End", "End", NONE, {0, 79}, true},
        {"PageUp", "PageUp", NONE, {0, 73}, true},
        {"PageDown", "PageDown", NONE, {0, 81}, true},
        {"Insert", "Insert", NONE, {0, 82}, true},
        {"Delete", "Delete", NONE, {0, 83}, true},
        {"F1", "F1", NONE, {0, 59}, true},
        {"F10", "F10", NONE, {0, 68}, true},
        {"F9", "F9", ALT, {0, 112}, true},
        {"F1", "F1", SHIFT, {0, 84}, true},
        {"F1", "F1", CTRL, {0, 94}, true},
        // The key pad by Num Lock: on, its digits; off, the keys under them.
        {"Numpad8", "8", NONE, {56}, true},
        {"Numpad0", "0", NONE, {48}, true},
        {"NumpadDecimal", ".", NONE, {46}, true},
        {"Numpad8", "ArrowUp", NONE, {0, 72}, true},
        {"Numpad7", "Home", NONE, {0, 71}, true},
        {"Numpad3", "PageDown", NONE, {0, 81}, true},
        {"Numpad0", "Insert", NONE, {0, 82}, true},
        {"NumpadDecimal", "Delete", NONE, {0, 83}, true},
        {"Numpad5", "Clear", NONE, {}, true},
        {"NumpadAdd", "+", NONE, {43}, true},
        // The browser's own: shortcuts, F11 and F12, modifier keys alone.
        {"KeyR", "r", CTRL, {}, false},
        {"KeyC", "c", META, {}, false},
        {"F11", "F11", NONE, {}, false},
        {"F12", "F12", NONE, {}, false},
        {"ShiftLeft", "Shift", SHIFT, {}, false},
        {"NumLock", "NumLock", NONE, {}, false},
        {"Quote", "Dead", NONE, {}, false},
    };
    // Each case starts from a fresh event, so any field the loop does not set keeps its default.
    for (const Case& c : cases) {
        WebKeyEvent e;
        e.code = c.code;
        e.key = c.key;
        e.shift = (c.mods & SHIFT) != 0;
        e.ctrl = (c.mods & CTRL) != 0;
        e.alt = (c.mods & ALT) != 0;
        e.meta = (c.mods & META) != 0;
        const WebKeyBytes k = translate_web_key(e);
        // A label for failure messages, such as Tab "Tab" mods 1 for Shift-Tab.
        const std::string what = std::string(c.code) + " \"" + c.key + "\" mods " + std::to_string(c.mods);
        // Only the first count entries of k.bytes are compared, so whatever lies past count does
        // not matter.
        EXPECT_EQ(std::vector<int>(k.bytes, k.bytes + k.count), c.bytes) << what;
        EXPECT_EQ(k.keep, c.keep) << what;
        // No key in the table asks for full screen; only Alt with Enter does, as the next test
        // checks.
        EXPECT_FALSE(k.toggle_fullscreen) << what;
    }
}

// Both Enter keys count the same here, the main one and the key pad's.
TEST(WebKeys, AltEnterSwitchesFullScreenAndIsNoKey) {
    for (const char* code : {"Enter", "NumpadEnter"}) {
        // Only code, key and alt are set; shift, ctrl and meta keep their defaults.
        WebKeyEvent e;
        e.code = code;
        e.key = "Enter";
        e.alt = true;
        const WebKeyBytes k = translate_web_key(e);
        EXPECT_EQ(k.count, 0) << code;
        EXPECT_TRUE(k.toggle_fullscreen) << code;
        // The page keeps the key, so the browser does not act on Alt-Enter as well.
        EXPECT_TRUE(k.keep) << code;
    }
}

} // namespace
