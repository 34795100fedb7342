// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/screen_fixture.h"

#include <png.h>

#include <cstdio>

#include "shell/session_state.h"
#include "shell/startup.h"
#include "support/reference_picture.h"
#include "support/test_paths.h"

namespace fs = std::filesystem;

namespace screen {

// Google Test uses this to print an adapter parameter by its name rather than as raw bytes.
void PrintTo(const Adapter& adapter, std::ostream* out) { *out << adapter.name; }

pc::Settings headless_settings(int adapter, const std::string& keys) {
    pc::Settings settings;
    settings.headless = true;
    settings.adapter = adapter;
    settings.keys_text = keys;
    settings.trace_to_memory = true;
    return settings;
}

void start_headless(const pc::Settings& settings) {
    std::string error;
    // A failing ASSERT leaves only this function, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
    // stop the test as well.
    ASSERT_TRUE(pc::start(settings, &error)) << error;
}

void set_up_session() {
    // The session is reset before init_graphics, so nothing carries over from an earlier test.
    // start_color_mode is copied afterwards, so it records the mode that graphics chose.
    session = SessionState{};
    init_graphics();
    session.start_color_mode = session.color_mode;
    session.speed_factor = 100.0;
    session.problems_per_set = 4;
}

void set_units(int across, int down) {
    // Integer division: a max_x of 639 with 10 across gives a unit of 63.
    session.unit_x = static_cast<int16_t>(session.max_x / across);
    session.unit_y = static_cast<int16_t>(session.max_y / down);
}

void start_screen(int adapter, const std::string& keys) {
    ASSERT_NO_FATAL_FAILURE(start_headless(headless_settings(adapter, keys)));
    set_up_session();
    set_units(10, 12);
    gfx::settextjustify(gfx::CENTER_TEXT, gfx::CENTER_TEXT);
    gfx::setcolor(session.fg_color);
    // The trace is cleared last, so it holds only what the test itself draws after the set-up.
    pc::clear_trace();
}

void open_graphics(int adapter) {
    // The adapter is set on the emulated display before DETECT, so detection reports it and the
    // driver check can compare it.
    pc::detail::screen().adapter = adapter;
    int driver = gfx::DETECT, mode = 0;
    gfx::initgraph(&driver, &mode, "");
    ASSERT_EQ(gfx::graphresult(), gfx::grOk);
    ASSERT_EQ(driver, adapter);
}

std::vector<trace::Event> trace_events() { return trace::parse(pc::trace_text()); }

fs::path output_file(const std::string& dir, const std::string& file) {
    const fs::path folder = fs::path(TALLYBROOK_OUTPUT_DIR) / dir;
    // create_directories throws when it cannot make the folder; no error code is passed.
    fs::create_directories(folder);
    return folder / file;
}

::testing::AssertionResult write_screen(const fs::path& file) {
    if (pc::detail::write_png(pc::detail::screen(), file.string())) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "cannot write the picture " << file;
}

fs::path screenshot(const std::string& shots_dir, int number) {
    char name[16];
    // Numbers are zero-padded to four digits: 7 gives 0007.png.
    std::snprintf(name, sizeof name, "%04d.png", number);
    return fs::path(shots_dir) / name;
}

::testing::AssertionResult keep_screenshot(const std::string& shots_dir, int number, const fs::path& kept) {
    const fs::path from = screenshot(shots_dir, number);
    if (!fs::exists(from)) return ::testing::AssertionFailure() << "no screenshot " << from;
    // An older copy at `kept` is overwritten.
    fs::copy_file(from, kept, fs::copy_options::overwrite_existing);
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult keep_screenshot(const scenario::ShotScript& script, const std::string& shows,
                                           const std::string& shots_dir, const fs::path& kept) {
    // The first shot whose name matches is used.
    for (const scenario::ShotScript::Shot& shot : script.shots())
        if (shot.name == shows) return keep_screenshot(shots_dir, shot.number, kept);
    return ::testing::AssertionFailure() << "the script shows no screen " << shows;
}

::testing::AssertionResult matches_reference(const Adapter& adapter, const std::string& area, const std::string& name,
                                             const fs::path& picture) {
    // On an adapter without reference pictures this always passes, and the picture simply stays
    // where it was written.
    if (!adapter.referenced) return ::testing::AssertionSuccess();
    return reference::matches(area, name, picture);
}

// `rgb` must hold width * height entries; the top byte of each is dropped.
bool write_rgb_png(const std::string& path, int width, int height, const std::vector<uint32_t>& rgb) {
    std::vector<png_byte> bytes(static_cast<size_t>(width) * height * 3);
    for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i) {
        bytes[i * 3] = static_cast<png_byte>(rgb[i] >> 16);
        bytes[i * 3 + 1] = static_cast<png_byte>(rgb[i] >> 8);
        bytes[i * 3 + 2] = static_cast<png_byte>(rgb[i]);
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB;
    const int ok = png_image_write_to_file(&image, path.c_str(), 0, bytes.data(), width * 3, nullptr);
    png_image_free(&image);
    return ok != 0;
}

Picture read_picture(const fs::path& path) {
    Picture p;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return p;
    image.format = PNG_FORMAT_RGB;
    p.rgb.resize(PNG_IMAGE_SIZE(image));
    // On a failed read the partly filled picture is thrown away; width and height are set only
    // after a successful read, so an empty Picture always has zero size.
    if (!png_image_finish_read(&image, nullptr, p.rgb.data(), 0, nullptr)) return Picture{};
    p.width = static_cast<int>(image.width);
    p.height = static_cast<int>(image.height);
    return p;
}

} // namespace screen
