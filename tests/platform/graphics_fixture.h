// SPDX-License-Identifier: GPL-3.0-or-later
// A graphics screen on a chosen adapter for the graphics tests (see
// screen::GraphicsTest), with helpers to look at what was drawn.
#pragma once

#include "platform/device.h"
#include "platform/graphics.h"
#include "support/screen_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace graphics_test {

struct Box {
    int left = 1 << 30, top = 1 << 30, right = -(1 << 30), bottom = -(1 << 30);
    bool empty() const { return right < left; }
};

class GraphicsScreen : public screen::GraphicsTest {
protected:
    // Starts graphics on the adapter, as detection would report it.
    void start(int adapter) { screen::open_graphics(adapter); }

    static unsigned px(int x, int y) { return gfx::getpixel(x, y); }

    // Bounding box of the pixels that are not 0.
    static Box lit_box() {
        const pc::detail::Screen& s = pc::detail::screen();
        Box b;
        for (int y = 0; y < s.height; ++y)
            for (int x = 0; x < s.width; ++x)
                if (s.pixels[static_cast<size_t>(y) * s.width + x]) {
                    b.left = std::min(b.left, x);
                    b.right = std::max(b.right, x);
                    b.top = std::min(b.top, y);
                    b.bottom = std::max(b.bottom, y);
                }
        return b;
    }

    // Row y from x, n pixels, as '#' (not 0) and '.' (0).
    static std::string row(int x, int y, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += gfx::getpixel(x + i, y) ? '#' : '.';
        return out;
    }

    static std::vector<uint8_t> pixels() { return pc::detail::screen().pixels; }
};

} // namespace graphics_test
