// The screen as a person sees it: adapter sizes, the colours of the default
// palette, the text screen drawn with the 8x8 font, and PNG pictures.
#include "platform/device.h"
#include "platform/graphics_fonts.h"

#include <png.h>

#include <cstdio>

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
        width = TEXT_COLUMNS * 8;
        height = TEXT_ROWS * 8;
        rgb.assign(static_cast<size_t>(width) * height, TEXT_BACKGROUND);
        for (int row = 0; row < TEXT_ROWS; ++row) {
            for (int col = 0; col < TEXT_COLUMNS; ++col) {
                unsigned char c = static_cast<unsigned char>(s.text[row][col]);
                if (c == 0 || c == ' ') continue;
                const uint8_t* glyph = font8_glyph(c);
                for (int gy = 0; gy < 8; ++gy) {
                    uint32_t* out = &rgb[static_cast<size_t>(row * 8 + gy) * width + col * 8];
                    for (int gx = 0; gx < 8; ++gx)
                        if (glyph[gy] & (0x80 >> gx)) out[gx] = TEXT_FOREGROUND;
                }
            }
        }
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

bool write_png(const Screen& s, const std::string& path) {
    std::vector<uint32_t> rgb;
    int width = 0, height = 0;
    render_rgb(s, rgb, width, height);
    if (width <= 0 || height <= 0) return false;

    std::vector<png_byte> bytes(static_cast<size_t>(width) * height * 3);
    for (size_t i = 0; i < rgb.size(); ++i) {
        bytes[i * 3 + 0] = static_cast<png_byte>(rgb[i] >> 16);
        bytes[i * 3 + 1] = static_cast<png_byte>(rgb[i] >> 8);
        bytes[i * 3 + 2] = static_cast<png_byte>(rgb[i]);
    }

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB;
    int ok = png_image_write_to_file(&image, path.c_str(), 0, bytes.data(), width * 3, nullptr);
    png_image_free(&image);
    if (!ok) std::remove(path.c_str());
    return ok != 0;
}

} // namespace pc::detail
