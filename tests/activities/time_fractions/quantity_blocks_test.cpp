// SPDX-License-Identifier: GPL-3.0-or-later
// The block groups shown after two misses at which is more, measured on
// the screen: rows of five, both pitches from the width unit, and groups of
// twelve rows or more starting higher.
#include <string>

#include <gtest/gtest.h>

#include "activities/time_fractions/which_is_more.h"
#include "kit/headless_screen.h"

using namespace kit_test;

namespace {

class QuantityBlocks : public HeadlessTest {};

TEST_F(QuantityBlocks, GroupsStandInRowsOfFiveFromTheirTopRow) {
    struct Case {
        int left, right;
        int top_units;  // the top row in max_y / 34 units
    };
    const Case cases[] = {{58, 63, 5}, {49, 54, 8}, {74, 3, 5}, {3, 58, 5}, {0, 57, 8}, {1, 0, 8}};
    for (int adapter : {gfx::VGA, gfx::HERCMONO}) {
        for (const Case& c : cases) {
            SCOPED_TRACE("adapter " + std::to_string(adapter) + ": " + std::to_string(c.left) + " and " +
                         std::to_string(c.right));
            start_screen(adapter, "Space");
            show_quantity_blocks(c.left, c.right);
            const int mx = session.max_x, my = session.max_y;
            const int pitch = 2 * (mx / 70);
            const int w = mx / 70, h = my / 34;
            const int top = my / 34 * c.top_units;
            const unsigned colour = shown_colour(session.color_mode == 1 ? 59 : session.fg_color);
            const int starts[2] = {mx / 70 * 8, mx / 70 * 54};
            const int counts[2] = {c.left, c.right};
            for (int g = 0; g < 2; ++g) {
                // Each block is filled whole; the place after the last one is empty.
                for (int j = 0; j <= counts[g]; ++j) {
                    const int x = starts[g] + (j % 5) * pitch;
                    const int y = top + (j / 5) * pitch;
                    const int lit = lit_in(x, y, x + w, y + h, static_cast<int>(colour));
                    if (j < counts[g]) {
                        EXPECT_EQ(lit, (w + 1) * (h + 1)) << "block " << j << " of group " << g;
                    } else {
                        EXPECT_EQ(lit_in(x, y, x + w, y + h), 0) << "after group " << g;
                    }
                }
                // Nothing above the top row.
                EXPECT_EQ(lit_in(starts[g], top - pitch + h + 1, starts[g] + 4 * pitch + w, top - 1), 0);
            }
            // The screen's units are back for the prompt.
            EXPECT_EQ(session.unit_x, mx / 10);
            EXPECT_EQ(session.unit_y, my / 12);
            pc::stop();
        }
    }
}

} // namespace
