// SPDX-License-Identifier: GPL-3.0-or-later
// What is read aloud (--speech), as whole sentences in the program's words.
// Each screen keeps its sentences in a table of its own, with {1}, {2}, ...
// where the numbers and names go, so that a translation replaces the tables
// and may put the words in its own order. Numbers are said as their digits
// are written; the voice reads them as numbers.
#pragma once

#include <cstddef>
#include <string>

constexpr size_t SPOKEN_SIZE = 256;   // the longest sentence, a word problem, and its end

// The pattern with {1} to {3} replaced by the arguments (nullptr: nothing),
// cut at the end of `out`. A '{' that is not one of those stays as it is.
void compose_spoken(char* out, size_t size, const char* pattern, const char* a1 = nullptr,
                    const char* a2 = nullptr, const char* a3 = nullptr);

// The same for a text of any length (a message naming a file).
std::string compose_text(const char* pattern, const char* a1 = nullptr, const char* a2 = nullptr,
                         const char* a3 = nullptr);

// The sign of an operation (1 +, 2 -, 3 x) as it is said: "plus",
// "minus", "times", in the language chosen.
const char* spoken_sign(int operation);

// An equation with one number to find, as a question: `blank` is 1, 2 or 3
// for the first number, the second or the result. "3 plus 4 equals?",
// "What number plus 4 equals 7?".
void spoken_equation(char* out, size_t size, int operation, int first, int second, int result, int blank);

// Says a sentence (kept for the repeat key when it is a question).
void say_spoken(const char* pattern, const char* a1 = nullptr, const char* a2 = nullptr,
                const char* a3 = nullptr);
void ask_spoken(const char* pattern, const char* a1 = nullptr, const char* a2 = nullptr,
                const char* a3 = nullptr);
