// SPDX-License-Identifier: GPL-3.0-or-later
// Makes the program's icons from a screenshot of its title screen: a square
// cut around the title's "1+2", framed in the colour of the title's frame,
// scaled by area averaging to each icon size.
//
//   make_icons SHOT.png X Y SIDE FRAME_X FRAME_Y OUT_DIR [SIZE...]
//
// writes OUT_DIR/NxN/apps/tallybrook.png for each SIZE N (16, 22, 24, 32, 48,
// 64, 128 and 256 when none is given). A SIZE written maskable-N writes
// OUT_DIR/NxN/apps/tallybrook-maskable.png instead: the square without frame
// or corners, on its own background out to the edges, small enough that a
// launcher may cut any shape out of it (circle, rounded square) and keep the
// whole "1+2".
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

struct Image {
    int width = 0, height = 0;
    std::vector<float> rgba;   // 0..1, premultiplied by alpha
    float* at(int x, int y) { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
};

bool read_png(const char* path, Image& image) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path)) return false;
    png.format = PNG_FORMAT_RGBA;
    std::vector<png_byte> bytes(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, bytes.data(), 0, nullptr)) return false;
    image.width = static_cast<int>(png.width);
    image.height = static_cast<int>(png.height);
    image.rgba.resize(bytes.size());
    for (size_t i = 0; i < bytes.size(); i += 4) {
        const float alpha = bytes[i + 3] / 255.0f;
        for (int c = 0; c < 3; ++c) image.rgba[i + c] = bytes[i + c] / 255.0f * alpha;
        image.rgba[i + 3] = alpha;
    }
    return true;
}

std::vector<unsigned char> to_bytes(const Image& image) {
    std::vector<unsigned char> bytes(image.rgba.size());
    for (size_t i = 0; i < bytes.size(); i += 4) {
        const float alpha = image.rgba[i + 3];
        for (int c = 0; c < 4; ++c) {
            const float value = c == 3 ? alpha : (alpha > 0 ? image.rgba[i + c] / alpha : 0.0f);
            bytes[i + c] = static_cast<unsigned char>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255));
        }
    }
    return bytes;
}

bool write_png(const std::string& path, const Image& image) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_RGBA;
    const std::vector<unsigned char> bytes = to_bytes(image);
    return png_image_write_to_file(&png, path.c_str(), 0, bytes.data(), 0, nullptr) != 0;
}

// How much of source pixel `s` falls into output pixel `d` when `from`
// pixels are scaled to `to` (as a share of the output pixel).
float overlap(int d, int s, int from, int to) {
    const double scale = static_cast<double>(from) / to;
    const double lo = std::max<double>(d * scale, s), hi = std::min<double>((d + 1) * scale, s + 1);
    return hi > lo ? static_cast<float>((hi - lo) / scale) : 0.0f;
}

// Area averaging in both directions: every output pixel is the mean of the
// source area it covers, which keeps the picture's hard edges when enlarging
// and loses no thin line when shrinking.
Image scaled(Image& source, int side) {
    Image out;
    out.width = out.height = side;
    out.rgba.assign(static_cast<size_t>(side) * side * 4, 0.0f);
    const double scale = static_cast<double>(source.width) / side;
    for (int y = 0; y < side; ++y) {
        const int sy0 = static_cast<int>(y * scale), sy1 = std::min(source.height - 1, static_cast<int>((y + 1) * scale));
        for (int x = 0; x < side; ++x) {
            const int sx0 = static_cast<int>(x * scale), sx1 = std::min(source.width - 1, static_cast<int>((x + 1) * scale));
            float* o = out.at(x, y);
            for (int sy = sy0; sy <= sy1; ++sy) {
                const float wy = overlap(y, sy, source.height, side);
                for (int sx = sx0; sx <= sx1; ++sx) {
                    const float w = wy * overlap(x, sx, source.width, side);
                    const float* s = source.at(sx, sy);
                    for (int c = 0; c < 4; ++c) o[c] += w * s[c];
                }
            }
        }
    }
    return out;
}

// The square cut out of the screenshot, with a frame of the given colour
// round it (an eighth of a pixel per output size is lost to rounding, so the
// frame is a sixteenth of the side) and rounded, transparent corners.
Image framed_square(Image& shot, int x0, int y0, int side, const float* frame) {
    Image out;
    out.width = out.height = side;
    out.rgba.resize(static_cast<size_t>(side) * side * 4);
    const int border = std::max(2, side / 16);
    const double radius = side / 6.0;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const int sx = std::clamp(x0 + x, 0, shot.width - 1), sy = std::clamp(y0 + y, 0, shot.height - 1);
            const bool edge = x < border || y < border || x >= side - border || y >= side - border;
            const float* from = edge ? frame : shot.at(sx, sy);
            float* to = out.at(x, y);
            // Corners: outside the quarter circle is transparent.
            const double cx = std::clamp(x + 0.5, radius, side - radius);
            const double cy = std::clamp(y + 0.5, radius, side - radius);
            const bool outside = std::hypot(x + 0.5 - cx, y + 0.5 - cy) > radius;
            const bool rim = !outside && std::hypot(x + 0.5 - cx, y + 0.5 - cy) > radius - border;
            const float* colour = rim ? frame : from;
            for (int c = 0; c < 4; ++c) to[c] = outside ? 0.0f : colour[c];
        }
    }
    return out;
}

// The square whole and unframed, a fraction of the side across, in the middle
// of a field of the square's own background colour (its top left pixel). A
// launcher keeps at least the circle of 4/5 of the side: the "1+2" of the
// title fills about 4/5 of the square's width and under half its height, so
// at 3/4 of the side it lies inside that circle with room to spare.
Image maskable_square(Image& shot, int x0, int y0, int side) {
    Image square;
    square.width = square.height = side;
    square.rgba.resize(static_cast<size_t>(side) * side * 4);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const int sx = std::clamp(x0 + x, 0, shot.width - 1), sy = std::clamp(y0 + y, 0, shot.height - 1);
            std::copy_n(shot.at(sx, sy), 4, square.at(x, y));
        }
    const int field = side * 4 / 3, offset = (field - side) / 2;
    Image out;
    out.width = out.height = field;
    out.rgba.resize(static_cast<size_t>(field) * field * 4);
    const float background[4] = {square.at(0, 0)[0], square.at(0, 0)[1], square.at(0, 0)[2], 1.0f};
    for (int y = 0; y < field; ++y)
        for (int x = 0; x < field; ++x) {
            const bool inside = x >= offset && y >= offset && x < offset + side && y < offset + side;
            std::copy_n(inside ? square.at(x - offset, y - offset) : background, 4, out.at(x, y));
        }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 8) {
        std::fprintf(stderr, "usage: make_icons SHOT.png X Y SIDE FRAME_X FRAME_Y OUT_DIR [SIZE|maskable-SIZE...]\n");
        return 2;
    }
    Image shot;
    if (!read_png(argv[1], shot)) {
        std::fprintf(stderr, "make_icons: cannot read %s\n", argv[1]);
        return 1;
    }
    const int x = std::atoi(argv[2]), y = std::atoi(argv[3]), side = std::atoi(argv[4]);
    const int fx = std::atoi(argv[5]), fy = std::atoi(argv[6]);
    if (side < 16 || fx < 0 || fy < 0 || fx >= shot.width || fy >= shot.height) {
        std::fprintf(stderr, "make_icons: the square or the frame point is outside the screenshot\n");
        return 1;
    }
    Image square = framed_square(shot, x, y, side, shot.at(fx, fy));
    Image maskable = maskable_square(shot, x, y, side);
    const std::string out_dir = argv[7];
    std::vector<std::string> sizes(argv + 8, argv + argc);
    if (sizes.empty()) sizes = {"16", "22", "24", "32", "48", "64", "128", "256"};
    const std::string maskable_prefix = "maskable-";
    for (const std::string& name : sizes) {
        const bool masked = name.starts_with(maskable_prefix);
        const int size = std::atoi(name.c_str() + (masked ? maskable_prefix.size() : 0));
        if (size < 8 || size > 4096) {
            std::fprintf(stderr, "make_icons: %s is no icon size\n", name.c_str());
            return 2;
        }
        const std::string dir = out_dir + "/" + std::to_string(size) + "x" + std::to_string(size) + "/apps";
        std::filesystem::create_directories(dir);
        const Image icon = scaled(masked ? maskable : square, size);
        if (!write_png(dir + (masked ? "/tallybrook-maskable.png" : "/tallybrook.png"), icon)) {
            std::fprintf(stderr, "make_icons: cannot write %s\n", dir.c_str());
            return 1;
        }
    }
    return 0;
}
