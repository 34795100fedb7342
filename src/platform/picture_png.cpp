// SPDX-License-Identifier: GPL-3.0-or-later
// Screenshots: the screen's picture as a palette PNG, written quickly
// enough to take one at every key read of a scripted run.
#include "platform/device.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>

namespace pc::detail {

namespace {

// Writes the picture as a palette PNG: 1 bit per pixel for two colours, 4
// for sixteen, rows unfiltered and quickly compressed (a screen of large
// flat areas compresses well without filtering). Kept free of objects with
// destructors between setjmp and the writing, as libpng's error path needs.
bool write_indexed_png(const IndexedPicture& p, const std::vector<png_byte>& rows_data,
                       int row_bytes, int depth, FILE* file) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, static_cast<png_uint_32>(p.width), static_cast<png_uint_32>(p.height),
                 depth, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE,
                 PNG_FILTER_TYPE_BASE);
    png_color palette[16];
    for (int i = 0; i < p.colours; ++i) {
        palette[i].red = static_cast<png_byte>(p.palette[i] >> 16);
        palette[i].green = static_cast<png_byte>(p.palette[i] >> 8);
        palette[i].blue = static_cast<png_byte>(p.palette[i]);
    }
    png_set_PLTE(png, info, palette, p.colours);
    png_write_info(png, info);
    for (int y = 0; y < p.height; ++y)
        png_write_row(png, &rows_data[static_cast<size_t>(y) * row_bytes]);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

bool write_png(const Screen& s, const std::string& path) {
    IndexedPicture p;
    index_picture(s, p);
    if (p.width <= 0 || p.height <= 0) return false;

    // Pack the indices, the leftmost pixel in the highest bits. Values are
    // taken as the picture shows them: the low four bits of a colour, and on
    // two colours any value but 0 as the foreground.
    const int depth = p.colours == 2 ? 1 : 4;
    const int per_byte = 8 / depth;
    const int row_bytes = (p.width + per_byte - 1) / per_byte;
    std::vector<png_byte> packed(static_cast<size_t>(row_bytes) * p.height, 0);
    for (int y = 0; y < p.height; ++y) {
        const uint8_t* in = &p.index[static_cast<size_t>(y) * p.width];
        png_byte* out = &packed[static_cast<size_t>(y) * row_bytes];
        if (depth == 4) {
            int x = 0;
            for (; x + 1 < p.width; x += 2)
                out[x / 2] = static_cast<png_byte>((in[x] & 15) << 4 | (in[x + 1] & 15));
            if (x < p.width) out[x / 2] = static_cast<png_byte>((in[x] & 15) << 4);
        } else {
            for (int x = 0; x < p.width; ++x)
                if (in[x]) out[x / 8] = static_cast<png_byte>(out[x / 8] | (0x80 >> (x & 7)));
        }
    }

    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    bool ok = write_indexed_png(p, packed, row_bytes, depth, file);
    if (std::fclose(file) != 0) ok = false;
    if (!ok) std::remove(path.c_str());
    return ok;
}

} // namespace pc::detail
