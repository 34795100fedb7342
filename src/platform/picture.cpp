// SPDX-License-Identifier: GPL-3.0-or-later
// The screen as a person sees it: adapter sizes, the colours of the default
// palette, and the text screen in each adapter's text mode.
#include "platform/device.h"
#include "platform/graphics_fonts.h"

#include <algorithm>

namespace pc::detail {

namespace {

// The default 16-colour palette of the EGA/VGA adapters.
constexpr uint32_t default_palette[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

struct AdapterRow {
    int adapter;
    int width, height;
    bool two_colour;
};

// Highest mode of every adapter that detection can report.
constexpr AdapterRow adapter_table[] = {
    {1, 640, 200, true},    // CGA
    {2, 640, 480, true},    // MCGA
    {3, 640, 350, false},   // EGA
    {4, 640, 200, false},   // EGA with 64K
    {5, 640, 350, true},    // EGA monochrome
    {6, 1024, 768, false},  // IBM 8514
    {7, 720, 348, true},    // Hercules
    {8, 640, 400, true},    // AT&T 400
    {9, 640, 480, false},   // VGA
    {10, 720, 350, true},   // PC 3270
};

const AdapterRow* find_adapter(int adapter) {
    for (const AdapterRow& row : adapter_table)
        if (row.adapter == adapter) return &row;
    return nullptr;
}

constexpr uint32_t TEXT_FOREGROUND = 0xAAAAAA;
constexpr uint32_t TEXT_BACKGROUND = 0x000000;

// The text mode of each adapter: its character cell and font. A cell nine
// pixels wide shows the font's eight columns and a ninth that is blank, or
// for the line-drawing characters 0xC0 to 0xDF repeats the eighth, so that
// their lines join.
struct TextMode {
    int adapter;
    int cell_width, cell_height;
    const uint8_t* font;   // cell_height bytes per character
};

constexpr TextMode text_modes[] = {
    {1, 8, 8, &text_font_8x8[0][0]},     // CGA: 640x200
    {2, 8, 16, &text_font_8x16[0][0]},   // MCGA: 640x400
    {3, 8, 14, &text_font_8x14[0][0]},   // EGA: 640x350
    {4, 8, 14, &text_font_8x14[0][0]},   // EGA with 64K
    {5, 9, 14, &text_font_8x14[0][0]},   // EGA monochrome: 720x350
    {6, 9, 16, &text_font_8x16[0][0]},   // IBM 8514 (its VGA shows the text): 720x400
    {7, 9, 14, &text_font_8x14[0][0]},   // Hercules: 720x350
    {8, 8, 16, &text_font_8x16[0][0]},   // AT&T 400: 640x400
    {9, 9, 16, &text_font_8x16[0][0]},   // VGA: 720x400
    {10, 9, 14, &text_font_8x14[0][0]},  // PC 3270: 720x350
};

const TextMode& text_mode(int adapter) {
    for (const TextMode& m : text_modes)
        if (m.adapter == adapter) return m;
    return text_modes[0];
}

void render_text(const Screen& s, std::vector<uint32_t>& rgb, int& width, int& height) {
    const TextMode& mode = text_mode(s.adapter);
    width = TEXT_COLUMNS * mode.cell_width;
    height = TEXT_ROWS * mode.cell_height;
    rgb.assign(static_cast<size_t>(width) * height, TEXT_BACKGROUND);
    for (int row = 0; row < TEXT_ROWS; ++row) {
        for (int col = 0; col < TEXT_COLUMNS; ++col) {
            const unsigned char c = static_cast<unsigned char>(s.text[row][col]);
            const uint8_t* glyph = mode.font + static_cast<size_t>(c) * mode.cell_height;
            const bool line_drawing = c >= 0xC0 && c <= 0xDF;
            for (int gy = 0; gy < mode.cell_height; ++gy) {
                uint32_t* out = &rgb[static_cast<size_t>(row * mode.cell_height + gy) * width +
                                     col * mode.cell_width];
                unsigned bits = glyph[gy];
                if (mode.cell_width == 9) bits = (bits << 1) | (line_drawing ? bits & 1 : 0);
                const unsigned first = 1u << (mode.cell_width - 1);
                for (int gx = 0; gx < mode.cell_width; ++gx)
                    if (bits & (first >> gx)) out[gx] = TEXT_FOREGROUND;
            }
        }
    }
}

} // namespace

Size adapter_size(int adapter) {
    const AdapterRow* row = find_adapter(adapter);
    if (!row) return {0, 0};
    return {row->width, row->height};
}

bool adapter_is_two_colour(int adapter) {
    const AdapterRow* row = find_adapter(adapter);
    return row && row->two_colour;
}

void render_rgb(const Screen& s, std::vector<uint32_t>& rgb, int& width, int& height) {
    if (!s.graphics) {
        render_text(s, rgb, width, height);
        return;
    }

    width = s.width;
    height = s.height;
    size_t n = static_cast<size_t>(width) * height;
    rgb.assign(n, default_palette[0]);
    bool two = adapter_is_two_colour(s.adapter);
    size_t have = s.pixels.size() < n ? s.pixels.size() : n;
    for (size_t i = 0; i < have; ++i) {
        uint8_t p = s.pixels[i];
        rgb[i] = two ? (p ? 0xFFFFFF : 0x000000) : default_palette[p & 15];
    }
}

void index_picture(const Screen& s, IndexedPicture& p) {
    if (!s.graphics) {
        std::vector<uint32_t> rgb;
        render_text(s, rgb, p.width, p.height);
        p.colours = 2;
        p.palette[0] = TEXT_BACKGROUND;
        p.palette[1] = TEXT_FOREGROUND;
        p.own.resize(rgb.size());
        for (size_t i = 0; i < rgb.size(); ++i) p.own[i] = rgb[i] == TEXT_FOREGROUND ? 1 : 0;
        p.index = p.own.data();
        return;
    }
    p.width = s.width;
    p.height = s.height;
    const size_t n = static_cast<size_t>(p.width) * p.height;
    if (adapter_is_two_colour(s.adapter)) {
        p.colours = 2;
        p.palette[0] = 0x000000;
        p.palette[1] = 0xFFFFFF;
    } else {
        p.colours = 16;
        for (int i = 0; i < 16; ++i) p.palette[i] = default_palette[i];
    }
    if (s.pixels.size() >= n) {
        p.index = s.pixels.data();
        return;
    }
    p.own.assign(n, 0);
    std::copy(s.pixels.begin(), s.pixels.end(), p.own.begin());
    p.index = p.own.data();
}

} // namespace pc::detail
