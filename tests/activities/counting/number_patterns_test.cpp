// SPDX-License-Identifier: GPL-3.0-or-later
// The step of each stored counting level.
#include <gtest/gtest.h>

#include "activities/counting/number_patterns.h"

namespace {

TEST(NumberPatternSteps, StoredLevelGivesItsStep) {
    struct Case {
        int16_t level;
        int16_t step;
    };
    const Case cases[] = {
        {1, 1}, {2, 2}, {3, 5}, {4, 10}, {5, 11},
        // Outside the table (a short records file leaves 0, a passing set at
        // the top level leaves 6, a corrupted file anything): level 1's step.
        {0, 1}, {6, 1}, {-1, 1}, {-32768, 1}, {32767, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(pattern_step_for_level(c.level), c.step) << "level " << c.level;
}

} // namespace
