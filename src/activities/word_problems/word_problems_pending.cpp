// Placeholder entry until the word problems land.
#include "activities/word_problems/word_problems.h"

const char* const word_problem_objects[] = {
    "crayons", "candies", "marbles", "pencils", "stickers",
    "puppets", "pens", "books", "pastels", "posters",
};

void run_word_problem(int, int, const char*, const char*, const char*) {}
