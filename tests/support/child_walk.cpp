// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/child_walk.h"

#include "support/scenario.h"

namespace child_walk {

// Built once on first use and returned by reference; each entry gives the main-menu key, then the
// sub-menu key if the area has one.
const std::vector<Area>& areas() {
    static const std::vector<Area> all = {
        {"counting", "\"1\""},
        {"add", "\"2\" \"1\""},
        {"subtract", "\"2\" \"2\""},
        {"multiply", "\"2\" \"3\""},
        {"more or less", "\"3\" \"1\""},
        {"telling the time", "\"3\" \"2\""},
        {"fractions", "\"3\" \"3\""},
        {"word problems, add", "\"4\" \"1\""},
        {"word problems, subtract", "\"4\" \"2\""},
        {"word problems, multiply", "\"4\" \"3\""},
    };
    return all;
}

// The weights add up to 93, and a draw modulo 93 is walked down the list, subtracting each weight
// until it falls below one: a pick of 45 passes the digits (40), leaves 5, and gives Enter. Every
// token is preceded by a space, and a count of 0 gives an empty string; the same seed gives the
// same keys.
std::string keys(std::mt19937& draw, int count) {
    struct Weighted {
        int weight;
        std::vector<const char*> tokens;
    };
    static const std::vector<Weighted> weighted = {
        {40, {"\"0\"", "\"1\"", "\"2\"", "\"3\"", "\"4\"", "\"5\"", "\"6\"", "\"7\"", "\"8\"", "\"9\""}},
        {18, {"Enter"}},
        {12, {"Space"}},
        {6, {"\"y\"", "\"n\""}},
        {3, {"Esc"}},
        {3, {"Backspace"}},
        {3, {"Up", "Down", "Left", "Right", "PgUp", "PgDn"}},
        {2, {"\"a\"", "\"q\""}},
        {1, {"Alt-F9"}},
    };
    int total = 0;
    for (const Weighted& k : weighted) total += k.weight;
    std::string out;
    for (int i = 0; i < count; ++i) {
        int pick = static_cast<int>(draw() % static_cast<unsigned>(total));
        for (const Weighted& k : weighted) {
            if (pick < k.weight) {
                out += ' ';
                out += k.tokens[draw() % k.tokens.size()];
                break;
            }
            pick -= k.weight;
        }
    }
    return out;
}

// Level 0 gives 1, level 1 gives (top + 1) / 2, so a top of 9 gives 5 and a top of 4 gives 2, and
// any other value gives the top. Only Ann's record (record 0) is changed; Tom's stays as
// students() made it.
StudentTable records_at(int levels) {
    // The highest level of each activity's table.
    static constexpr int16_t top_levels[9] = {5, 9, 7, 4, 5, 4, 4, 4, 3};
    StudentTable t = scenario::students({{"Ann", "Lee"}, {"Tom", "Kay"}});
    for (int slot = 0; slot < 9; ++slot) {
        const int16_t top = top_levels[slot];
        t.records[0].progress[slot].level = levels == 0 ? 1 : levels == 1 ? static_cast<int16_t>((top + 1) / 2) : top;
    }
    return t;
}

} // namespace child_walk
