// The picture of the screen: palette colours, two-colour screens, the text
// screen and PNG files that read back as written.
#include "platform/device.h"
#include "platform/graphics_fonts.h"

#include <gtest/gtest.h>
#include <png.h>

#include <bit>
#include <filesystem>

using namespace pc::detail;

namespace {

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
        s.pixels[static_cast<size_t>(s.width) * 7 + 5] = r.pixel;
        std::vector<uint32_t> rgb;
        int w = 0, h = 0;
        render_rgb(s, rgb, w, h);
        ASSERT_EQ(w, s.width);
        ASSERT_EQ(h, s.height);
        EXPECT_EQ(rgb[static_cast<size_t>(w) * 7 + 5], r.rgb) << r.adapter << " " << int(r.pixel);
        EXPECT_EQ(rgb[0], 0x000000u);
    }
}

TEST(GraphicsPicture, TextScreenDrawsCellsWithTheSmallFont) {
    Screen s;
    s.graphics = false;
    for (auto& row : s.text)
        for (char& c : row) c = ' ';
    s.text[24][79] = 'A';
    std::vector<uint32_t> rgb;
    int w = 0, h = 0;
    render_rgb(s, rgb, w, h);
    ASSERT_EQ(w, 640);
    ASSERT_EQ(h, 200);
    const uint8_t* glyph = font8_glyph('A');
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            bool on = glyph[y] & (0x80 >> x);
            EXPECT_EQ(rgb[static_cast<size_t>(192 + y) * 640 + 632 + x], on ? 0xAAAAAAu : 0u);
        }
    // Nothing else is lit.
    size_t lit = 0;
    for (uint32_t p : rgb) lit += p != 0;
    size_t glyph_bits = 0;
    for (int y = 0; y < 8; ++y) glyph_bits += std::popcount(glyph[y]);
    EXPECT_EQ(lit, glyph_bits);
}

TEST(GraphicsPicture, PngReadsBackAsDrawn) {
    Screen s = graphics_screen(7);
    for (int x = 0; x < s.width; ++x) s.pixels[static_cast<size_t>(s.width) * 100 + x] = 1;
    std::filesystem::create_directories(TALLYBROOK_OUTPUT_DIR);
    std::string path = std::string(TALLYBROOK_OUTPUT_DIR) + "/picture_test.png";
    ASSERT_TRUE(write_png(s, path));

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
    image.format = PNG_FORMAT_RGB;
    EXPECT_EQ(image.width, 720u);
    EXPECT_EQ(image.height, 348u);
    std::vector<png_byte> bytes(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr));
    EXPECT_EQ(bytes[(100 * 720 + 3) * 3], 0xFF);
    EXPECT_EQ(bytes[(99 * 720 + 3) * 3], 0x00);

    EXPECT_FALSE(write_png(s, std::string(TALLYBROOK_OUTPUT_DIR) + "/no/such/dir/x.png"));
}

} // namespace
