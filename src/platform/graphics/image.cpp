// SPDX-License-Identifier: GPL-3.0-or-later
// Images: a header of width and height (16 bits each), then one byte per
// pixel, row by row. Parts of a box off the screen read as colour 0 and are
// left out when put back.
#include "platform/graphics.h"

#include "platform/graphics/context.h"

#include <algorithm>
#include <cstring>

namespace gfx {

using detail::Canvas;

namespace {

constexpr unsigned IMAGE_HEADER = 4;

void image_box(int& left, int& top, int& right, int& bottom) {
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
}

} // namespace

// A box wider or taller than its header can hold has no size: 0.
unsigned imagesize(int left, int top, int right, int bottom) {
    image_box(left, top, right, bottom);
    unsigned w = static_cast<unsigned>(right - left + 1);
    unsigned h = static_cast<unsigned>(bottom - top + 1);
    if (w > 0xFFFF || h > 0xFFFF) return 0;
    return IMAGE_HEADER + w * h;
}

void getimage(int left, int top, int right, int bottom, void* buffer) {
    if (!buffer) return;
    image_box(left, top, right, bottom);
    uint16_t w = static_cast<uint16_t>(right - left + 1);
    uint16_t h = static_cast<uint16_t>(bottom - top + 1);
    uint8_t* out = static_cast<uint8_t*>(buffer);
    std::memcpy(out, &w, 2);
    std::memcpy(out + 2, &h, 2);
    out += IMAGE_HEADER;
    const Canvas c = detail::screen_canvas();
    for (int y = 0; y < h; ++y) {
        int sy = top + y;
        uint8_t* row = out + static_cast<size_t>(y) * w;
        if (sy < 0 || sy >= c.h) {
            std::memset(row, 0, w);
            continue;
        }
        const uint8_t* src = c.px + static_cast<size_t>(sy) * c.w;
        for (int x = 0; x < w; ++x) {
            int sx = left + x;
            row[x] = (sx >= 0 && sx < c.w) ? src[sx] : 0;
        }
    }
}

void putimage(int left, int top, const void* buffer, int op) {
    if (!buffer || op < COPY_PUT || op > NOT_PUT) return;
    const uint8_t* in = static_cast<const uint8_t*>(buffer);
    uint16_t w = 0, h = 0;
    std::memcpy(&w, in, 2);
    std::memcpy(&h, in + 2, 2);
    in += IMAGE_HEADER;
    Canvas c = detail::screen_canvas();
    if (!c.px) return;
    // NOT_PUT turns over only the bits of a colour the screen has.
    uint8_t mask = static_cast<uint8_t>(detail::max_colour());
    for (int y = 0; y < h; ++y) {
        int dy = top + y;
        if (dy < 0 || dy >= c.h) continue;
        const uint8_t* src = in + static_cast<size_t>(y) * w;
        uint8_t* dst = c.px + static_cast<size_t>(dy) * c.w;
        int x0 = std::max(0, -left), x1 = std::min<int>(w, c.w - left);
        switch (op) {
        case COPY_PUT:
            if (x1 > x0) std::memcpy(dst + left + x0, src + x0, static_cast<size_t>(x1 - x0));
            break;
        case XOR_PUT: for (int x = x0; x < x1; ++x) dst[left + x] ^= src[x]; break;
        case OR_PUT: for (int x = x0; x < x1; ++x) dst[left + x] |= src[x]; break;
        case AND_PUT: for (int x = x0; x < x1; ++x) dst[left + x] &= src[x]; break;
        case NOT_PUT:
            for (int x = x0; x < x1; ++x) dst[left + x] = static_cast<uint8_t>(~src[x] & mask);
            break;
        }
    }
    detail::changed();
}

} // namespace gfx
