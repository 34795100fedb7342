// SPDX-License-Identifier: GPL-3.0-or-later
// The picture scaled to a size that is no whole multiple of it, sharply:
// each source pixel is first made a block of k x k (k the next whole
// multiple at or above the size asked for), and that larger picture is then
// reduced smoothly to the size. Only the rows and columns where two blocks
// meet blend; a pixel's inside stays its own colour, so thin lines and
// letters keep their edges and every pixel keeps one size to the eye.
#include "platform/desktop/desktop.h"

namespace pc::detail {

namespace {

// One axis: for destination index d, the two source indices and the weight
// of the second (0 to 256).
void axis_taps(int source, int dest, std::vector<SampleTap>& taps) {
    taps.resize(static_cast<size_t>(dest));
    if (source <= 0 || dest <= 0) return;
    const int k = (dest + source - 1) / source;           // the whole multiple at or above
    const int64_t big = static_cast<int64_t>(source) * k; // the enlarged picture's size
    for (int d = 0; d < dest; ++d) {
        // The centre of destination pixel d in the enlarged picture's pixels,
        // in 1/256ths: (d + 0.5) * big / dest - 0.5.
        int64_t t = ((2 * d + 1) * big * 256) / (2 * static_cast<int64_t>(dest)) - 128;
        if (t < 0) t = 0;
        int64_t first = t / 256;
        int weight = static_cast<int>(t % 256);
        if (first >= big - 1) {
            first = big - 1;
            weight = 0;
        }
        SampleTap& tap = taps[static_cast<size_t>(d)];
        tap.first = static_cast<int>(first / k);
        tap.second = static_cast<int>((first + 1) / k);
        if (tap.second >= source) tap.second = source - 1;
        tap.weight = tap.first == tap.second ? 0 : weight;
    }
}

inline uint32_t blend(uint32_t a, uint32_t b, int w) {
    if (w == 0) return a;
    const uint32_t rb = ((a & 0xff00ff) * static_cast<uint32_t>(256 - w) + (b & 0xff00ff) * static_cast<uint32_t>(w)) >> 8;
    const uint32_t g = ((a & 0x00ff00) * static_cast<uint32_t>(256 - w) + (b & 0x00ff00) * static_cast<uint32_t>(w)) >> 8;
    return (rb & 0xff00ff) | (g & 0x00ff00);
}

} // namespace

void SharpScaler::scale(const uint32_t* source, int source_width, int source_height, uint32_t* dest,
                        int dest_width, int dest_height) {
    if (source_width != source_width_ || dest_width != dest_width_) {
        axis_taps(source_width, dest_width, across_);
        source_width_ = source_width;
        dest_width_ = dest_width;
    }
    if (source_height != source_height_ || dest_height != dest_height_) {
        axis_taps(source_height, dest_height, down_);
        source_height_ = source_height;
        dest_height_ = dest_height;
    }
    for (int y = 0; y < dest_height; ++y) {
        const SampleTap& row = down_[static_cast<size_t>(y)];
        const uint32_t* upper = source + static_cast<size_t>(row.first) * static_cast<size_t>(source_width);
        const uint32_t* lower = source + static_cast<size_t>(row.second) * static_cast<size_t>(source_width);
        uint32_t* out = dest + static_cast<size_t>(y) * static_cast<size_t>(dest_width);
        for (int x = 0; x < dest_width; ++x) {
            const SampleTap& col = across_[static_cast<size_t>(x)];
            const uint32_t top = blend(upper[col.first], upper[col.second], col.weight);
            out[x] = row.weight == 0 ? top : blend(top, blend(lower[col.first], lower[col.second], col.weight), row.weight);
        }
    }
}

} // namespace pc::detail
