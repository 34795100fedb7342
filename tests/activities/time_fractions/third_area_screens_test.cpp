// SPDX-License-Identifier: GPL-3.0-or-later
// The third area's screens drawn on the adapters, written as PNG files to
// TALLYBROOK_OUTPUT_DIR/timefrac-screens/ for a person to look at and
// compared with the reference pictures (VGA and CGA); one test a screen and
// adapter, e.g. --gtest_filter='*/ThirdAreaScreens.FractionChart/cga'.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>
#include <vector>

#include "activities/time_fractions/fractions.h"
#include "activities/time_fractions/time_fractions.h"
#include "activities/time_fractions/which_is_more.h"
#include "kit/headless_screen.h"
#include "platform/device.h"
#include "support/screen_fixture.h"
#include "support/test_paths.h"

using namespace kit_test;

namespace {

// The screen as a person sees it on a 4:3 monitor: stretched to 640 by 480
// (a lit source pixel wins), so that circles can be judged round on every adapter.
bool write_seen_png(const std::string& path) {
    std::vector<uint32_t> rgb;
    int w = 0, h = 0;
    pc::detail::render_rgb(pc::detail::screen(), rgb, w, h);
    if (w <= 0 || h <= 0) return false;
    const int out_w = 640, out_h = 480;
    std::vector<uint32_t> seen(static_cast<size_t>(out_w) * out_h);
    for (int y = 0; y < out_h; ++y) {
        for (int x = 0; x < out_w; ++x) {
            // Every source pixel under the output pixel counts, so that thin
            // lines survive the narrowing of wide screens.
            uint32_t c = 0;
            const int y0 = y * h / out_h, y1 = std::max(y0 + 1, (y + 1) * h / out_h);
            const int x0 = x * w / out_w, x1 = std::max(x0 + 1, (x + 1) * w / out_w);
            for (int sy = y0; sy < y1 && c == 0; ++sy)
                for (int sx = x0; sx < x1 && c == 0; ++sx) c = rgb[static_cast<size_t>(sy) * w + sx];
            seen[static_cast<size_t>(y) * out_w + x] = c;
        }
    }
    return screen::write_rgb_png(path, out_w, out_h, seen);
}

const screen::Adapter adapters[] = {screen::vga, screen::ega, screen::cga, screen::hercules};

// Each screen on each adapter: the child types the keys on the screen, the
// screen runs until it returns, and its picture is kept as
// timefrac-screens/NAME-ADAPTER.png (and, stretched as seen on a monitor,
// in timefrac-screens/as-seen/ on the adapters other than VGA).
class ThirdAreaScreens : public screen::HeadlessTestWithParam<screen::Adapter> {
protected:
    static void picture(const std::string& name, const std::string& keys, const std::function<void()>& draw) {
        const screen::Adapter& a = GetParam();
        start_screen(a.driver, keys);
        std::snprintf(session.first_name, sizeof session.first_name, "Ann");
        gfx::clearviewport();
        draw();
        const std::filesystem::path file = screen::output_file("timefrac-screens", name + "-" + a.name + ".png");
        ASSERT_TRUE(screen::write_screen(file));
        EXPECT_TRUE(screen::matches_reference(a, "time_fractions", file.stem().string(), file));
        if (a.driver != gfx::VGA) {
            const std::filesystem::path seen =
                screen::output_file("timefrac-screens/as-seen", name + "-" + a.name + ".png");
            ASSERT_TRUE(write_seen_png(seen.string()));
        }
    }
};

// Two misses: the answer and the block groups stay up after the key.
TEST_P(ThirdAreaScreens, WhichIsMoreBlocks) {
    picture("which-is-more-blocks", "\"1\" Enter Enter Space", [] { run_which_is_more(1); });
}

TEST_P(ThirdAreaScreens, WhichIsMoreLevel5Blocks) {
    picture("which-is-more-level5-blocks", "\"1\" Enter Enter Space", [] { run_which_is_more(5); });
}

TEST_P(ThirdAreaScreens, TellTimeSmile) {
    picture("tell-time-smile", "\"3\" Enter \"00\" Enter", [] { run_tell_time(3, 0); });
}

TEST_P(ThirdAreaScreens, TellTimeShown) {
    picture("tell-time-shown", "\"1\" Enter \"2\" Enter Space", [] { run_tell_time(11, 3); });
}

// The longest words: the 55th time shown, 11:45.
TEST_P(ThirdAreaScreens, ClockDemo) {
    std::string eleven_forty_five;
    for (int i = 0; i < 54; ++i) eleven_forty_five += "Space ";
    eleven_forty_five += "Esc";
    picture("clock-demo", eleven_forty_five, [] { run_clock_demo(); });
}

TEST_P(ThirdAreaScreens, ClockDemoOffer) {
    picture("clock-demo-offer", "\"n\"", [] { offer_clock_demo(); });
}

TEST_P(ThirdAreaScreens, FractionChart) {
    picture("fraction-chart", "Space", [] { show_fraction_chart(); });
}

TEST_P(ThirdAreaScreens, HalvesAndQuarters) {
    picture("halves-and-quarters", "Space", [] { show_halves_and_quarters(); });
}

TEST_P(ThirdAreaScreens, FractionPage) {
    picture("fraction-page", "Space", [] { show_fraction_page(3, 4, "Three Quarters", "3", "4"); });
}

TEST_P(ThirdAreaScreens, CutThePieSeven) {
    picture("cut-the-pie-seven", "\"7\" Esc", [] { run_cut_the_pie(); });
}

INSTANTIATE_TEST_SUITE_P(Adapters, ThirdAreaScreens, ::testing::ValuesIn(adapters), screen::by_name);

} // namespace
