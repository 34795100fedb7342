// SPDX-License-Identifier: GPL-3.0-or-later
// Number draws and answer reading shared by the block sums and the column
// problems.
#include "activities/arithmetic/arithmetic_parts.h"

#include <cstdio>

#include "kit/entry.h"
#include "kit/spoken.h"
#include "platform/speech.h"
#include "platform/speaker_clock.h"

namespace {

// Totals of addition and subtraction run from 3 to spread + 2.
const int16_t total_spreads[4] = {5, 9, 19, 25};

// Clamps the difficulty into 1 to 4 so the table index stays in range: difficulty 0 gives 5 and
// difficulty 7 gives 25.
int16_t total_spread(int difficulty) {
    if (difficulty < 1) difficulty = 1;
    if (difficulty > 4) difficulty = 4;
    return total_spreads[difficulty - 1];
}

// Multiplication: one factor of 1 or 2 (difficulty 1) or of 3 to 5
// (difficulty 2), the other drawn to keep the product small; either order.
SumNumbers draw_product(int difficulty) {
    // Decides which of the two factors is written first.
    int16_t swap = static_cast<int16_t>(pc::rand() % 2);
    int16_t a;
    int16_t b;
    if (difficulty <= 1) {
        a = static_cast<int16_t>(pc::rand() % 2 + 1);
        // When a is 2, b runs 1 to 6, so the product is at most 12; when a is 1, b runs 1 to 9.
        b = static_cast<int16_t>(a == 2 ? pc::rand() % 6 + 1 : pc::rand() % 9 + 1);
    } else {
        // a runs 3 to 5 and b runs 1 to 4, so the product is at most 20.
        a = static_cast<int16_t>(pc::rand() % 3 + 3);
        b = static_cast<int16_t>(pc::rand() % 4 + 1);
    }
    SumNumbers n{};
    if (swap == 1) {
        n.first = a;
        n.second = b;
    } else {
        n.first = b;
        n.second = a;
    }
    n.result = static_cast<int16_t>(n.first * n.second);
    return n;
}

// Subtraction (operation 2) takes part from total; any other operation splits total into part and
// the rest. With total 7 and part 3: 7 - 3 = 4, or 3 + 4 = 7.
SumNumbers from_total(int operation, int16_t total, int16_t part) {
    SumNumbers n{};
    if (operation == 2) {
        n.first = total;
        n.second = part;
        n.result = static_cast<int16_t>(total - part);
    } else {
        n.first = part;
        n.second = static_cast<int16_t>(total - part);
        n.result = total;
    }
    return n;
}

} // namespace

SumNumbers draw_block_sum_numbers(int operation, int difficulty) {
    if (operation == 3) return draw_product(difficulty);
    // part runs 1 to total - 1, so no number in the sum is 0; at difficulty 2 the total runs 3 to
    // 11.
    int16_t total = static_cast<int16_t>(pc::rand() % total_spread(difficulty) + 3);
    int16_t part = static_cast<int16_t>(pc::rand() % (total - 1) + 1);
    return from_total(operation, total, part);
}

SumNumbers draw_column_sum_numbers(int operation, int difficulty) {
    if (operation == 3) return draw_product(difficulty);
    int16_t total;
    int16_t part;
    if (difficulty <= 1) {
        // The easiest column problems may add or take away 0.
        total = static_cast<int16_t>(pc::rand() % 6 + 3);
        // part may be 0 here, unlike the block sums.
        part = static_cast<int16_t>(pc::rand() % total);
    } else {
        total = static_cast<int16_t>(pc::rand() % total_spread(difficulty) + 3);
        part = static_cast<int16_t>(pc::rand() % (total - 1) + 1);
    }
    return from_total(operation, total, part);
}

bool typed_answer_is(const char* typed, int16_t expected) {
    // The first character must be a digit, so an empty answer or a leading sign never matches.
    if (typed[0] < '0' || typed[0] > '9') return false;
    return typed_number(typed) == expected;
}

// Any operation other than 2 or 3 is shown as a plus.
const char* operation_sign(int operation) {
    switch (operation) {
    case 2: return "-";
    case 3: return "x";
    default: return "+";
    }
}

SumTexts sum_texts(const SumNumbers& n) {
    SumTexts t;
    std::snprintf(t.first, sizeof t.first, "%d", n.first);
    std::snprintf(t.second, sizeof t.second, "%d", n.second);
    std::snprintf(t.result, sizeof t.result, "%d", n.result);
    return t;
}

// Nothing is spoken when speech is off; blank is passed through to spoken_equation.
void ask_equation(int operation, const SumNumbers& n, int blank) {
    if (!pc::speech_on()) return;
    char question[SPOKEN_SIZE];
    spoken_equation(question, sizeof question, operation, n.first, n.second, n.result, blank);
    pc::say_question(question);
}
