// SPDX-License-Identifier: GPL-3.0-or-later
// Decimal text of a 16-bit number, as the counting screens write it.
#pragma once

#include <cstdint>
#include <cstdio>

constexpr int NUMBER_TEXT_SIZE = 7;  // "-32768" and the terminator

inline void number_text(int16_t value, char* text) { std::snprintf(text, NUMBER_TEXT_SIZE, "%d", value); }
