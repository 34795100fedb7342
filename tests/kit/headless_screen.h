// SPDX-License-Identifier: GPL-3.0-or-later
// Test support for the kit's screens: the headless screen of
// support/screen_fixture.h, what the trace shows was drawn and sounded, and
// readers for the screen.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/graphics.h"
#include "shell/session_state.h"
#include "support/screen_fixture.h"
#include "support/trace.h"

namespace kit_test {

using screen::start_screen;
using HeadlessTest = screen::HeadlessTest;

// The texts drawn and the tones sounded since the trace was last cleared.
using TextDraw = trace::Event;
using Tone = trace::Tone;

inline std::vector<TextDraw> text_draws() { return trace::texts(screen::trace_events()); }
inline std::vector<Tone> tones() { return trace::sounded(screen::trace_events()); }
inline std::vector<int> tone_frequencies() { return trace::frequencies(tones()); }

// A pause of wait_ms(ms) lasts a whole number of clock ticks counted from
// the tick in progress: up to one tick shorter than its tick count.
inline ::testing::AssertionResult lasts_ticks(unsigned long long actual, int ticks, double ms) {
    const double tick = 1000 / 18.2;
    const double low = (ticks - 1) * tick, high = ticks * tick + 1;
    if (actual + 0.0 >= low && actual + 0.0 <= high) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual << " ms is not a pause of " << ms << " ms (" << ticks
                                         << " ticks: " << low << " to " << high << ")";
}

inline ::testing::AssertionResult lasts_pause(unsigned long long actual, double ms) {
    return lasts_ticks(actual, static_cast<int>(ms / 1000 * 18.2), ms);
}

// The whole screen, one colour index per pixel.
inline std::vector<unsigned> snapshot() {
    std::vector<unsigned> pixels;
    int w = gfx::getmaxx() + 1, h = gfx::getmaxy() + 1;
    pixels.reserve(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) pixels.push_back(gfx::getpixel(x, y));
    return pixels;
}

// Lit pixels (any non-zero colour) in a rectangle, both corners included.
inline int lit_in(int x1, int y1, int x2, int y2, int colour = -1) {
    int n = 0;
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x) {
            unsigned p = gfx::getpixel(x, y);
            if (colour < 0 ? p != 0 : p == static_cast<unsigned>(colour)) ++n;
        }
    return n;
}

// The colour index a colour number shows as on the running adapter.
inline unsigned shown_colour(int colour) {
    bool two_colour = session.graph_driver == gfx::CGA || session.graph_driver == gfx::HERCMONO ||
                      session.graph_driver == gfx::EGAMONO;
    if (two_colour) return colour != 0 ? 1u : 0u;
    return static_cast<unsigned>(colour) & 15u;
}

// The vertical size of a circle of radius 100 as the library draws it on
// the running adapter, over 100: its correction for the pixel shape.
inline double vertical_scale() {
    const int cx = 320, cy = gfx::getmaxy() / 2;
    int colour = gfx::getcolor();
    gfx::setcolor(15);
    gfx::circle(cx, cy, 100);
    int top = cy;
    while (top > 0 && gfx::getpixel(cx, top - 1) == 0) --top;
    --top;
    gfx::cleardevice();
    gfx::setcolor(colour);
    return (cy - top) / 100.0;
}

} // namespace kit_test
