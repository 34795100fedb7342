// SPDX-License-Identifier: GPL-3.0-or-later
// Inside the platform layer: what the keyboards of the window backends (the
// desktop window, the web page) share: the codes of the function keys with
// their modifiers, and typed characters as keyboard bytes.
#pragma once

#include <cstdint>
#include <string>

namespace pc::detail {

// Function keys F1 to F10 come as 0 and a scan code: plain 59.., with Shift
// 84.., Ctrl 94.., Alt 104.. (so Alt-F9 is 112). Shift+Tab is 0 and 15.
constexpr int SHIFT_F1 = 84;
constexpr int CTRL_F1 = 94;
constexpr int ALT_F1 = 104;
constexpr int SHIFT_TAB = 15;

// Typed text (UTF-8) as keyboard bytes: ASCII as it is, other characters as
// their byte of the PC character set where it has one; others are dropped.
std::string text_to_bytes(const char* utf8);

// The PC character set's byte for a code point, or -1 when it has none.
int pc_charset_byte(uint32_t code_point);

} // namespace pc::detail
