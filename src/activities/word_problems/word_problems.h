// The fourth area: word problems.
#pragma once

extern const char* const word_problem_objects[];

void run_word_problem(int level, int kind, const char* name_a, const char* name_b, const char* object);
