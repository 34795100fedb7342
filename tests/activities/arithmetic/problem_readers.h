// SPDX-License-Identifier: GPL-3.0-or-later
// What the child reads off the screen: the problem of each activity, taken
// from the texts of the trace, and where to find a wanted one.
#pragma once

#include <algorithm>
#include <cctype>
#include <map>
#include <string>
#include <vector>

#include "activity_driver.h"
#include "platform/speaker_clock.h"

namespace arith_test {

inline bool is_number(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

// The equation as drawn: numbers left of the sign are the first, between
// the sign and "=" the second, right of "=" the result; -1 for the box.
struct Equation {
    int first = -1, second = -1, result = -1;
    std::string sign;
    int y = 0;  // the line of the equation

    int answer() const {
        if (first < 0) return sign == "+" ? result - second : sign == "-" ? result + second : result / second;
        if (second < 0) return sign == "+" ? result - first : sign == "-" ? first - result : result / first;
        return sign == "+" ? first + second : sign == "-" ? first - second : first * second;
    }
};

inline Equation read_equation(const TraceEvents& trace) {
    std::vector<TraceEvent> events = since_last_clear(trace);
    Equation eq;
    int sign_x = -1, equals_x = -1;
    std::vector<TraceEvent> numbers;
    for (const TraceEvent& e : events) {
        if (e.kind == "key") break;
        if (e.kind != "text" || e.colour == 0) continue;
        if ((e.text == "+" || e.text == "-" || e.text == "x") && sign_x < 0) {
            eq.sign = e.text;
            sign_x = e.x;
            eq.y = e.y;
        } else if (e.text == "=" && equals_x < 0) {
            equals_x = e.x;
        } else if (is_number(e.text)) {
            numbers.push_back(e);
        }
    }
    for (const TraceEvent& e : numbers) {
        if (e.y != eq.y) continue;
        const int value = std::stoi(e.text);
        if (e.x < sign_x) eq.first = value;
        else if (e.x < equals_x) eq.second = value;
        else eq.result = value;
    }
    return eq;
}

// The column as drawn: the sign stands on the second number's line, the
// first is above it and the result below; -1 for the boxed place.
struct Column {
    int first = -1, second = -1, result = -1;
    std::string sign;
    int right_x = 0;

    int answer() const {
        if (first < 0) return sign == "+" ? result - second : sign == "-" ? result + second : result / second;
        if (second < 0) return sign == "+" ? result - first : sign == "-" ? first - result : result / first;
        return sign == "+" ? first + second : sign == "-" ? first - second : first * second;
    }
};

inline Column read_column(const TraceEvents& trace) {
    Column col;
    int sign_y = -1;
    std::vector<TraceEvent> numbers;
    for (const TraceEvent& e : since_last_clear(trace)) {
        if (e.kind == "key") break;
        if (e.kind != "text" || e.colour == 0) continue;
        if ((e.text == "+" || e.text == "-" || e.text == "x") && sign_y < 0) {
            col.sign = e.text;
            sign_y = e.y;
        } else if (is_number(e.text)) {
            numbers.push_back(e);
        }
    }
    for (const TraceEvent& e : numbers) {
        const int value = std::stoi(e.text);
        col.right_x = std::max(col.right_x, e.x);
        if (e.y < sign_y) col.first = value;
        else if (e.y == sign_y) col.second = value;
        else if (e.y > sign_y + 1) col.result = value;
    }
    return col;
}

// The first clock second from `from` on whose problem of three addends adds
// up to `sum` (the problem seeds the generator with the time of day).
inline long second_with_sum(int sum, long from = 36000) {
    for (long t = from; t < from + 20000; ++t) {
        pc::srand(static_cast<unsigned>(t));
        pc::rand();  // the first number, not shown with three addends
        const int d2 = pc::rand() % 9 + 1;
        pc::rand();
        const int d4 = pc::rand() % 9 + 1;
        const int d3 = pc::rand() % 10;
        if (d2 + d3 + d4 == sum) return t;
    }
    return -1;
}

// The sum of the column as drawn: one-digit numbers one below the other.
inline int read_column_sum(const TraceEvents& trace) {
    std::map<int, int> by_line;  // y -> number, for the right-most of the bold draws
    int right_x = 0;
    std::vector<TraceEvent> numbers;
    for (const TraceEvent& e : since_last_clear(trace)) {
        if (e.kind == "key") break;
        if (e.kind == "text" && e.colour != 0 && e.text.size() == 1 && std::isdigit(static_cast<unsigned char>(e.text[0]))) {
            numbers.push_back(e);
            right_x = std::max(right_x, e.x);
        }
    }
    for (const TraceEvent& e : numbers)
        if (e.x == right_x && !by_line.count(e.y - 1)) by_line[e.y] = e.text[0] - '0';
    int sum = 0;
    for (const auto& [y, n] : by_line) sum += n;
    return sum;
}

// How the child answers a problem with one number to find.
enum class Tries {
    right, second_right, two_misses, letter_then_right, enter_resubmits,
    two_full_misses,  // two wrong answers that fill the entry and end it
};

// The keys for one problem; a wrong answer is one more than the right one.
inline std::string answer_keys(Tries tries, int answer) {
    const std::string right = std::to_string(answer) + "\r";
    const std::string wrong = std::to_string(answer + 1) + "\r";
    switch (tries) {
    case Tries::right: return right;
    case Tries::second_right: return wrong + right;
    case Tries::two_misses: return wrong + wrong + " ";
    case Tries::letter_then_right: return "a" + right;
    case Tries::enter_resubmits: return wrong + "\r" + " ";
    case Tries::two_full_misses: return "9999" "9999" " ";
    }
    return "";
}

// How the child fills in the boxes: the keys for a column of `sum`.
enum class Plan {
    right, ones_second_try, tens_second_try, ones_missed, tens_missed, two_digits_then_right,
    three_digits_then_right,  // a full entry, refused, then the right digits
};

inline std::string fill_keys(Plan plan, int sum) {
    const std::string ones = std::to_string(sum % 10) + "\r";
    const std::string tens = sum > 9 ? std::to_string(sum / 10) + "\r" : "";
    const std::string wrong_ones = std::to_string((sum + 1) % 10) + "\r";
    const std::string wrong_tens = std::to_string(sum / 10 + 1) + "\r";
    switch (plan) {
    case Plan::right: return ones + tens;
    case Plan::ones_second_try: return wrong_ones + ones + tens;
    case Plan::tens_second_try: return ones + wrong_tens + tens;
    case Plan::ones_missed: return wrong_ones + wrong_ones + " ";
    case Plan::tens_missed: return ones + wrong_tens + wrong_tens + " ";
    case Plan::two_digits_then_right: return "12\r" + ones + tens;
    case Plan::three_digits_then_right: return "888" + ones + tens;
    }
    return "";
}

// Raw keys as key script tokens.
inline std::string script_tokens(const std::string& raw) {
    std::string out;
    for (char c : raw) {
        if (!out.empty()) out += ' ';
        if (c == '\r') out += "Enter";
        else if (c == ' ') out += "Space";
        else out += std::string("\"") + c + "\"";
    }
    return out;
}

}  // namespace arith_test
