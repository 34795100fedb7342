// SPDX-License-Identifier: GPL-3.0-or-later
// The headless screen for tests that run the program's screens in this
// process: the headless backend on a chosen adapter (or the graphics alone,
// with no backend), the session set up for that adapter as start-up leaves
// it, the backend stopped after each test, and pictures of the screen kept
// under the test output directory and compared with the reference pictures
// (tests/reference/AREA/NAME.png, see support/reference_picture.h).
//
//   class ClockPicture : public screen::HeadlessTest {};
//   TEST_F(ClockPicture, ...) { screen::start_screen(gfx::CGA, "Space"); ... }
//
// Screen tests are value-parameterised over the adapters, so that one
// screen on one adapter runs alone:
//
//   class ShellScreens : public screen::HeadlessTestWithParam<screen::Adapter> {};
//   TEST_P(ShellScreens, Title) { ... }
//   INSTANTIATE_TEST_SUITE_P(Adapters, ShellScreens, ::testing::ValuesIn(screen::usual_adapters),
//                            screen::by_name);
//
//   tallybrook_screen_tests --gtest_filter='*/ShellScreens.Title/cga'
#pragma once

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/backend.h"
#include "platform/device.h"
#include "platform/graphics.h"
#include "support/shot_script.h"
#include "support/test_paths.h"
#include "support/trace.h"

namespace screen {

// --- Adapters ----------------------------------------------------------------

// An adapter a screen test runs on: its name in file and test names, its
// driver number, and whether its pictures are compared with reference
// pictures (the others are written only to be looked at).
struct Adapter {
    const char* name;
    int driver;
    bool referenced;
};
void PrintTo(const Adapter& adapter, std::ostream* out);

inline constexpr Adapter vga{"vga", gfx::VGA, true};
inline constexpr Adapter cga{"cga", gfx::CGA, true};
inline constexpr Adapter ega{"ega", gfx::EGA, false};
inline constexpr Adapter hercules{"hercules", gfx::HERCMONO, false};

// Most screens are compared on a colour and a two-colour adapter, and
// written on Hercules to be looked at.
inline constexpr Adapter usual_adapters[] = {vga, cga, hercules};

// A test name from a parameter's `name`, or else from the name of its
// `adapter`: letters and digits kept, anything else an underscore
// ("vga-monochrome" names the test ".../vga_monochrome").
struct ByName {
    template <typename Param>
    std::string operator()(const ::testing::TestParamInfo<Param>& info) const {
        std::string name;
        if constexpr (requires { info.param.name; })
            name = info.param.name;
        else
            name = info.param.adapter.name;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    }
};
inline constexpr ByName by_name{};

// --- Starting ----------------------------------------------------------------

// Settings for the headless backend on the adapter with the key script, the
// trace kept in memory.
pc::Settings headless_settings(int adapter, const std::string& keys = "");

// Starts the backend; a fatal failure when it cannot start.
void start_headless(const pc::Settings& settings);

// The session as start-up leaves it on the running backend before its first
// screen: graphics started with the adapter's settings, the adapter's own
// colour mode kept, normal speed and four problems a set.
void set_up_session();

// The layout units as a screen sets them: max_x / across and max_y / down.
void set_units(int across, int down);

// The headless backend on the adapter with the key script, the session set
// up, the layout units of tenths across and twelfths down, texts centred in
// the foreground colour and the trace empty.
void start_screen(int adapter, const std::string& keys = "");

// Graphics on the adapter as detection reports it, with no backend started:
// the emulated display alone.
void open_graphics(int adapter);

// The trace kept in memory since the last clear, read.
std::vector<trace::Event> trace_events();

// --- Fixtures ----------------------------------------------------------------

// A test that starts the headless backend: stopped after each test.
template <typename Base>
class Headless : public Base {
protected:
    void TearDown() override { pc::stop(); }
    // The backend alone on VGA with the key script.
    void start(const std::string& keys) { start_headless(headless_settings(gfx::VGA, keys)); }
};
using HeadlessTest = Headless<::testing::Test>;
template <typename Param>
using HeadlessTestWithParam = Headless<::testing::TestWithParam<Param>>;

// A test that opens graphics with no backend: closed after each test and the
// display's adapter put back.
template <typename Base>
class Graphics : public Base {
protected:
    void TearDown() override {
        gfx::closegraph();
        gfx::graphresult();
        pc::detail::screen().adapter = saved_adapter_;
    }

private:
    int saved_adapter_ = pc::detail::screen().adapter;
};
using GraphicsTest = Graphics<::testing::Test>;
template <typename Param>
using GraphicsTestWithParam = Graphics<::testing::TestWithParam<Param>>;

// --- Pictures ----------------------------------------------------------------

// TALLYBROOK_OUTPUT_DIR/DIR/FILE, its directory made.
std::filesystem::path output_file(const std::string& dir, const std::string& file);

// The screen as it stands, written as a PNG file.
::testing::AssertionResult write_screen(const std::filesystem::path& file);

// Screenshot `number` (from 1: one per key read, and one at the end) of a
// headless run that kept them in `shots_dir`.
std::filesystem::path screenshot(const std::string& shots_dir, int number);
// The same copied to `kept`.
::testing::AssertionResult keep_screenshot(const std::string& shots_dir, int number, const std::filesystem::path& kept);
// The screenshot that the script names `shows`, copied to `kept`.
::testing::AssertionResult keep_screenshot(const scenario::ShotScript& script, const std::string& shows,
                                           const std::string& shots_dir, const std::filesystem::path& kept);

// The picture compared with tests/reference/AREA/NAME.png, on an adapter
// that has reference pictures; on the others it is only kept.
::testing::AssertionResult matches_reference(const Adapter& adapter, const std::string& area, const std::string& name,
                                             const std::filesystem::path& picture);

// Pixels of 0xRRGGBB, row by row, written as an RGB PNG file.
bool write_rgb_png(const std::string& path, int width, int height, const std::vector<uint32_t>& rgb);

// A PNG file read back as RGB, three bytes a pixel; empty when it cannot be read.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    uint32_t at(int x, int y) const {
        const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
        return static_cast<uint32_t>(rgb[i] << 16 | rgb[i + 1] << 8 | rgb[i + 2]);
    }
    bool lit(int x, int y) const { return at(x, y) != 0; }
};
Picture read_picture(const std::filesystem::path& path);

} // namespace screen
