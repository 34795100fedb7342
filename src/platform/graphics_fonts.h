// SPDX-License-Identifier: GPL-3.0-or-later
// Inside the platform layer only: the two fonts of the graphics library.
#pragma once

#include <cstdint>

namespace pc::detail {

// Printable ASCII 32 to 126 in the 8x8 bitmap font: eight rows from the top,
// bit 7 of each row is the leftmost column.
constexpr int FONT8_FIRST = 32;
constexpr int FONT8_LAST = 126;
extern const uint8_t font8x8[FONT8_LAST - FONT8_FIRST + 1][8];

// The 8x8 glyph of a character: bytes 128 to 255 as the PC character set
// draws them; control bytes and 127 show as a filled box so that they are
// never silently lost.
const uint8_t* font8_glyph(unsigned char c);

// The text screen's fonts: the 256 characters of the PC character set, one
// byte per row from the top, bit 7 the leftmost column. Converted from
// console fonts when the program is built.
extern const uint8_t text_font_8x16[256][16];
extern const uint8_t text_font_8x14[256][14];
extern const uint8_t text_font_8x8[256][8];

// The Triplex stroked font, converted from the Hershey outlines when the
// program is built. Coordinates are in font units around the glyph's centre
// line: x to the right, y downwards, capitals from y = -12 to the baseline
// at y = 9. A point whose x is STROKE_PEN_UP lifts the pen. Printable ASCII
// comes from the outlines; the accented letters of the PC character set that
// names use (bytes 128 to 165) are composed from a base letter and an accent,
// the inverted question and exclamation marks (168, 173) are the upright
// ones turned, and the sharp s (225) is "ss" joined, when the font is
// converted. Other bytes have neither ink nor width.
constexpr int STROKE_FIRST = 32;
constexpr int STROKE_LAST = 225;   // ASCII, the accented letters of the PC set, the inverted marks, sharp s
constexpr int8_t STROKE_PEN_UP = -128;
struct StrokeGlyph {
    int8_t left, right;   // advance is right - left
    uint16_t first;       // index of the first point in triplex_points
    uint16_t count;       // number of points (pen-up markers included)
};
extern const StrokeGlyph triplex_glyphs[STROKE_LAST - STROKE_FIRST + 1];
extern const int8_t triplex_points[][2];

} // namespace pc::detail
