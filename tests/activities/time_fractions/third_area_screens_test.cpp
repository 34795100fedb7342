// The third area's screens drawn on the adapters, written as PNG files to
// TALLYBROOK_OUTPUT_DIR/timefrac-screens/ for a person to look at and
// compared with the reference pictures (VGA and CGA), and the
// block groups of which is more measured on the screen.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>
#include <png.h>
#include <vector>

#include "activities/time_fractions/fractions.h"
#include "activities/time_fractions/time_fractions.h"
#include "activities/time_fractions/which_is_more.h"
#include "kit/headless_screen.h"
#include "platform/device.h"
#include "support/reference_picture.h"

using namespace kit_test;

namespace {

class ThirdAreaScreens : public HeadlessTest {};

// The screen as a person sees it on a 4:3 monitor: stretched to 640 by 480
// (a lit source pixel wins), so that circles can be judged round on every adapter.
bool write_seen_png(const std::string& path) {
    std::vector<uint32_t> rgb;
    int w = 0, h = 0;
    pc::detail::render_rgb(pc::detail::screen(), rgb, w, h);
    if (w <= 0 || h <= 0) return false;
    const int out_w = 640, out_h = 480;
    std::vector<png_byte> bytes(static_cast<size_t>(out_w) * out_h * 3);
    for (int y = 0; y < out_h; ++y) {
        for (int x = 0; x < out_w; ++x) {
            // Every source pixel under the output pixel counts, so that thin
            // lines survive the narrowing of wide screens.
            uint32_t c = 0;
            const int y0 = y * h / out_h, y1 = std::max(y0 + 1, (y + 1) * h / out_h);
            const int x0 = x * w / out_w, x1 = std::max(x0 + 1, (x + 1) * w / out_w);
            for (int sy = y0; sy < y1 && c == 0; ++sy)
                for (int sx = x0; sx < x1 && c == 0; ++sx) c = rgb[static_cast<size_t>(sy) * w + sx];
            png_byte* o = &bytes[(static_cast<size_t>(y) * out_w + x) * 3];
            o[0] = static_cast<png_byte>(c >> 16);
            o[1] = static_cast<png_byte>(c >> 8);
            o[2] = static_cast<png_byte>(c);
        }
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = out_w;
    image.height = out_h;
    image.format = PNG_FORMAT_RGB;
    const int ok = png_image_write_to_file(&image, path.c_str(), 0, bytes.data(), out_w * 3, nullptr);
    png_image_free(&image);
    return ok != 0;
}

struct Adapter {
    const char* name;
    int driver;
    bool referenced;   // compared with a reference picture
};

const Adapter adapters[] = {
    {"vga", gfx::VGA, true}, {"ega", gfx::EGA, false}, {"cga", gfx::CGA, true}, {"hercules", gfx::HERCMONO, false}};

struct Screen {
    const char* name;
    const char* keys;             // what the child types on the screen
    std::function<void()> draw;   // runs the screen until it returns
};

TEST_F(ThirdAreaScreens, WritesEachScreenPerAdapter) {
    std::string eleven_forty_five;
    for (int i = 0; i < 54; ++i) eleven_forty_five += "Space ";
    eleven_forty_five += "Esc";
    const Screen screens[] = {
        // Two misses: the answer and the block groups stay up after the key.
        {"which-is-more-blocks", "\"1\" Enter Enter Space", [] { run_which_is_more(1); }},
        {"which-is-more-level5-blocks", "\"1\" Enter Enter Space", [] { run_which_is_more(5); }},
        {"tell-time-smile", "\"3\" Enter \"00\" Enter", [] { run_tell_time(3, 0); }},
        {"tell-time-shown", "\"1\" Enter \"2\" Enter Space", [] { run_tell_time(11, 3); }},
        // The longest words: the 55th time shown, 11:45.
        {"clock-demo", eleven_forty_five.c_str(), [] { run_clock_demo(); }},
        {"clock-demo-offer", "\"n\"", [] { offer_clock_demo(); }},
        {"fraction-chart", "Space", [] { show_fraction_chart(); }},
        {"halves-and-quarters", "Space", [] { show_halves_and_quarters(); }},
        {"fraction-page", "Space", [] { show_fraction_page(3, 4, "Three Quarters", "3", "4"); }},
        {"cut-the-pie-seven", "\"7\" Esc", [] { run_cut_the_pie(); }},
    };
    const std::filesystem::path dir = std::filesystem::path(TALLYBROOK_OUTPUT_DIR) / "timefrac-screens";
    std::filesystem::create_directories(dir);
    for (const Adapter& a : adapters) {
        for (const Screen& s : screens) {
            SCOPED_TRACE(std::string(a.name) + " " + s.name);
            start_screen(a.driver, s.keys);
            std::snprintf(session.first_name, sizeof session.first_name, "Ann");
            gfx::clearviewport();
            s.draw();
            const std::filesystem::path file = dir / (std::string(s.name) + "-" + a.name + ".png");
            ASSERT_TRUE(pc::detail::write_png(pc::detail::screen(), file.string()));
            if (a.referenced) {
                EXPECT_TRUE(reference::matches("time_fractions", file.stem().string(), file));
            }
            if (a.driver != gfx::VGA) {
                const std::filesystem::path seen = dir / "as-seen" / (std::string(s.name) + "-" + a.name + ".png");
                std::filesystem::create_directories(seen.parent_path());
                ASSERT_TRUE(write_seen_png(seen.string()));
            }
            pc::stop();
        }
    }
}

} // namespace
