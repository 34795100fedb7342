// SPDX-License-Identifier: GPL-3.0-or-later
// The ten-rod: the line of ten blocks becomes a framed rod at its place,
// with or without memory for the picture of the line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "activities/counting/tens_and_ones.h"
#include "kit/screen.h"
#include "platform/backend.h"
#include "platform/files.h"
#include "platform/graphics.h"
#include "shell/session_state.h"
#include "support/screen_fixture.h"

namespace {

struct Adapter {
    const char* name;
    int driver;
    int max_x;  // 0: the screen's own width
    int fg_color;
    int color_mode;
};

class TenRodTest : public ::testing::TestWithParam<std::tuple<Adapter, int>> {
protected:
    void SetUp() override {
        const Adapter adapter = std::get<0>(GetParam());
        ASSERT_NO_FATAL_FAILURE(screen::start_headless(screen::headless_settings(adapter.driver)));
        ASSERT_NO_FATAL_FAILURE(screen::open_graphics(adapter.driver));
        saved_ = session;
        session.max_x = static_cast<int16_t>(adapter.max_x ? adapter.max_x : gfx::getmaxx());
        session.max_y = static_cast<int16_t>(gfx::getmaxy());
        session.fg_color = static_cast<int16_t>(adapter.fg_color);
        session.color_mode = static_cast<int16_t>(adapter.color_mode);
        session.speed_factor = 100.0;
        x_ = session.max_x / 70 * 40;
        y_ = session.max_y / 34 * 16;
        u_ = session.max_x / 70;
        f_ = session.max_y / 34;
    }

    void TearDown() override {
        pc::fail_next_allocations(0);
        session = saved_;
        pc::stop();
    }

    // A clear screen with a full line of ten blocks under the ones column.
    void draw_full_line() {
        gfx::cleardevice();
        session.unit_x = static_cast<int16_t>(u_);
        session.unit_y = static_cast<int16_t>(f_);
        for (int k = 1; k <= 10; ++k) invert_cell(x_ + 6 * u_ + 2 * k * u_, y_ + 7 * f_);
    }

    std::vector<unsigned> pixels(int left, int top, int right, int bottom) const {
        std::vector<unsigned> out;
        for (int py = top; py <= bottom; ++py)
            for (int px = left; px <= right; ++px) out.push_back(gfx::getpixel(px, py));
        return out;
    }

    int rod_top(int rod) const { return y_ + 7 * f_ - 2 * f_ + (rod - 1) * 3 * f_; }

    SessionState saved_{};
    int x_ = 0, y_ = 0, u_ = 0, f_ = 0;
};

TEST_P(TenRodTest, LineBecomesFramedRodWithOrWithoutImageMemory) {
    const int rod = std::get<1>(GetParam());
    const int line_left = x_ + 8 * u_;
    const int line_top = y_ + 7 * f_;
    const int line_bottom = line_top + session.max_y / 32;
    // Everything the rods may cover, frames included.
    const int area_left = x_ - 30 * u_ - 1;
    const int area_right = x_ - 9 * u_ + 1;
    const int area_top = rod_top(1) - 3;
    const int area_bottom = rod_top(4) + f_ + 3;

    draw_full_line();
    gather_ten_rod(rod, x_, y_);
    const auto rods_sliding = pixels(area_left, area_top, area_right, area_bottom);
    const auto line_sliding = pixels(line_left, line_top, session.max_x, line_bottom);

    draw_full_line();
    pc::fail_next_allocations(1);
    gather_ten_rod(rod, x_, y_);
    pc::fail_next_allocations(0);
    const auto rods_fallback = pixels(area_left, area_top, area_right, area_bottom);
    const auto line_fallback = pixels(line_left, line_top, session.max_x, line_bottom);

    // The line is gone either way.
    for (unsigned p : line_sliding) ASSERT_EQ(p, 0u);
    for (unsigned p : line_fallback) ASSERT_EQ(p, 0u);
    // Both ways leave the same picture where the rods stand.
    EXPECT_EQ(rods_sliding, rods_fallback);

    // The rod holds the ten blocks: ten lit cells of one block each, two
    // block widths apart, in the rod's place and nowhere else in the area.
    long lit = 0;
    for (unsigned p : rods_sliding) lit += p != 0;
    if (rod < 1 || rod > 4) {
        EXPECT_EQ(lit, 0);
        return;
    }
    const int top = rod_top(rod);
    long blocks_lit = 0;
    for (int k = 0; k < 10; ++k) {
        const int left = x_ - 29 * u_ + 2 * k * u_;
        for (unsigned p : pixels(left, top, left + u_, top + f_)) blocks_lit += p != 0;
        // The gap after each block is dark.
        for (unsigned p : pixels(left + u_ + 1, top, left + 2 * u_ - 1, top + f_)) ASSERT_EQ(p, 0u);
    }
    EXPECT_EQ(blocks_lit, 10L * (u_ + 1) * (f_ + 1));
    // The frame: its corners are lit.
    EXPECT_NE(gfx::getpixel(x_ - 30 * u_, top - 2), 0u);
    EXPECT_NE(gfx::getpixel(x_ - 9 * u_, top + f_ + 2), 0u);
}

const Adapter vga{"vga", gfx::VGA, 639, 63, 1};
const Adapter cga{"cga", gfx::CGA, 0, 15, 2};
const Adapter hercules{"hercules", gfx::HERCMONO, 0, 1, 0};

INSTANTIATE_TEST_SUITE_P(Rods, TenRodTest,
                         ::testing::Values(std::make_tuple(vga, 1), std::make_tuple(vga, 2),
                                           std::make_tuple(vga, 3), std::make_tuple(vga, 4),
                                           std::make_tuple(vga, 5), std::make_tuple(cga, 1),
                                           std::make_tuple(hercules, 4)),
                         [](const ::testing::TestParamInfo<std::tuple<Adapter, int>>& info) {
                             return std::string(std::get<0>(info.param).name) + "_rod" +
                                    std::to_string(std::get<1>(info.param));
                         });

} // namespace
