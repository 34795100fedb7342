// SPDX-License-Identifier: GPL-3.0-or-later
// Walks through the program as a child at the keyboard does: into each area
// of the main menu, then keys drawn with a seeded generator, weighted as
// children type while playing.
#pragma once

#include <random>
#include <string>
#include <vector>

#include "records/student_table.h"

namespace child_walk {

struct Area {
    const char* name;
    const char* menu_keys;   // from the main menu into the area
};

// Every area the main menu leads to.
const std::vector<Area>& areas();

// `count` keys as a key script: mostly digits and Enter, the space bar,
// yes and no, now and then Esc, Backspace, an arrow, a stray letter or the
// teacher options' Alt-F9.
std::string keys(std::mt19937& draw, int count);

// Ann Lee (and Tom Kay) with every activity at its first level (0), halfway
// (1) or at its top (2), so that the walks meet each activity's screens.
StudentTable records_at(int levels);

} // namespace child_walk
