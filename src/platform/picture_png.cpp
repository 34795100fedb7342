// The screen as a PNG file (the headless backend's screenshots).
#include "platform/device.h"

#include <png.h>

#include <cstdio>

namespace pc::detail {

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
