// SPDX-License-Identifier: GPL-3.0-or-later
// The texts of the sign-in, the main menu and the exit question on VGA
// (639 by 479, foreground 63), each with its point and colour, written out as
// the trace lines the program must draw, in the order it draws them. A
// bold or heavy text is drawn several times; its first draw stands at the
// point.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/scenario.h"

namespace {

struct Line {
    int x, y, colour;
    const char* text;
};

// Finds each line in turn, each after the one before; on a miss, says how
// the same string was drawn instead.
void expect_lines_in_order(const scenario::Result& r, const std::vector<Line>& lines) {
    const std::vector<scenario::TextEvent> texts = r.texts();
    std::size_t from = 0;
    for (const Line& want : lines) {
        std::size_t at = from;
        while (at < texts.size() && !(texts[at].text == want.text && texts[at].x == want.x &&
                                      texts[at].y == want.y && texts[at].colour == want.colour))
            ++at;
        if (at < texts.size()) {
            from = at + 1;
            continue;
        }
        std::string drawn;
        for (std::size_t i = from; i < texts.size(); ++i) {
            if (texts[i].text != want.text) continue;
            drawn = " (drawn at " + std::to_string(texts[i].x) + " " + std::to_string(texts[i].y) + " in colour " +
                    std::to_string(texts[i].colour) + ")";
            break;
        }
        ADD_FAILURE() << "no text " << want.x << " " << want.y << " " << want.colour << " \"" << want.text << "\""
                      << (drawn.empty() ? " after the texts before it" : drawn);
    }
}

TEST(ScreenTexts, SignInMainMenuAndExitQuestion) {
    scenario::Setup setup;
    setup.records = scenario::records_file(scenario::students({{"Ann", "Lee"}}));
    setup.keys = "Space \"y\" Esc \"y\"";
    const scenario::Result r = scenario::run(setup);
    ASSERT_EQ(r.status, 0) << r.err;

    expect_lines_in_order(r, {
        // The Num Lock notice.
        {319, 365, 62, "Please be sure the Num Lock key is ON"},
        {319, 400, 62, "if you use the key pad to enter numbers !"},
        {319, 446, 63, "(Press any key to continue.)"},
        // The question and the greeting.
        {319, 211, 63, "Is this"},
        {319, 258, 61, "Ann Lee ?"},
        {319, 329, 63, "y = yes   or   n = no"},
        {319, 211, 63, "Hello again"},
        {319, 282, 58, "Ann !"},
        // The main menu, panel by panel.
        {159, 130, 57, "1"},
        {159, 53, 63, "Counting"},
        {477, 156, 58, "2"},
        {477, 53, 63, "+  ="},
        {477, 130, 63, "-     x"},
        {182, 329, 62, "3"},
        {177, 242, 63, "< >"},
        {553, 285, 59, "4"},
        {477, 285, 63, "Word       "},
        {477, 361, 63, "Problems"},
        {319, 466, 63, "  Press 1, 2, 3, or 4   ( Esc = Exit    ALT-F9 = Options, Help )"},
        // The exit question.
        {319, 387, 63, "Exit Tallybrook 1+2 ?"},
        {319, 438, 63, "'y' = yes     'n'= no"},
    });
}

// The stored students one after the other, and the new student's name
// entry, confirmation and greeting.
TEST(ScreenTexts, NameEntryAndNewStudentGreeting) {
    scenario::Setup setup;
    setup.records = scenario::records_file(scenario::students({{"Bo", "Ma"}}));
    setup.keys = "Space \"n\" \"Cy\" Enter \"Ng\" Enter \"y\" Esc \"y\"";
    const scenario::Result r = scenario::run(setup);
    ASSERT_EQ(r.status, 0) << r.err;

    expect_lines_in_order(r, {
        {319, 258, 61, "Bo Ma ?"},
        {319, 365, 63, "Type your FIRST name, and press <Enter>:"},
        {169, 434, 63, "? >"},
        {319, 365, 63, "Type your LAST name, and press <Enter>:"},
        {319, 365, 63, "The name Cy Ng"},
        {319, 423, 63, "will be used in the program. Are you sure? y/n"},
        {319, 211, 58, "Hello Cy !"},
    });
}

} // namespace
