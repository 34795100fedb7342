// SPDX-License-Identifier: GPL-3.0-or-later
// The report's words for each level against the program's own level tables:
// every level up to an activity's top has words and none past it, and the
// numbers in the words are the numbers the level really draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "activities/arithmetic/arithmetic_parts.h"
#include "activities/counting/shape_patterns.h"
#include "activities/time_fractions/which_is_more.h"
#include "activities/word_problems/word_problems.h"
#include "options/options.h"
#include "platform/speaker_clock.h"
#include "records/student_table.h"
#include "report/report.h"
#include "shell/dispatch.h"
#include "shell/session_state.h"
#include "support/scenario.h"

namespace {

constexpr int DRAWS = 4000;

std::vector<int> numbers_in(const std::string& words) {
    std::vector<int> numbers;
    for (size_t i = 0; i < words.size();) {
        if (!std::isdigit(static_cast<unsigned char>(words[i]))) {
            ++i;
            continue;
        }
        int n = 0;
        while (i < words.size() && std::isdigit(static_cast<unsigned char>(words[i]))) n = n * 10 + (words[i++] - '0');
        numbers.push_back(n);
    }
    return numbers;
}

int largest_in(const std::string& words) {
    const std::vector<int> n = numbers_in(words);
    return n.empty() ? -1 : *std::max_element(n.begin(), n.end());
}

bool has(const std::string& words, const std::string& part) { return words.find(part) != std::string::npos; }

// What the dispatch hands the activities of Counting and More or Less for a
// stored level: the level of each shape row, the count of the tens and ones,
// the level of each More or Less problem.
struct Handed {
    std::vector<int> shape_levels;
    int tens_and_ones = -1;
    std::vector<int> more_levels;
};
Handed handed;

const ActivityHooks watched = {
    [] {},
    [](int level) { handed.shape_levels.push_back(level); },
    [] {},
    [](int limit, int, int) { handed.tens_and_ones = limit; },
    [](int, int, int) {},
    [](int, int, int) {},
    [](int) {},
    [] {},
    [](int level) { handed.more_levels.push_back(level); },
    [] {},
    [] {},
    [](int, int) {},
    [] {},
    [](int, int, const char*, const char*, const char*) {},
    [](int) {},
};

// Ann at `level` of the activity in `slot` chooses it (Counting from the
// main menu, More or Less from its sub-menu).
Handed handed_at(int slot, int level) {
    handed = {};
    students = scenario::students({{"Ann", "Lee"}});
    students.records[0].progress[slot].level = static_cast<int16_t>(level);
    session = SessionState{};
    session.problems_per_set = 4;
    session.current_student = 0;
    if (slot == SLOT_COUNTING)
        run_counting_sequence(watched);
    else
        run_more_choice('1', watched);
    return handed;
}

std::string number_word(size_t n) {
    static const char* const words[] = {"no", "one", "two", "three", "four", "five", "six", "seven"};
    return n < std::size(words) ? words[n] : std::to_string(n);
}

} // namespace

TEST(LevelMeanings, EveryLevelUpToTheTopHasWordsAndNoneBeyond) {
    for (int row = 0; row < ACTIVITY_ROWS; ++row) {
        SCOPED_TRACE(activity_labels[row]);
        ASSERT_LE(activity_top_levels[row], LEVEL_MEANING_LEVELS);
        for (int level = 1; level <= activity_top_levels[row]; ++level)
            EXPECT_NE(std::strlen(level_meaning(row, level)), 0u) << "level " << level;
        for (int level = activity_top_levels[row] + 1; level <= LEVEL_MEANING_LEVELS; ++level)
            EXPECT_STREQ(level_meaning(row, level), "") << "level " << level;
    }
    const int outside[][2] = {{0, 0}, {1, -1}, {1, LEVEL_MEANING_LEVELS + 1}, {-1, 1}, {ACTIVITY_ROWS, 1}};
    for (const auto& o : outside) EXPECT_STREQ(level_meaning(o[0], o[1]), "") << o[0] << "," << o[1];
}

// Each arithmetic level's words name the largest number its problems draw
// (the sum, the number taken from, the product); the drill and fill in the
// box are named as such.
TEST(LevelMeanings, ArithmeticWordsNameTheLargestNumberItsLevelDraws) {
    pc::srand(7);
    for (const ArithEntry& entry : arith_entries) {
        for (int r = 0; r < entry.row_count; ++r) {
            const ArithRow& row = entry.rows[r];
            for (int level = row.low; level <= row.high; ++level) {
                const std::string words = level_meaning(entry.slot, level);
                SCOPED_TRACE(std::string(activity_labels[entry.slot]) + " level " + std::to_string(level) + ": " +
                             words);
                if (row.call_count == 0) {
                    EXPECT_TRUE(has(words, "drill"));
                    EXPECT_TRUE(numbers_in(words).empty());
                    continue;
                }
                int largest = 0;
                bool fill = false;
                for (int c = 0; c < row.call_count; ++c) {
                    const ProblemCall& call = row.calls[c];
                    if (call.problem == Problem::fill_in_box) {
                        fill = true;
                        continue;
                    }
                    for (int d = 0; d < DRAWS; ++d) {
                        const SumNumbers n = call.problem == Problem::block_sum
                                                 ? draw_block_sum_numbers(call.operation, call.difficulty)
                                                 : draw_column_sum_numbers(call.operation, call.difficulty);
                        largest = std::max({largest, static_cast<int>(n.first), static_cast<int>(n.second),
                                            static_cast<int>(n.result)});
                    }
                }
                if (fill) {
                    EXPECT_TRUE(has(words, "fill in the box"));
                } else {
                    EXPECT_EQ(largest_in(words), largest);
                }
            }
        }
    }
}

// Tell Time: the minutes are named when the level asks for them, and the
// largest hour named is the largest hour the level's walk of the hour table
// reaches.
TEST(LevelMeanings, TellTimeWordsNameTheMinutesAndHoursOfTheLevel) {
    for (const TellTimeRow& row : tell_time_rows) {
        const std::string words = level_meaning(SLOT_TELL_TIME, row.level);
        SCOPED_TRACE("level " + std::to_string(row.level) + ": " + words);
        EXPECT_EQ(has(words, "quarter"), row.minute_code);
        EXPECT_EQ(has(words, "o'clock"), !row.minute_code);
        int largest = 0;
        for (int start = 0; start < 6; ++start) {
            int i = start + row.start_offset;
            for (int p = 0; p < 20; ++p) {
                largest = std::max(largest, static_cast<int>(hour_table[i]));
                if (++i > row.wrap_above) i = 0;
            }
        }
        EXPECT_EQ(largest_in(words), largest);
    }
}

// Word problems: the largest number named is the largest drawn; for adding
// and taking away the smallest named is the smallest drawn.
TEST(LevelMeanings, WordProblemWordsNameTheNumbersTheLevelDraws) {
    pc::srand(11);
    for (const WordProblemEntry& entry : word_problem_entries) {
        for (int level = 1; level <= activity_top_levels[entry.slot]; ++level) {
            const std::string words = level_meaning(entry.slot, level);
            SCOPED_TRACE(std::string(activity_labels[entry.slot]) + " level " + std::to_string(level) + ": " + words);
            int smallest = 1000, largest = 0;
            for (int d = 0; d < DRAWS; ++d) {
                int16_t a = 0, b = 0;
                draw_word_numbers(level, entry.kind, &a, &b);
                smallest = std::min({smallest, static_cast<int>(a), static_cast<int>(b)});
                largest = std::max({largest, static_cast<int>(a), static_cast<int>(b)});
            }
            EXPECT_EQ(largest_in(words), largest);
            if (entry.kind != WORD_TIMES) {
                const std::vector<int> n = numbers_in(words);
                ASSERT_FALSE(n.empty());
                EXPECT_EQ(*std::min_element(n.begin(), n.end()), smallest);
            }
        }
    }
}

// Counting: the words name how many shapes the level's row is made of and,
// when its length does not change, how long it is; and the number whose
// tens and ones end the set.
TEST(LevelMeanings, CountingWordsNameTheShapeRowAndTheTensAndOnesOfTheLevel) {
    pc::srand(5);
    const int shapes[4] = {SHAPE_SQUARE, SHAPE_CIRCLE, SHAPE_TRIANGLE, SHAPE_PARALLELOGRAM};
    for (int level = 1; level <= activity_top_levels[SLOT_COUNTING]; ++level) {
        const std::string words = level_meaning(SLOT_COUNTING, level);
        SCOPED_TRACE("level " + std::to_string(level) + ": " + words);
        const Handed h = handed_at(SLOT_COUNTING, level);
        ASSERT_EQ(h.shape_levels.size(), 4u);
        std::set<int> kinds;
        std::set<int> lengths;
        for (int d = 0; d < 200; ++d) {
            const ShapeRow row = build_shape_row(h.shape_levels[0], shapes);
            lengths.insert(row.count);
            kinds.insert(row.shapes, row.shapes + row.count);
        }
        EXPECT_TRUE(has(words, number_word(kinds.size()) + " shapes"));
        if (lengths.size() == 1)
            EXPECT_TRUE(has(words, number_word(static_cast<size_t>(*lengths.begin())) + " in a row"));
        else
            EXPECT_TRUE(has(words, "taking turns") && !has(words, "in a row"));
        EXPECT_TRUE(has(words, "tens and ones of " + std::to_string(h.tens_and_ones)));
        EXPECT_EQ(numbers_in(words), std::vector<int>{h.tens_and_ones});
    }
}

// More or Less: the words name the smallest and the largest number the
// level draws, in that order.
TEST(LevelMeanings, MoreOrLessWordsNameTheSmallestAndLargestNumberTheLevelDraws) {
    pc::srand(13);
    for (int level = 1; level <= activity_top_levels[SLOT_MORE_OR_LESS]; ++level) {
        const std::string words = level_meaning(SLOT_MORE_OR_LESS, level);
        SCOPED_TRACE("level " + std::to_string(level) + ": " + words);
        const Handed h = handed_at(SLOT_MORE_OR_LESS, level);
        ASSERT_EQ(h.more_levels.size(), 4u);
        int smallest = 1000, largest = 0;
        for (int d = 0; d < DRAWS; ++d) {
            int16_t a = 0, b = 0;
            draw_which_is_more_numbers(h.more_levels[0], &a, &b);
            EXPECT_LT(a, b);
            smallest = std::min<int>(smallest, a);
            largest = std::max<int>(largest, b);
        }
        EXPECT_EQ(numbers_in(words), (std::vector<int>{smallest, largest}));
    }
}
