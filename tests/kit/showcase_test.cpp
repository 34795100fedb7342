// SPDX-License-Identifier: GPL-3.0-or-later
// A test screen with the kit's pictures, written as PNG files per adapter
// to TALLYBROOK_OUTPUT_DIR/kit-showcase/ for a person to look at and
// compared with the reference pictures (VGA in colour and in monochrome,
// CGA); one test an adapter, e.g. '*/KitShowcase.WritesTheTestScreen/vga_monochrome'.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "activities/time_fractions/clock.h"
#include "activities/time_fractions/pie.h"
#include "headless_screen.h"
#include "kit/screen.h"
#include "support/screen_fixture.h"
#include "support/test_paths.h"

using namespace kit_test;

namespace {

void draw_test_screen() {
    const int mx = session.max_x, my = session.max_y;
    draw_title_tab(3);

    // A framed panel at the top right with a line of text inside.
    const int x1 = mx / 20 * 11, y1 = my / 12, x2 = mx - mx / 40, y2 = my / 12 * 4;
    draw_framed_panel(x1, y1, x2, y2, gfx::INTERLEAVE_FILL, 59);
    set_text_scale(4);
    gfx::settextjustify(gfx::CENTER_TEXT, gfx::CENTER_TEXT);
    gfx::outtextxy((x1 + x2) / 2, (y1 + y2) / 2, "Very good, Sam");

    // The clock at 3:00 with the smile, as telling the time draws it.
    const int cx = mx / 4, cy = my / 2;
    draw_clock_face(cx, cy, 150, 4);
    draw_hour_hand(1, cx, cy, 150, 3, 0);
    draw_minute_hand(1, cx, cy, 150, 0);
    draw_clock_smile(cx, cy, 150);

    // Pies of 4 and 7 with one slice shaded, labelled 1/4 and 1/7.
    gfx::setlinestyle(gfx::SOLID_LINE, 0, gfx::THICK_WIDTH);
    set_color_if_color(60);
    draw_pie(mx / 20 * 13, my / 12 * 6, 55, 1, 4);
    draw_pie(mx / 20 * 17, my / 12 * 6, 55, 1, 7);
    gfx::setcolor(session.fg_color);
    session.unit_x = static_cast<int16_t>(mx / 20);
    session.unit_y = static_cast<int16_t>(my / 12);
    set_text_scale(4);
    draw_fraction_label(12, 9, "1", "4");
    draw_fraction_label(16, 9, "1", "7");
}

struct Showcase {
    const char* name;  // the picture is kit-showcase/NAME.png
    screen::Adapter adapter;
    int color_mode;  // -1: the adapter's own
};

const Showcase showcases[] = {
    {"vga", screen::vga, -1}, {"vga-monochrome", screen::vga, 0}, {"ega", screen::ega, -1},
    {"cga", screen::cga, -1}, {"hercules", screen::hercules, -1},
};

class KitShowcase : public screen::HeadlessTestWithParam<Showcase> {};

TEST_P(KitShowcase, WritesTheTestScreen) {
    const Showcase& c = GetParam();
    start_screen(c.adapter.driver);
    if (c.color_mode >= 0) session.color_mode = static_cast<int16_t>(c.color_mode);
    draw_test_screen();
    const std::filesystem::path file = screen::output_file("kit-showcase", std::string(c.name) + ".png");
    ASSERT_TRUE(screen::write_screen(file));
    EXPECT_TRUE(screen::matches_reference(c.adapter, "kit", "showcase-" + file.stem().string(), file));
}

INSTANTIATE_TEST_SUITE_P(Adapters, KitShowcase, ::testing::ValuesIn(showcases), screen::by_name);

} // namespace
