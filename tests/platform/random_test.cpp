// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/speaker_clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// Takes the next count values from pc::rand in order, so the result depends on the last srand and
// the draws since.
std::vector<int> draws(int count) {
    std::vector<int> out;
    for (int i = 0; i < count; ++i) out.push_back(pc::rand());
    return out;
}

// The sequences are part of recorded sessions: they must never change.
TEST(Random, SeedGivesItsFixedSequence) {
    struct Case { unsigned seed; std::vector<int> numbers; };
    // After its first 0, seed 0 repeats the sequence of seed 12345.
    const Case cases[] = {
        {1, {16838, 5758, 10113, 17515, 31051, 5627, 23010, 7419}},
        {12345, {21468, 9988, 22117, 3498, 16927, 16045, 19741, 12122}},
        {0, {0, 21468, 9988, 22117}},
    };
    for (const Case& c : cases) {
        pc::srand(c.seed);
        EXPECT_EQ(draws(static_cast<int>(c.numbers.size())), c.numbers) << "seed " << c.seed;
    }
}

TEST(Random, NumbersStayWithinFifteenBits) {
    pc::srand(36000);
    // Starting low at the maximum and high at 0 makes the first draw set both.
    int low = pc::RAND_MAX_15, high = 0;
    for (int n : draws(100000)) {
        low = std::min(low, n);
        high = std::max(high, n);
    }
    EXPECT_GE(low, 0);
    EXPECT_LE(high, pc::RAND_MAX_15);
    // Any value above 32000 needs the fifteenth bit, since 32000 is more than 16383.
    EXPECT_GT(high, 32000);   // all fifteen bits are used
}

} // namespace
