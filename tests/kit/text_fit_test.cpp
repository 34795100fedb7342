// SPDX-License-Identifier: GPL-3.0-or-later
// Where the screens erase a text with a box, set it in a panel or tab, or
// put it on the screen's last line, the stroked font's height and its
// justification must keep the whole text inside: each case draws the text as
// its screen does, erases the box as its screen does, and expects only the
// part that the screen keeps (a list line's "10) ", drawn again) to be left.
// A text in a panel may touch the panel's inner outline.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "headless_screen.h"
#include "kit/screen.h"

using namespace kit_test;

namespace {

class TextFit : public HeadlessTest {};

struct Frame {
    int mx, my;  // max_x and max_y as the screens use them
};

struct Box {
    int x1, y1, x2, y2;
};

struct FitCase {
    const char* where;
    int scale;  // set_text_scale value; 0 for the fixed size below
    int fixed;
    int horiz, vert;
    std::function<std::pair<int, int>(Frame)> at;
    const char* text;
    const char* stays;  // the start of the text that stays: drawn again after the erase
    std::function<Box(Frame)> box;
};

using gfx::BOTTOM_TEXT;
using gfx::CENTER_TEXT;
using gfx::LEFT_TEXT;

// A names-list line n of the names editor and the box that removes its name.
Box names_box(Frame f, int n) {
    int uy = f.my / 12, ux = f.mx / 15;
    return {f.mx / 28 + ux, n * uy - uy / 2 - uy / 8, f.mx / 3 + ux, n * uy + uy / 3};
}

std::vector<FitCase> fit_cases() {
    std::vector<FitCase> cases = {
        {"title tab", 3, 0, LEFT_TEXT, CENTER_TEXT, [](Frame f) { return std::pair{18, f.my / 48}; },
         "Tallybrook 1+2", "",
         [](Frame f) { return Box{0, 0, gfx::textwidth("Tallybrook 1+2") + 29, f.my / 18}; }},
        {"name typed at sign-in, rubbed out", 4, 0, LEFT_TEXT, CENTER_TEXT,
         [](Frame f) { return std::pair{f.mx / 3, f.my / 10 * 9 + f.my / 10 / 4}; }, "Bartholomew", "",
         [](Frame f) {
             int ux = f.mx / 3, uy = f.my / 10;
             return Box{ux - ux / 9, uy * 9, ux * 2, uy * 10 - uy / 8};
         }},
        {"sign-in name prompt", 3, 0, CENTER_TEXT, CENTER_TEXT,
         [](Frame f) { return std::pair{f.mx / 2, f.my / 10 * 8 - f.my / 10 / 4}; },
         "Type your FIRST name, and press <Enter>:", "",
         [](Frame f) {
             int ux = f.mx / 2, uy = f.my / 10;
             return Box{ux / 9 * 2, uy * 7 + uy / 4, f.mx / 24 * 21, uy * 8 + uy / 4};
         }},
        {"Is this question", 4, 0, CENTER_TEXT, CENTER_TEXT,
         [](Frame f) { return std::pair{f.mx / 2, f.my / 10 * 7}; }, "y = yes   or   n = no", "",
         [](Frame f) {
             int ux = f.mx / 2, uy = f.my / 10;
             return Box{ux / 12 * 4, uy * 4 - uy / 4, ux / 12 * 8 + ux, uy * 8 - uy / 4};
         }},
        {"Press space-bar box", 3, 0, CENTER_TEXT, CENTER_TEXT,
         [](Frame f) { return std::pair{f.mx / 2, f.my - f.my / 14}; }, "Press space-bar", "",
         [](Frame f) {
             return Box{f.mx / 3 + 1, f.my / 10 * 9 + f.my / 50 + 1, f.mx / 3 * 2 - 1, f.my - f.my / 50 - 1};
         }},
        {"activity graph title on the last line", 3, 0, CENTER_TEXT, BOTTOM_TEXT,
         [](Frame f) { return std::pair{f.mx / 2 + f.mx / 2 / 5, f.my / 13 * 13}; },
         "Activity Graph for :   Jennifer", "", [](Frame f) { return Box{0, 0, f.mx, f.my}; }},
        {"activity graph prompt on the last line", 3, 0, CENTER_TEXT, BOTTOM_TEXT,
         [](Frame f) { return std::pair{f.mx / 4 + f.mx / 4 / 2, f.my / 13 * 13}; },
         "(Use up-down arrows, or Esc to exit)", "", [](Frame f) { return Box{0, 0, f.mx, f.my}; }},
        {"activity graph keys panel", 3, 0, CENTER_TEXT, BOTTOM_TEXT,
         [](Frame f) { return std::pair{f.mx / 6 * 4, f.my / 12 * 10 + f.my / 12 / 4}; },
         "Press Enter to change level.", "",
         [](Frame f) {
             int uy = f.my / 12;
             return Box{f.mx / 12 * 5 + 9, 9 * uy + uy / 4 + 6, f.mx / 12 * 11 - 11, 11 * uy - 9};
         }},
    };
    struct Line {
        int n;
        const char* text;
        const char* stays;
    };
    for (Line line : {Line{1, "1) Susan", "1) "}, Line{10, "10) Wolfgang", "10) "},
                      Line{11, "11) Jacquelyn", "11) "}, Line{12, "12) Jennifer", "12) "}}) {
        cases.push_back({"names list line", 3, 0, LEFT_TEXT, BOTTOM_TEXT,
                         [n = line.n](Frame f) { return std::pair{f.mx / 16, n * (f.my / 12)}; },
                         line.text, line.stays, [n = line.n](Frame f) { return names_box(f, n); }});
    }
    for (int n : {1, 12}) {
        cases.push_back({"changed name on its list line", 0, 3, LEFT_TEXT, BOTTOM_TEXT,
                         [n](Frame f) { return std::pair{f.mx / 20 + f.mx / 15, n * (f.my / 12)}; },
                         "Gwendolynj", "", [n](Frame f) { return names_box(f, n); }});
    }
    // The names editor's prompt for a new name, drawn in the size the last
    // changed name left, and rubbed out once the name is typed.
    cases.push_back({"new item prompt", 0, 3, LEFT_TEXT, BOTTOM_TEXT,
                     [](Frame f) { return std::pair{f.mx / 7 * 4, 11 * (f.my / 12)}; }, "Enter new item.", "",
                     [](Frame f) {
                         int ux = f.mx / 7 * 4, uy = f.my / 12;
                         return Box{ux - ux / 12, 10 * uy, f.mx, 11 * uy};
                     }});
    return cases;
}

void select_style(const FitCase& c) {
    if (c.scale > 0)
        set_text_scale(c.scale);
    else
        set_fixed_text_size(c.fixed);
    gfx::settextjustify(c.horiz, c.vert);
}

TEST_F(TextFit, ErasingTheBoxLeavesOnlyWhatTheScreenKeeps) {
    const int adapters[] = {gfx::VGA, gfx::EGA, gfx::EGAMONO, gfx::CGA, gfx::HERCMONO, gfx::IBM8514};
    for (int adapter : adapters) {
        for (const FitCase& c : fit_cases()) {
            SCOPED_TRACE(testing::Message() << "adapter " << adapter << ": " << c.where << " \"" << c.text << "\"");
            start_screen(adapter);
            Frame f{session.max_x, session.max_y};
            auto [x, y] = c.at(f);

            select_style(c);
            gfx::outtextxy(x, y, c.stays);
            std::vector<unsigned> kept = snapshot();
            gfx::cleardevice();

            select_style(c);
            Box b = c.box(f);
            gfx::outtextxy(x, y, c.text);
            ASSERT_GT(lit_in(0, 0, gfx::getmaxx(), gfx::getmaxy()), 0);
            erase_box(b.x1, b.y1, b.x2, b.y2);
            select_style(c);
            gfx::outtextxy(x, y, c.stays);
            std::vector<unsigned> after = snapshot();
            int width = gfx::getmaxx() + 1;
            int differ = 0, first_x = -1, first_y = -1;
            for (size_t i = 0; i < after.size(); ++i)
                if (after[i] != kept[i] && differ++ == 0) {
                    first_x = static_cast<int>(i % width);
                    first_y = static_cast<int>(i / width);
                }
            EXPECT_EQ(differ, 0) << "first at (" << first_x << ", " << first_y << "), box (" << b.x1 << ", "
                                 << b.y1 << ")-(" << b.x2 << ", " << b.y2 << ")";
            pc::stop();
        }
    }
}

} // namespace
