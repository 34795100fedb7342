// SPDX-License-Identifier: GPL-3.0-or-later
// Activity dispatch: which problems a menu choice runs, with which
// arguments, decided from the student's level by the level tables.
//
// The dispatch reaches the activities through an ActivityHooks table, so the
// same code runs the program (program_activities) and can be watched by
// tests that put recording functions in its place.
#pragma once

#include <cstdint>

struct ActivityHooks {
    void (*clear_screen)();
    void (*shape_pattern)(int level);
    void (*number_pattern)();
    void (*tens_and_ones)(int count_limit, int x, int y);
    void (*block_sum)(int box, int operation, int difficulty);
    void (*column_sum)(int box, int operation, int difficulty);
    void (*fill_in_box)(int addends);
    void (*times_drill)();
    void (*which_is_more)(int level);
    void (*clock_demo)();
    void (*offer_clock_demo)();
    void (*tell_time)(int hour, int time_kind);
    void (*fractions)();
    void (*word_problem)(int level, int kind, const char* name_a, const char* name_b, const char* object);
    void (*record_set)(int slot_word);
};

// The real activities, the real clearviewport and the real set scoring.
extern const ActivityHooks program_activities;

// --- The level tables ---------------------------------------------------

enum class Problem : uint8_t { block_sum, column_sum, fill_in_box };

// One problem of a set. The box is rand() % box_choices + 1, drawn when the
// problem is called, or the fixed box when box_choices is 0. fill_in_box
// takes its number of addends in `box`.
struct ProblemCall {
    Problem problem;
    int8_t box_choices;
    int8_t box;
    int8_t operation;   // 1 add, 2 subtract, 3 multiply
    int8_t difficulty;
};

// One row of an arithmetic table: the levels low..high run `calls` in turn,
// the whole list problems_per_set times (half_set false) or
// problems_per_set / 2 times (half_set true).
struct ArithRow {
    int16_t low, high;
    bool half_set;
    int8_t call_count;     // 0, 1 or 2
    ProblemCall calls[2];
    bool recorded;         // record_set(slot * 3) after the set
    bool raises_level;     // the level goes up by one instead
};

struct ArithEntry {
    int16_t slot;
    bool drill_first;      // run_times_drill() before every listed level
    const ArithRow* rows;
    int row_count;
};

extern const ArithEntry arith_entries[3];     // keys '1' add, '2' subtract, '3' multiply

// Telling the time: i = rand() % 6 + start_offset into hour_table; after each
// problem i + 1, back to 0 when above wrap_above.
struct TellTimeRow {
    int16_t level;
    int16_t start_offset;
    bool minute_code;      // time_kind rand() % 3 + 1 per problem, else 0
    int16_t wrap_above;
};

extern const TellTimeRow tell_time_rows[4];
extern const int16_t hour_table[13];

struct WordProblemEntry {
    int16_t kind;          // 0 addition, 1 subtraction, 2 times as many
    int16_t slot;
};

extern const WordProblemEntry word_problem_entries[3];

// --- The choices -----------------------------------------------------------

// Key '1' of the main menu: shape patterns, number patterns, tens and ones,
// with the repair of an out-of-range counting level.
void run_counting_sequence(const ActivityHooks& hooks);

// Key '1' to '3' of the Add/Subtract/Multiply sub-menu.
void run_arith_choice(int key, const ActivityHooks& hooks);

// Key '1' to '3' of the More or Less sub-menu.
void run_more_choice(int key, const ActivityHooks& hooks);

// Key '1' to '3' of the Word Problems sub-menu.
void run_word_problem_choice(int key, const ActivityHooks& hooks);
