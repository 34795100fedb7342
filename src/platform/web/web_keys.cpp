// SPDX-License-Identifier: GPL-3.0-or-later
// Key presses of the page as keyboard bytes.
//
// The key pad follows Num Lock through the key's meaning: with Num Lock on
// the browser reports its digits ("7"), with it off the keys printed under
// them ("Home"), which come as the extended keys.
#include "platform/web/web_keys.h"

#include "platform/console.h"
#include "platform/keyboard_bytes.h"

#include <cstring>

namespace pc::detail {

namespace {

WebKeyBytes one(int byte) {
    WebKeyBytes k;
    k.bytes[0] = static_cast<uint8_t>(byte);
    k.count = 1;
    k.keep = true;
    return k;
}

WebKeyBytes extended(int scan) {
    WebKeyBytes k;
    k.bytes[0] = 0;
    k.bytes[1] = static_cast<uint8_t>(scan);
    k.count = 2;
    k.keep = true;
    return k;
}

// The grey keys by their place, and the key pad's keys (Num Lock off) by
// their meaning, which has the same names.
struct NavigationKey {
    const char* name;
    int scan;
};

const NavigationKey navigation_keys[] = {
    {"Home", SCAN_HOME}, {"ArrowUp", SCAN_UP},       {"PageUp", SCAN_PGUP},
    {"ArrowLeft", SCAN_LEFT}, {"ArrowRight", SCAN_RIGHT},
    {"End", SCAN_END},   {"ArrowDown", SCAN_DOWN},   {"PageDown", SCAN_PGDN},
    {"Insert", SCAN_INS}, {"Delete", SCAN_DEL},
};

int navigation_scan(const std::string& name) {
    for (const NavigationKey& key : navigation_keys)
        if (name == key.name) return key.scan;
    return -1;
}

// The code point of a `key` that is one character, or -1 for a key name
// ("Shift", "Dead", "Unidentified") or anything longer.
long single_code_point(const std::string& key) {
    const auto* p = reinterpret_cast<const unsigned char*>(key.c_str());
    const size_t n = key.size();
    if (n == 1 && p[0] < 0x80) return p[0];
    if (n == 2 && (p[0] & 0xE0) == 0xC0 && (p[1] & 0xC0) == 0x80) return ((p[0] & 0x1F) << 6) | (p[1] & 0x3F);
    if (n == 3 && (p[0] & 0xF0) == 0xE0 && (p[1] & 0xC0) == 0x80 && (p[2] & 0xC0) == 0x80)
        return ((p[0] & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F);
    return -1;
}

int function_key_number(const std::string& code) {
    if (code.size() < 2 || code.size() > 3 || code[0] != 'F') return 0;
    int n = 0;
    for (size_t i = 1; i < code.size(); ++i) {
        if (code[i] < '0' || code[i] > '9') return 0;
        n = n * 10 + (code[i] - '0');
    }
    return n;
}

} // namespace

WebKeyBytes translate_web_key(const WebKeyEvent& e) {
    if (e.code == "Enter" || e.code == "NumpadEnter") {
        if (e.alt) {
            WebKeyBytes k;
            k.keep = true;
            k.toggle_fullscreen = true;
            return k;
        }
        return one(KEY_ENTER);
    }
    if (e.code == "Backspace") return one(KEY_BACKSPACE);
    if (e.code == "Escape") return one(KEY_ESC);
    if (e.code == "Tab") return e.shift ? extended(SHIFT_TAB) : one(KEY_TAB);

    // F1 to F10 stay with the program; F11 and F12 are the browser's.
    const int f = function_key_number(e.code);
    if (f >= 1 && f <= 10) {
        const int n = f - 1;
        if (e.alt) return extended(ALT_F1 + n);
        if (e.ctrl) return extended(CTRL_F1 + n);
        if (e.shift) return extended(SHIFT_F1 + n);
        return extended(SCAN_F1 + n);
    }

    const int grey = navigation_scan(e.code);
    if (grey >= 0) return extended(grey);
    if (e.code.rfind("Numpad", 0) == 0) {
        const int pad = navigation_scan(e.key);
        if (pad >= 0) return extended(pad);
        if (e.key == "Clear") {   // the 5 with Num Lock off gives nothing
            WebKeyBytes k;
            k.keep = true;
            return k;
        }
    }

    // Shortcuts with Ctrl or the system key are the browser's.
    if (e.ctrl || e.meta) return WebKeyBytes{};
    const long cp = single_code_point(e.key);
    if (cp < 0) return WebKeyBytes{};
    const int byte = pc_charset_byte(static_cast<uint32_t>(cp));
    if (byte < 0) {
        WebKeyBytes k;   // typed, but not in the character set: dropped
        k.keep = true;
        return k;
    }
    return one(byte);
}

} // namespace pc::detail
