// SPDX-License-Identifier: GPL-3.0-or-later
// The numbers of block sums and column problems: every draw makes a true
// equation, and over many seeds each number covers exactly its range.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

#include "activities/arithmetic/arithmetic_parts.h"
#include "platform/speaker_clock.h"

namespace {

struct Range {
    int low, high;
};

struct DrawCase {
    const char* name;
    bool column;   // column problem (else counting-block sum)
    int operation;
    int difficulty;
    Range first, second, result;
};

const DrawCase draw_cases[] = {
    {"block add 1", false, 1, 1, {1, 6}, {1, 6}, {3, 7}},
    {"block add 2", false, 1, 2, {1, 10}, {1, 10}, {3, 11}},
    {"block add 3", false, 1, 3, {1, 20}, {1, 20}, {3, 21}},
    {"block add 4", false, 1, 4, {1, 26}, {1, 26}, {3, 27}},
    {"block subtract 1", false, 2, 1, {3, 7}, {1, 6}, {1, 6}},
    {"block subtract 4", false, 2, 4, {3, 27}, {1, 26}, {1, 26}},
    {"block multiply 1", false, 3, 1, {1, 9}, {1, 9}, {1, 12}},
    {"block multiply 2", false, 3, 2, {1, 5}, {1, 5}, {3, 20}},
    // The easiest column problems may add or take away 0.
    {"column add 1", true, 1, 1, {0, 7}, {1, 8}, {3, 8}},
    {"column subtract 1", true, 2, 1, {3, 8}, {0, 7}, {1, 8}},
    {"column add 2", true, 1, 2, {1, 10}, {1, 10}, {3, 11}},
    {"column subtract 3", true, 2, 3, {3, 21}, {1, 20}, {1, 20}},
    {"column multiply 2", true, 3, 2, {1, 5}, {1, 5}, {3, 20}},
};

void widen(Range& seen, int value) {
    seen.low = std::min(seen.low, value);
    seen.high = std::max(seen.high, value);
}

TEST(NumberDraws, EquationsHoldAndRangesAreExact) {
    for (const DrawCase& c : draw_cases) {
        SCOPED_TRACE(c.name);
        Range first{INT_MAX, INT_MIN}, second{INT_MAX, INT_MIN}, result{INT_MAX, INT_MIN};
        for (unsigned seed = 0; seed < 3000; ++seed) {
            pc::srand(36000 + seed);
            const SumNumbers n = c.column ? draw_column_sum_numbers(c.operation, c.difficulty)
                                          : draw_block_sum_numbers(c.operation, c.difficulty);
            switch (c.operation) {
            case 1: ASSERT_EQ(n.first + n.second, n.result); break;
            case 2: ASSERT_EQ(n.first - n.second, n.result); break;
            default: ASSERT_EQ(n.first * n.second, n.result); break;
            }
            widen(first, n.first);
            widen(second, n.second);
            widen(result, n.result);
        }
        EXPECT_EQ(first.low, c.first.low);
        EXPECT_EQ(first.high, c.first.high);
        EXPECT_EQ(second.low, c.second.low);
        EXPECT_EQ(second.high, c.second.high);
        EXPECT_EQ(result.low, c.result.low);
        EXPECT_EQ(result.high, c.result.high);
    }
}

TEST(NumberDraws, ADrawUsesTheGeneratorInItsOwnOrder) {
    // Addition: the total first, then the part of it that comes first.
    pc::srand(123);
    const int total = pc::rand() % 5 + 3;
    const int part = pc::rand() % (total - 1) + 1;
    pc::srand(123);
    const SumNumbers n = draw_block_sum_numbers(1, 1);
    EXPECT_EQ(n.result, total);
    EXPECT_EQ(n.first, part);

    // Multiplication: the order first, then the factors.
    pc::srand(321);
    const int swap = pc::rand() % 2;
    const int a = pc::rand() % 3 + 3;
    const int b = pc::rand() % 4 + 1;
    pc::srand(321);
    const SumNumbers m = draw_column_sum_numbers(3, 2);
    EXPECT_EQ(m.first, swap == 1 ? a : b);
    EXPECT_EQ(m.second, swap == 1 ? b : a);
}

struct TypedCase {
    const char* typed;
    int expected;
    bool matches;
};

TEST(TypedAnswer, OnlyATextWithANumberCanBeRight) {
    const TypedCase cases[] = {
        {"7", 7, true},
        {"12", 12, true},
        {"12x", 12, true},   // the number at the start counts
        {"1 2", 1, true},
        {"13", 12, false},
        {"", 0, false},      // Enter alone is no answer, even where 0 is right
        {"a", 0, false},
        {" ", 0, false},
        {"0", 0, true},
        {"00", 0, true},
    };
    for (const TypedCase& c : cases) {
        EXPECT_EQ(typed_answer_is(c.typed, static_cast<int16_t>(c.expected)), c.matches)
            << '"' << c.typed << "\" for " << c.expected;
    }
}

} // namespace
