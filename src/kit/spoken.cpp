// SPDX-License-Identifier: GPL-3.0-or-later
#include "kit/spoken.h"

#include <cstdio>
#include <cstring>

#include "platform/speech.h"

namespace {

const char* const sign_words[3] = {"plus", "minus", "times"};

// The equation questions, by the number to find.
const char* const equation_questions[3] = {
    "What number {2} {3} equals {4}?",
    "{1} {2} what number equals {4}?",
    "{1} {2} {3} equals?",
};

// compose_spoken with up to four places ({1} to {4}), for the equations.
void compose4(char* out, size_t size, const char* pattern, const char* const (&args)[4], int places) {
    if (size == 0) return;
    size_t n = 0;
    auto put = [&](char c) {
        if (n + 1 < size) out[n++] = c;
    };
    for (const char* p = pattern; *p; ++p) {
        if (p[0] == '{' && p[1] >= '1' && p[1] < '1' + places && p[2] == '}') {
            const char* arg = args[p[1] - '1'];
            for (const char* a = arg ? arg : ""; *a; ++a) put(*a);
            p += 2;
            continue;
        }
        put(*p);
    }
    out[n] = '\0';
}

} // namespace

void compose_spoken(char* out, size_t size, const char* pattern, const char* a1, const char* a2,
                    const char* a3) {
    const char* const args[4] = {a1, a2, a3, nullptr};
    compose4(out, size, pattern, args, 3);
}

const char* spoken_sign(int operation) {
    if (operation == 2) return sign_words[1];
    if (operation == 3) return sign_words[2];
    return sign_words[0];
}

void spoken_equation(char* out, size_t size, int operation, int first, int second, int result, int blank) {
    char numbers[3][8];
    std::snprintf(numbers[0], sizeof numbers[0], "%d", first);
    std::snprintf(numbers[1], sizeof numbers[1], "%d", second);
    std::snprintf(numbers[2], sizeof numbers[2], "%d", result);
    const char* const args[4] = {numbers[0], spoken_sign(operation), numbers[1], numbers[2]};
    if (blank < 1 || blank > 3) blank = 3;
    compose4(out, size, equation_questions[blank - 1], args, 4);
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
