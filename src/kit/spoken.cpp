// SPDX-License-Identifier: GPL-3.0-or-later
#include "kit/spoken.h"

#include <cstdio>
#include <cstring>

#include "language/language.h"
#include "platform/speech.h"

namespace {

// The signs as they are said between the numbers of a sum read aloud.
const char* const sign_words[3] = {
    // TRANSLATORS: read aloud between two numbers being added: "3 plus 4 plus 5".
    N_("plus"),
    // TRANSLATORS: read aloud between two numbers, the second taken from the first.
    N_("minus"),
    // TRANSLATORS: read aloud between two numbers being multiplied: "2 times 6".
    N_("times"),
};

// The equation questions, by operation (add, subtract, multiply) and by the
// number to find (the first, the second, the result): {1} and {2} are the
// two numbers, {3} the result. Each is a whole sentence, so that a language
// says the operation in its own words and order.
const char* const equation_questions[3][3] = {
    {
        // TRANSLATORS: a sum read aloud as a question; {2} and {3} are numbers.
        N_("What number plus {2} equals {3}?"),
        // TRANSLATORS: a sum read aloud as a question; {1} and {3} are numbers.
        N_("{1} plus what number equals {3}?"),
        // TRANSLATORS: a sum read aloud as a question; {1} and {2} are numbers.
        N_("{1} plus {2} equals?"),
    },
    {
        // TRANSLATORS: a subtraction read aloud as a question; {2} and {3} are numbers.
        N_("What number minus {2} equals {3}?"),
        // TRANSLATORS: a subtraction read aloud as a question; {1} and {3} are numbers.
        N_("{1} minus what number equals {3}?"),
        // TRANSLATORS: a subtraction read aloud as a question; {1} and {2} are numbers.
        N_("{1} minus {2} equals?"),
    },
    {
        // TRANSLATORS: a multiplication read aloud as a question; {2} and {3} are numbers.
        N_("What number times {2} equals {3}?"),
        // TRANSLATORS: a multiplication read aloud as a question; {1} and {3} are numbers.
        N_("{1} times what number equals {3}?"),
        // TRANSLATORS: a multiplication read aloud as a question; {1} and {2} are numbers.
        N_("{1} times {2} equals?"),
    },
};

// Calls put(c) for each character of the pattern with {1} to {3} replaced by
// the arguments (nullptr: nothing).
template <typename Put>
void compose_with(const char* pattern, const char* const (&args)[3], Put put) {
    for (const char* p = pattern; *p; ++p) {
        if (p[0] == '{' && p[1] >= '1' && p[1] <= '3' && p[2] == '}') {
            const char* arg = args[p[1] - '1'];
            for (const char* a = arg ? arg : ""; *a; ++a) put(*a);
            p += 2;
            continue;
        }
        put(*p);
    }
}

int operation_index(int operation) { return operation == 2 ? 1 : operation == 3 ? 2 : 0; }

} // namespace

void compose_spoken(char* out, size_t size, const char* pattern, const char* a1, const char* a2,
                    const char* a3) {
    if (size == 0) return;
    size_t n = 0;
    compose_with(pattern, {a1, a2, a3}, [&](char c) {
        if (n + 1 < size) out[n++] = c;
    });
    out[n] = '\0';
}

std::string compose_text(const char* pattern, const char* a1, const char* a2, const char* a3) {
    std::string out;
    compose_with(pattern, {a1, a2, a3}, [&](char c) { out += c; });
    return out;
}

const char* spoken_sign(int operation) { return tr(sign_words[operation_index(operation)]); }

void spoken_equation(char* out, size_t size, int operation, int first, int second, int result, int blank) {
    char numbers[3][8];
    std::snprintf(numbers[0], sizeof numbers[0], "%d", first);
    std::snprintf(numbers[1], sizeof numbers[1], "%d", second);
    std::snprintf(numbers[2], sizeof numbers[2], "%d", result);
    if (blank < 1 || blank > 3) blank = 3;
    compose_spoken(out, size, tr(equation_questions[operation_index(operation)][blank - 1]), numbers[0],
                   numbers[1], numbers[2]);
}

void say_spoken(const char* pattern, const char* a1, const char* a2, const char* a3) {
    if (!pc::speech_on()) return;
    char sentence[SPOKEN_SIZE];
    compose_spoken(sentence, sizeof sentence, pattern, a1, a2, a3);
    pc::say(sentence);
}

void ask_spoken(const char* pattern, const char* a1, const char* a2, const char* a3) {
    if (!pc::speech_on()) return;
    char sentence[SPOKEN_SIZE];
    compose_spoken(sentence, sizeof sentence, pattern, a1, a2, a3);
    pc::say_question(sentence);
}
