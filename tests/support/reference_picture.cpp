// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/reference_picture.h"
#include "support/test_paths.h"

#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

namespace fs = std::filesystem;

namespace reference {

namespace {

// One decoded picture: rgb holds the rows top to bottom, each row width * 3 bytes with no padding,
// so pixel (x, y) starts at (y * width + x) * 3.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;   // three bytes a pixel
};

// Asking for PNG_FORMAT_RGB after the header is read makes libpng convert any stored format,
// palette ones included, to 8-bit RGB, so a palette reference and an RGB screen compare byte for
// byte. A row stride of 0 means packed rows. A missing or unreadable file gives false, which
// matches() treats as having no reference.
bool read_picture(const fs::path& path, Picture& out) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGB;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.rgb.assign(PNG_IMAGE_SIZE(image), 0);
    const bool ok = png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return ok;
}

bool write_rgb(const fs::path& path, const Picture& p) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(p.width);
    image.height = static_cast<png_uint_32>(p.height);
    image.format = PNG_FORMAT_RGB;
    const bool ok = png_image_write_to_file(&image, path.c_str(), 0, p.rgb.data(), p.width * 3, nullptr) != 0;
    png_image_free(&image);
    return ok;
}

// A reference is kept as a palette PNG (the screens have at most 16
// colours), which keeps the files small.
bool write_palette(const fs::path& path, const Picture& p) {
    // Each colour, keyed as 0xRRGGBB, gets the next palette index in order of first appearance,
    // and colormap gets its three bytes at the same moment, so colormap entry n is always the
    // colour with index n.
    std::map<uint32_t, uint8_t> index;
    std::vector<uint8_t> colormap;
    std::vector<uint8_t> pixels(static_cast<size_t>(p.width) * p.height);
    for (size_t i = 0; i < pixels.size(); ++i) {
        const uint8_t* c = &p.rgb[i * 3];
        const uint32_t key = (uint32_t{c[0]} << 16) | (uint32_t{c[1]} << 8) | c[2];
        auto found = index.find(key);
        if (found == index.end()) {
            // A byte index holds 256 colours (0 to 255); a 257th distinct colour cannot be
            // indexed, so the whole picture is written as plain RGB instead.
            if (index.size() == 256) return write_rgb(path, p);
            // The map's size before the insert is the new colour's index: the first colour gets 0,
            // the second 1.
            found = index.emplace(key, static_cast<uint8_t>(index.size())).first;
            colormap.insert(colormap.end(), c, c + 3);
        }
        pixels[i] = found->second;
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(p.width);
    image.height = static_cast<png_uint_32>(p.height);
    // With RGB_COLORMAP each pixel is one index byte, so a row is p.width bytes, and each colormap
    // entry is three RGB bytes.
    image.format = PNG_FORMAT_RGB_COLORMAP;
    image.colormap_entries = static_cast<png_uint_32>(index.size());
    const bool ok =
        png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), p.width, colormap.data()) != 0;
    png_image_free(&image);
    return ok;
}

// Unset, empty and "0" all mean compare; any other value means update.
bool updating() {
    const char* v = std::getenv("TALLYBROOK_UPDATE_REFERENCES");
    return v != nullptr && *v != '\0' && std::string(v) != "0";
}

// Notes each reference a run compared, so that the update script can tell
// references no test draws any more.
void note_used(const fs::path& reference) {
    // Each call appends one line, the reference's path relative to the source directory, and
    // flushes it at once.
    std::ofstream(fs::path(TALLYBROOK_OUTPUT_DIR) / "references-used.txt", std::ios::app)
        << fs::relative(reference, TALLYBROOK_SOURCE_DIR).string() + "\n" << std::flush;
}

const char* const how_to_accept = "(if the change is intended, run scripts/update-references.sh)";

} // namespace

::testing::AssertionResult matches(const std::string& area, const std::string& name, const fs::path& picture) {
    // For area "shell" and name "vga-main-menu" this is
    // SOURCE/tests/reference/shell/vga-main-menu.png; a picture out/a/title.png has
    // out/a/title-difference.png beside it. The old difference picture is removed first, so that
    // one left by an earlier failing run does not survive a passing one.
    const fs::path kept = fs::path(TALLYBROOK_SOURCE_DIR) / "tests" / "reference" / area / (name + ".png");
    const fs::path difference = picture.parent_path() / (picture.stem().string() + "-difference.png");
    std::error_code ec;
    fs::remove(difference, ec);

    Picture now;
    if (!read_picture(picture, now)) return ::testing::AssertionFailure() << "cannot read the picture " << picture;
    Picture before;
    const bool have = read_picture(kept, before);

    if (updating()) {
        note_used(kept);
        // An identical reference is left untouched, so an update run changes only the files whose
        // colours really changed.
        if (have && before.width == now.width && before.height == now.height && before.rgb == now.rgb)
            return ::testing::AssertionSuccess();
        fs::create_directories(kept.parent_path(), ec);
        if (!write_palette(kept, now)) return ::testing::AssertionFailure() << "cannot write the reference " << kept;
        std::printf("reference %s %s\n", have ? "updated:" : "made:", kept.c_str());
        return ::testing::AssertionSuccess();
    }

    if (!have)
        return ::testing::AssertionFailure() << "no reference picture " << kept << " for " << picture << " "
                                             << how_to_accept;
    if (before.width != now.width || before.height != now.height)
        return ::testing::AssertionFailure() << picture << " is " << now.width << "x" << now.height
                                             << ", its reference " << kept << " is " << before.width << "x"
                                             << before.height << " " << how_to_accept;

    long differing = 0;
    // The box starts inverted (left at the width, right at -1), so the first differing pixel sets
    // all four edges.
    int left = now.width, top = now.height, right = -1, bottom = -1;
    Picture shown = now;
    for (int y = 0; y < now.height; ++y) {
        for (int x = 0; x < now.width; ++x) {
            const size_t i = (static_cast<size_t>(y) * now.width + x) * 3;
            uint8_t* out = &shown.rgb[i];
            if (std::equal(&now.rgb[i], &now.rgb[i] + 3, &before.rgb[i])) {
                // Matching pixels are dimmed to a quarter, for example 200 becomes 50, so the pure
                // red of differing ones stands out.
                for (int c = 0; c < 3; ++c) out[c] = static_cast<uint8_t>(out[c] / 4);
                continue;
            }
            ++differing;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
            out[0] = 255;
            out[1] = 0;
            out[2] = 0;
        }
    }
    // Both sizes are equal here, so reading before.rgb at the same offsets stays within the
    // vector.
    if (differing == 0) return ::testing::AssertionSuccess();

    std::ostringstream where;
    where << differing << " pixels of " << picture << " differ from " << kept << ", from (" << left << ", " << top
          << ") to (" << right << ", " << bottom << "); ";
    if (write_rgb(difference, shown))
        where << "they are red in " << difference;
    else
        where << "the difference picture could not be written";
    return ::testing::AssertionFailure() << where.str() << " " << how_to_accept;
}

} // namespace reference
