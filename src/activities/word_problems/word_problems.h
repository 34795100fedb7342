// SPDX-License-Identifier: GPL-3.0-or-later
// The fourth area: word problems. Three-sentence stories about two children
// and a number of things, built from the student's word-problem names.
#pragma once

#include <cstdint>

// The object words in 10-byte slots; the menu draws one of the ten.
constexpr int WORD_OBJECT_COUNT = 10;
constexpr int WORD_OBJECT_SIZE = 10;
extern const char word_problem_objects[WORD_OBJECT_COUNT][WORD_OBJECT_SIZE];

// Kinds of word problem.
constexpr int WORD_ADD = 0;
constexpr int WORD_SUBTRACT = 1;
constexpr int WORD_TIMES = 2;

// One problem: the story, the answer box, two tries, the praise or the
// worked equation. Adds 1 to set_right when answered right within two tries.
void run_word_problem(int level, int kind, const char* name_a, const char* name_b, const char* object);

// --- The pieces of a problem, also used by the tests -----------------------

// Text sizes: long enough for two 11-character names and a 9-character
// object word in the longest English sentence, with room for a language
// whose sentences are longer.
constexpr int WORD_SENTENCE_SIZE = 96;
constexpr int WORD_EQUATION_SIZE = 24;

struct WordStory {
    int16_t a = 0, b = 0;   // the two numbers, a >= b for subtraction
    int16_t answer = 0;
    char sentence1[WORD_SENTENCE_SIZE] = {};
    char sentence2[WORD_SENTENCE_SIZE] = {};
    char sentence3[WORD_SENTENCE_SIZE] = {};
    char equation[WORD_EQUATION_SIZE] = {};  // "12 - 5 = 7"
};

// Draws a, then b, with pc::rand by kind and level (a level of 0 or below
// leaves both 0); subtraction puts the larger first.
void draw_word_numbers(int level, int kind, int16_t* a, int16_t* b);

// The answer, the three sentences and the worked equation for the numbers.
void build_word_story(int kind, const char* name_a, const char* name_b, const char* object, WordStory* story);
