// SPDX-License-Identifier: GPL-3.0-or-later
// The picture of the screen: palette colours, two-colour screens, the text
// screen and PNG files that read back as written.
#include "platform/device.h"
#include "platform/graphics_fonts.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>
#include <png.h>

#include <bit>
#include <cstring>
#include <csetjmp>
#include <cstdio>
#include <filesystem>

using namespace pc::detail;

namespace {

// Builds a screen directly, without starting the graphics library: the adapter's size from
// adapter_size, graphics on, and every pixel 0. The pixel count is multiplied in size_t, so a
// large width times height does not overflow int.
Screen graphics_screen(int adapter) {
    Screen s;
    s.adapter = adapter;
    Size size = adapter_size(adapter);
    s.width = size.width;
    s.height = size.height;
    s.graphics = true;
    s.pixels.assign(static_cast<size_t>(s.width) * s.height, 0);
    return s;
}

// The last two rows show adapters outside the table giving a 0 by 0 size and not counting as
// two-colour.
TEST(GraphicsPicture, AdapterTable) {
    struct Row { int adapter, width, height; bool two; };
    const Row rows[] = {
        {1, 640, 200, true}, {2, 640, 480, true}, {3, 640, 350, false}, {4, 640, 200, false},
        {5, 640, 350, true}, {6, 1024, 768, false}, {7, 720, 348, true}, {8, 640, 400, true},
        {9, 640, 480, false}, {10, 720, 350, true}, {0, 0, 0, false}, {11, 0, 0, false},
    };
    for (const Row& r : rows) {
        Size size = adapter_size(r.adapter);
        EXPECT_EQ(size.width, r.width) << r.adapter;
        EXPECT_EQ(size.height, r.height) << r.adapter;
        EXPECT_EQ(adapter_is_two_colour(r.adapter), r.two) << r.adapter;
    }
}

TEST(GraphicsPicture, ColoursOfPixels) {
    struct Row { int adapter; uint8_t pixel; uint32_t rgb; };
    const Row rows[] = {
        {9, 0, 0x000000}, {9, 1, 0x0000AA}, {9, 6, 0xAA5500}, {9, 9, 0x5555FF},
        {9, 12, 0xFF5555}, {9, 14, 0xFFFF55}, {9, 15, 0xFFFFFF},
        {1, 0, 0x000000}, {1, 1, 0xFFFFFF}, {7, 1, 0xFFFFFF}, {5, 1, 0xFFFFFF},
    };
    for (const Row& r : rows) {
        Screen s = graphics_screen(r.adapter);
        // Lights one pixel at column 5, row 7; on a 640-wide screen that is index 640 * 7 + 5 =
        // 4485. Checking rgb[0] as well shows the other pixels stayed black.
        s.pixels[static_cast<size_t>(s.width) * 7 + 5] = r.pixel;
        std::vector<uint32_t> rgb;
        int w = 0, h = 0;
        // render_rgb fills rgb with one packed colour per pixel and returns the picture's size
        // through w and h.
        render_rgb(s, rgb, w, h);
        ASSERT_EQ(w, s.width);
        ASSERT_EQ(h, s.height);
        EXPECT_EQ(rgb[static_cast<size_t>(w) * 7 + 5], r.rgb) << r.adapter << " " << int(r.pixel);
        EXPECT_EQ(rgb[0], 0x000000u);
    }
}

// Each adapter shows the text screen in its own text mode: the picture's
// size, the cell, and the font. A letter fills the first eight columns of its
// cell as the font has it; in nine-pixel cells the ninth column stays dark
// for a letter and continues the line of a line-drawing character, so that
// two of them side by side make one unbroken line.
TEST(GraphicsPicture, TextScreenInEachAdaptersTextMode) {
    struct Case {
        int adapter;
        int width, height;
        int cell_width, cell_height;
        const uint8_t* font;
    };
    const Case cases[] = {
        {1, 640, 200, 8, 8, &text_font_8x8[0][0]},     // CGA
        {3, 640, 350, 8, 14, &text_font_8x14[0][0]},   // EGA
        {7, 720, 350, 9, 14, &text_font_8x14[0][0]},   // Hercules
        {9, 720, 400, 9, 16, &text_font_8x16[0][0]},   // VGA
        {8, 640, 400, 8, 16, &text_font_8x16[0][0]},   // AT&T 400
    };
    const unsigned char letter = 'A';
    const unsigned char line = 0xC4;   // a horizontal line through the cell
    for (const Case& c : cases) {
        SCOPED_TRACE(c.adapter);
        Screen s;
        s.adapter = c.adapter;
        s.graphics = false;
        // Every cell is blanked first, so only the three cells set below can light pixels.
        for (auto& row : s.text)
            for (char& ch : row) ch = ' ';
        s.text[24][79] = static_cast<char>(letter);
        s.text[0][0] = static_cast<char>(line);
        s.text[0][1] = static_cast<char>(line);
        std::vector<uint32_t> rgb;
        int w = 0, h = 0;
        render_rgb(s, rgb, w, h);
        ASSERT_EQ(w, c.width);
        ASSERT_EQ(h, c.height);

        // A pixel counts as lit only when it has exactly this colour; any other colour counts as
        // dark here.
        auto lit = [&](int x, int y) { return rgb[static_cast<size_t>(y) * w + x] == 0xAAAAAAu; };
        // The font holds cell_height bytes per character, so with 14-row cells 'A' (65) starts at
        // byte 65 * 14 = 910.
        const uint8_t* glyph = c.font + static_cast<size_t>(letter) * c.cell_height;
        // The letter sits in the bottom-right cell. With nine-pixel cells x0 is 79 * 9 = 711, so
        // its ninth column is x 719, the picture's last.
        const int x0 = 79 * c.cell_width;
        const int y0 = 24 * c.cell_height;
        size_t glyph_bits = 0;
        for (int y = 0; y < c.cell_height; ++y) {
            glyph_bits += static_cast<size_t>(std::popcount(glyph[y]));
            // Bit 0x80 is the leftmost column of the glyph row.
            for (int x = 0; x < 8; ++x) EXPECT_EQ(lit(x0 + x, y0 + y), (glyph[y] & (0x80 >> x)) != 0);
            if (c.cell_width == 9) {
                EXPECT_FALSE(lit(x0 + 8, y0 + y));
            }
        }
        // This keeps a nearly blank glyph from passing the pixel checks by lighting almost
        // nothing.
        EXPECT_GE(glyph_bits, 10u);

        // The line's row runs unbroken across both cells.
        const uint8_t* bar = c.font + static_cast<size_t>(line) * c.cell_height;
        // The first glyph row with all eight bits set is taken as the line's row.
        int bar_row = -1;
        for (int y = 0; y < c.cell_height && bar_row < 0; ++y)
            if (bar[y] == 0xFF) bar_row = y;
        ASSERT_GE(bar_row, 0);
        // The line must run through both cells, including any ninth column between them.
        for (int x = 0; x < 2 * c.cell_width; ++x) EXPECT_TRUE(lit(x, bar_row)) << x;

        // Nothing else is lit.
        size_t on = 0;
        // Counts every pixel that is not black, whatever its colour.
        for (uint32_t p : rgb) on += p != 0;
        size_t bar_bits = 0;
        for (int y = 0; y < c.cell_height; ++y) bar_bits += static_cast<size_t>(std::popcount(bar[y]));
        // In nine-pixel cells the line character's ninth column copies bit 0 of each row, so each
        // row with that bit set adds one more lit pixel.
        if (c.cell_width == 9)
            for (int y = 0; y < c.cell_height; ++y) bar_bits += bar[y] & 1;
        // The letter lights only its glyph's bits, because its ninth column stays dark; each of
        // the two line cells lights bar_bits.
        EXPECT_EQ(on, glyph_bits + 2 * bar_bits);
    }
}

TEST(GraphicsPicture, PngReadsBackAsDrawn) {
    // Row 100 is lit across the whole width of this two-colour screen.
    Screen s = graphics_screen(7);
    for (int x = 0; x < s.width; ++x) s.pixels[static_cast<size_t>(s.width) * 100 + x] = 1;
    std::filesystem::create_directories(TALLYBROOK_OUTPUT_DIR);
    std::string path = std::string(TALLYBROOK_OUTPUT_DIR) + "/picture_test.png";
    ASSERT_TRUE(write_png(s, path));

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
    // The format is set after the header is read, so finish_read converts the image to 8-bit RGB
    // with three bytes per pixel.
    image.format = PNG_FORMAT_RGB;
    EXPECT_EQ(image.width, 720u);
    EXPECT_EQ(image.height, 348u);
    std::vector<png_byte> bytes(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr));
    // This is the red byte of pixel (3, 100), at (100 * 720 + 3) * 3 = 216009: lit on row 100 and
    // dark on row 99.
    EXPECT_EQ(bytes[(100 * 720 + 3) * 3], 0xFF);
    EXPECT_EQ(bytes[(99 * 720 + 3) * 3], 0x00);

    // A directory that does not exist makes write_png report failure.
    EXPECT_FALSE(write_png(s, std::string(TALLYBROOK_OUTPUT_DIR) + "/no/such/dir/x.png"));
}

// What a PNG file says about itself and its palette, read with libpng's
// own reader.
struct PngHeader {
    // read stays false unless the whole header was read; the -1 defaults mark fields that were
    // never filled in.
    bool read = false;
    int colour_type = -1, bit_depth = 0, filter = -1;
    std::vector<uint32_t> palette;
};

PngHeader read_png_header(const std::string& path) {
    PngHeader h;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return h;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // On an error libpng jumps back here with a non-zero result, so read stays false and the
    // clean-up below still runs.
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, f);
        png_read_info(png, info);
        h.colour_type = png_get_color_type(png, info);
        h.bit_depth = png_get_bit_depth(png, info);
        h.filter = png_get_filter_type(png, info);
        png_colorp colours = nullptr;
        int count = 0;
        // Palette entries are packed as red, green and blue bytes from high to low, the same
        // layout render_rgb's colours are compared in.
        if (png_get_PLTE(png, info, &colours, &count))
            for (int i = 0; i < count; ++i)
                h.palette.push_back(static_cast<uint32_t>(colours[i].red) << 16 |
                                    static_cast<uint32_t>(colours[i].green) << 8 | colours[i].blue);
        h.read = true;
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return h;
}

// A screenshot is a palette PNG that decodes to exactly the picture a person
// sees: every pixel, on 16 colours (every colour, and values above 15 taken by
// their low bits), on two colours (any non-zero value is white, odd widths),
// and on the text screen.
TEST(GraphicsPicture, ScreenshotIsAPalettePngOfThePicture) {
    // depth is the expected bit depth and colours the expected palette size.
    struct Case { const char* name; int adapter; bool text; int depth; size_t colours; };
    const Case cases[] = {
        {"vga", 9, false, 4, 16}, {"ibm8514", 6, false, 4, 16}, {"cga", 1, false, 1, 2},
        {"hercules", 7, false, 1, 2}, {"text", 9, true, 1, 2},
    };
    std::filesystem::create_directories(TALLYBROOK_OUTPUT_DIR);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Screen s = graphics_screen(c.adapter);
        for (size_t i = 0; i < s.pixels.size(); ++i)
            s.pixels[i] = static_cast<uint8_t>((i / 7 + i / s.width) % 19);
        if (c.text) {
            s.graphics = false;
            std::memset(s.text, ' ', sizeof s.text);
            const char line[] = "How many? 12 + 7 = 19";
            // Every third row gets the line starting at the column equal to its row number, for
            // example row 3 from column 3.
            for (int row = 0; row < TEXT_ROWS; row += 3)
                std::memcpy(&s.text[row][row], line, sizeof line - 1);
        }
        std::vector<uint32_t> rgb;
        int width = 0, height = 0;
        // The rendered picture is the reference the decoded PNG must match pixel for pixel.
        render_rgb(s, rgb, width, height);

        const std::string path = std::string(TALLYBROOK_OUTPUT_DIR) + "/screenshot_" + c.name + ".png";
        ASSERT_TRUE(write_png(s, path));
        const PngHeader h = read_png_header(path);
        ASSERT_TRUE(h.read);
        EXPECT_EQ(h.colour_type, PNG_COLOR_TYPE_PALETTE);
        EXPECT_EQ(h.bit_depth, c.depth);
        ASSERT_EQ(h.palette.size(), c.colours);
        // The text case skips this loop. Each palette index is checked against a screen whose
        // first pixel holds that index.
        for (size_t i = 0; i < h.palette.size() && !c.text; ++i) {
            // Each palette entry is the colour its index shows.
            Screen one = graphics_screen(c.adapter);
            one.pixels[0] = static_cast<uint8_t>(i);
            std::vector<uint32_t> one_rgb;
            int w = 0, hh = 0;
            render_rgb(one, one_rgb, w, hh);
            EXPECT_EQ(h.palette[i], one_rgb[0]) << "entry " << i;
        }

        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
        image.format = PNG_FORMAT_RGB;
        ASSERT_EQ(static_cast<int>(image.width), width);
        ASSERT_EQ(static_cast<int>(image.height), height);
        std::vector<png_byte> bytes(PNG_IMAGE_SIZE(image));
        ASSERT_TRUE(png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr));
        size_t differ = 0;
        for (size_t i = 0; i < rgb.size(); ++i) {
            // Repacks the decoded bytes into the same layout as rgb.
            const uint32_t got = static_cast<uint32_t>(bytes[i * 3]) << 16 |
                                 static_cast<uint32_t>(bytes[i * 3 + 1]) << 8 | bytes[i * 3 + 2];
            // Only the first mismatch is reported, with its x and y, while differ keeps counting
            // all of them.
            if (got != rgb[i] && differ++ == 0)
                ADD_FAILURE() << "first different pixel " << i % width << "," << i / width;
        }
        EXPECT_EQ(differ, 0u);
    }
}

} // namespace
