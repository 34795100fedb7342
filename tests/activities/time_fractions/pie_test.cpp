// SPDX-License-Identifier: GPL-3.0-or-later
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "activities/time_fractions/pie.h"
#include "kit/headless_screen.h"
#include "kit/screen.h"

using namespace kit_test;

namespace {

// Pictures are drawn on a fresh headless screen for each case (`start_screen`). They are read back
// pixel by pixel, and drawn text and beeps are read from the recorded trace.
class PiePicture : public HeadlessTest {};

constexpr double pi = 3.14159265358979323846;

// A pixel position, rounded from a point on a circle.
struct Spot {
    int x, y;
};

// Gives the pixel at `length` from the centre and `degrees` counter-clockwise from the positive x
// axis. The screen's y runs downwards, so the sine is subtracted, and it is multiplied by `yscale`
// to match the library's circles. For example, at(100, 100, 10, 90, 1.0) gives (100, 90).
Spot at(int cx, int cy, double length, double degrees, double yscale) {
    double a = degrees * pi / 180;
    return {static_cast<int>(std::lround(cx + length * std::cos(a))),
            static_cast<int>(std::lround(cy - length * std::sin(a) * yscale))};
}

// Slices by the running remainder, outlined in the caller's colour; the
// first `shaded` of them filled with the interleave pattern in fg_color.
// Unshaded pies are cut with a rising beep and a pause per slice; shaded
// ones silently and at once.
TEST_F(PiePicture, SlicesShadingAndSound) {
    // `edges` are the slice boundaries in degrees, starting at 0 and ending at 360. `filled` is
    // how many slices should be shaded, which is never more than `parts`.
    struct Case {
        int adapter;
        int parts, shaded;
        std::vector<int> edges;
        int filled;  // slices expected filled
    };
    // For seven parts the first four gaps are 51 degrees and the last three are 52, so the slices
    // add up to exactly 360.
    const Case cases[] = {
        {gfx::VGA, 1, 0, {0, 360}, 0},
        {gfx::VGA, 1, 1, {0, 360}, 1},
        {gfx::VGA, 3, 0, {0, 120, 240, 360}, 0},
        {gfx::VGA, 4, 3, {0, 90, 180, 270, 360}, 3},
        {gfx::VGA, 7, 1, {0, 51, 102, 153, 204, 256, 308, 360}, 1},
        {gfx::VGA, 7, 0, {0, 51, 102, 153, 204, 256, 308, 360}, 0},
        {gfx::EGA, 4, 1, {0, 90, 180, 270, 360}, 1},
        {gfx::HERCMONO, 7, 1, {0, 51, 102, 153, 204, 256, 308, 360}, 1},
        {gfx::CGA, 4, 0, {0, 90, 180, 270, 360}, 0},
        {gfx::VGA, 4, 6, {0, 90, 180, 270, 360}, 4},  // more shaded than there are slices
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "adapter " << c.adapter << " " << c.shaded << "/" << c.parts);
        start_screen(c.adapter);
        const double yscale = vertical_scale();
        // The pie is centred on the screen, and the 20 pixel margin keeps it off the top and
        // bottom edges.
        const int cx = session.max_x / 2, cy = session.max_y / 2, r = session.max_y / 2 - 20;
        gfx::setlinestyle(gfx::SOLID_LINE, 0, gfx::THICK_WIDTH);
        // On a monochrome screen this leaves the colour unchanged, so the outline may equal the
        // fill; the cut walk below is skipped in that case.
        set_color_if_color(60);
        const int colour = gfx::getcolor();
        // The clock is read on both sides of the call, so a shaded pie can be shown to take no
        // time at all.
        const unsigned long long t0 = pc::now_ms();
        draw_pie(cx, cy, r, c.shaded, c.parts);
        const unsigned long long t1 = pc::now_ms();
        EXPECT_EQ(gfx::getcolor(), colour) << "the colour is left as found";

        std::vector<Tone> beeps = tones();
        // An unshaded pie gives one beep per slice, rising by 40 Hz each time (880, 920, 960, …),
        // each 80 ms long.
        if (c.shaded == 0) {
            ASSERT_EQ(beeps.size(), static_cast<size_t>(c.parts));
            for (int i = 0; i < c.parts; ++i) {
                EXPECT_EQ(beeps[i].frequency, 880 + 40 * i);
                EXPECT_EQ(beeps[i].length, 80u);
                if (i > 0) {
                    // The gap from the end of one beep (its start + 80 ms) to the start of the
                    // next should be a pause of about 500 ms.
                    EXPECT_TRUE(lasts_pause(beeps[i].start - (beeps[i - 1].start + 80), 500));
                }
            }
            // The last slice is also followed by its pause before `draw_pie` returns.
            EXPECT_TRUE(lasts_pause(t1 - (beeps.back().start + 80), 500));
        } else {
            EXPECT_TRUE(beeps.empty());
            EXPECT_EQ(t1, t0);
        }

        const unsigned outline = shown_colour(colour);
        const unsigned fill = shown_colour(session.fg_color);
        for (size_t s = 0; s + 1 < c.edges.size(); ++s) {
            SCOPED_TRACE(testing::Message() << "slice " << c.edges[s] << "-" << c.edges[s + 1]);
            // This probe point lies just over halfway out, on the slice's middle angle. A 7×7 box
            // around it is counted in the fill colour.
            Spot inside = at(cx, cy, r * 0.55, (c.edges[s] + c.edges[s + 1]) / 2.0, yscale);
            int lit = lit_in(inside.x - 3, inside.y - 3, inside.x + 3, inside.y + 3, static_cast<int>(fill));
            // A slice past the filled ones must have no lit pixel in any colour, which also shows
            // that its outline does not reach the probe.
            if (static_cast<int>(s) < c.filled) {
                EXPECT_GT(lit, 0);
            } else {
                EXPECT_EQ(lit_in(inside.x - 3, inside.y - 3, inside.x + 3, inside.y + 3), 0);
            }
        }
        // The cuts: walking round a circle inside the pie, the outline
        // colour is met exactly at the slice edges (a whole pie has none).
        if (outline != fill) {
            std::vector<double> cuts;
            double run_start = 0, last = -100;
            // The walk covers −5.0 to 354.9 degrees in tenths. Starting below zero keeps the cut
            // at 0 in one run, and stopping short of 355 avoids meeting that cut again at 360.
            for (int tenth = -50; tenth < 3550; ++tenth) {
                double a = tenth / 10.0;
                Spot p = at(cx, cy, r * 0.85, a, yscale);
                if (gfx::getpixel(p.x, p.y) != outline) continue;
                // A gap of more than one degree since the last outline pixel closes the run before
                // it, and that run's middle is recorded as a cut. `last` = −100 marks that no run
                // has been seen yet.
                if (a - last > 1.0) {
                    if (last > -100) cuts.push_back((run_start + last) / 2);
                    run_start = a;
                }
                last = a;
            }
            // The run still open when the walk ends is closed here.
            if (last > -100) cuts.push_back((run_start + last) / 2);
            // The 360 edge is the same line as 0 and so is dropped. A one-part pie has no cut at
            // all.
            std::vector<int> want(c.edges.begin(), c.edges.end() - 1);
            if (c.parts == 1) want.clear();
            ASSERT_EQ(cuts.size(), want.size());
            for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(cuts[i], want[i], 0.6) << i;
        }
        // Nothing outside the circle.
        EXPECT_EQ(lit_in(cx + r + 3, cy - 5, cx + r + 10, cy + 5), 0);
        // The screen is stopped so the next case starts from a new one.
        pc::stop();
    }
}

// A bar twice as wide as the denominator at (col * unit_x, row * unit_y),
// the numerator centred above and the denominator below; the same label in
// colour 0 erases it.
TEST_F(PiePicture, FractionLabel) {
    struct Case {
        int adapter;
        int scale;
        const char* numerator;
        const char* denominator;
    };
    const Case cases[] = {
        {gfx::VGA, 7, "1", "4"}, {gfx::VGA, 6, "1", "7"}, {gfx::HERCMONO, 6, "3", "4"}, {gfx::CGA, 7, "1", "8"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "adapter " << c.adapter << " " << c.numerator << "/" << c.denominator);
        start_screen(c.adapter);
        // With these units, column 4 and row 7 give the pixel corner (x0, y0) used below.
        session.unit_x = static_cast<int16_t>(session.max_x / 20);
        session.unit_y = static_cast<int16_t>(session.max_y / 12);
        set_text_scale(c.scale);
        gfx::settextjustify(gfx::LEFT_TEXT, gfx::TOP_TEXT);
        set_color_if_color(60);
        const int colour = gfx::getcolor();
        // The digit sizes are measured at the scale set above, and the label's layout is expected
        // to follow them.
        const int w = gfx::textwidth(c.denominator), h = gfx::textheight(c.denominator);
        const int x0 = 4 * session.unit_x, y0 = 7 * session.unit_y;
        draw_fraction_label(4, 7, c.numerator, c.denominator);

        std::vector<TextDraw> draws = text_draws();
        ASSERT_EQ(draws.size(), 2u);
        EXPECT_EQ(draws[0].text, c.numerator);
        // The bar is 2w wide, so x0 + w is its middle. The text is centred there, as the
        // justification check below confirms.
        EXPECT_EQ(draws[0].x, x0 + w);
        // The division comes first, so with h = 14 the numerator sits 3 × 3 = 9 pixels above the
        // bar, not 10.5.
        EXPECT_EQ(draws[0].y, y0 - (h / 4) * 3);
        EXPECT_EQ(draws[1].text, c.denominator);
        EXPECT_EQ(draws[1].x, x0 + w);
        EXPECT_EQ(draws[1].y, y0 + h / 2);
        EXPECT_EQ(draws[0].colour, colour);

        const unsigned shown = shown_colour(colour);
        // The pixels at both ends of the bar, and the ones just above and below its middle, carry
        // the outline colour, so the bar is drawn thick.
        EXPECT_EQ(gfx::getpixel(x0, y0), shown);
        EXPECT_EQ(gfx::getpixel(x0 + 2 * w, y0), shown);
        EXPECT_EQ(gfx::getpixel(x0 + w, y0 - 1), shown);  // thick
        EXPECT_EQ(gfx::getpixel(x0 + w, y0 + 1), shown);
        // Nothing is lit 3 pixels past either end of the bar.
        EXPECT_EQ(gfx::getpixel(x0 + 2 * w + 3, y0), 0u);
        EXPECT_EQ(gfx::getpixel(x0 - 3, y0), 0u);

        gfx::TextSettings ts{};
        gfx::gettextsettings(&ts);
        EXPECT_EQ(ts.horiz, gfx::CENTER_TEXT);
        EXPECT_EQ(ts.vert, gfx::CENTER_TEXT);
        gfx::LineSettings ls{};
        gfx::getlinesettings(&ls);
        EXPECT_EQ(ls.thickness, gfx::NORM_WIDTH);

        // Drawing the same label again in colour 0 must clear every pixel, the thick bar included.
        gfx::setcolor(0);
        draw_fraction_label(4, 7, c.numerator, c.denominator);
        EXPECT_EQ(lit_in(0, 0, gfx::getmaxx(), gfx::getmaxy()), 0);
        pc::stop();
    }
}

} // namespace
