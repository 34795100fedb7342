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

inline Equation read_equation(const std::string& trace) {
    std::vector<TraceEvent> events = since_last_clear(parse_trace(trace));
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

inline Column read_column(const std::string& trace) {
    Column col;
    int sign_y = -1;
    std::vector<TraceEvent> numbers;
    for (const TraceEvent& e : since_last_clear(parse_trace(trace))) {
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

// The first clock second from 36000 on whose problem of three addends adds
// up to `sum` (the problem seeds the generator with the time of day).
inline long second_with_sum(int sum) {
    for (long t = 36000; t < 36000 + 20000; ++t) {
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
inline int read_column_sum(const std::string& trace) {
    std::map<int, int> by_line;  // y -> number, for the right-most of the bold draws
    int right_x = 0;
    std::vector<TraceEvent> numbers;
    for (const TraceEvent& e : since_last_clear(parse_trace(trace))) {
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

}  // namespace arith_test
