// SPDX-License-Identifier: GPL-3.0-or-later
// Letters the screens take in either case, through the program: each case
// runs once with the small letter and once with the capital, and both must
// do the same.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include "records/student_table.h"
#include "support/scenario.h"

namespace {

struct Case {
    const char* screen;
    char letter;                // the small letter; the capital is tried as well
    std::vector<scenario::Name> names;
    int level_slot = -1;        // the slot given level `level` before the run, -1 none
    int level = 0;
    std::string before, after;  // keys around the letter
    std::function<void(const scenario::Result&)> check;
};

int count(const scenario::Result& r, const std::string& text) {
    int n = 0;
    for (const std::string& s : r.text_strings()) n += s == text;
    return n;
}

TEST(LetterKeys, SmallAndCapitalDoTheSame) {
    const std::vector<scenario::Name> ann = {{"Ann", "Lee"}};
    const std::vector<scenario::Name> ann_and_bo = {{"Ann", "Lee"}, {"Bo", "Ma"}};
    const Case cases[] = {
        {"is this: yes", 'y', ann, -1, 0, "Space ", " Esc \"y\"",
         [](const scenario::Result& r) {
             EXPECT_EQ(r.status, 0);
             EXPECT_TRUE(r.has_text("Ann !"));
         }},
        {"is this: no", 'n', ann_and_bo, -1, 0, "Space ", " \"y\" Esc \"y\"",
         [](const scenario::Result& r) {
             EXPECT_EQ(r.status, 0);
             EXPECT_TRUE(r.has_text("Bo Ma ?"));
             EXPECT_TRUE(r.has_text("Bo !"));
         }},
        {"are you sure: yes", 'y', {}, -1, 0, "Space \"Cy\" Enter \"Ng\" Enter ", " Esc \"y\"",
         [](const scenario::Result& r) {
             EXPECT_EQ(r.status, 0);
             EXPECT_TRUE(r.has_text("Hello Cy !"));
             EXPECT_STREQ(r.table().records[0].first_name, "Cy");
         }},
        {"are you sure: no", 'n', {}, -1, 0, "Space \"Cy\" Enter \"Ng\" Enter ",
         " \"Di\" Enter \"Ox\" Enter \"y\" Esc \"y\"",
         [](const scenario::Result& r) {
             EXPECT_EQ(r.status, 0);
             EXPECT_FALSE(r.has_text("Hello Cy !"));
             EXPECT_STREQ(r.table().records[0].first_name, "Di");
         }},
        // 'n' keeps the program running for the next child; 'y' ends it.
        {"exit question: no", 'n', ann, -1, 0, "Space \"y\" Esc ", " \"y\" Esc \"y\"",
         [](const scenario::Result& r) {
             EXPECT_EQ(r.status, 0);
             EXPECT_EQ(count(r, "Ann Lee ?"), 2);
             EXPECT_EQ(count(r, "'y' = yes     'n'= no"), 2);
         }},
        {"exit question: yes", 'y', ann, -1, 0, "Space \"y\" Esc ", "",
         [](const scenario::Result& r) {
             EXPECT_EQ(r.status, 0);
             EXPECT_EQ(count(r, "'y' = yes     'n'= no"), 1);
         }},
        // Tell Time above level 1 offers the demonstration first; the script
        // ends inside it.
        {"see clock demo: yes", 'y', ann, SLOT_TELL_TIME, 2, "Space \"y\" \"3\" \"2\" ", "",
         [](const scenario::Result& r) {
             EXPECT_EQ(r.status, 3);
             EXPECT_TRUE(r.has_text("See Clock Demo?"));
             EXPECT_TRUE(r.has_text("Press space-bar or Esc"));
         }},
        // The drill of the 2 table at multiplication level 1: the letter ends
        // it, and the level rises.
        {"times drill: quit", 'q', ann, SLOT_MULTIPLY, 1, "Space \"y\" \"2\" \"3\" \"2\" Space Space ",
         " Esc Esc \"y\"",
         [](const scenario::Result& r) {
             EXPECT_EQ(r.status, 0);
             EXPECT_EQ(r.table().records[0].progress[SLOT_MULTIPLY].level, 2);
         }},
    };
    for (const Case& c : cases) {
        for (const char letter : {c.letter, static_cast<char>(std::toupper(c.letter))}) {
            SCOPED_TRACE(std::string(c.screen) + ", key " + letter);
            StudentTable table = scenario::students(c.names);
            if (c.level_slot >= 0) table.records[0].progress[c.level_slot].level = static_cast<int16_t>(c.level);
            scenario::Setup setup;
            setup.records = scenario::records_file(table);
            setup.keys = c.before + "\"" + letter + "\"" + c.after;
            c.check(scenario::run(setup));
        }
    }
}

} // namespace
