// SPDX-License-Identifier: GPL-3.0-or-later
// The program-wide variables. They live for the whole run and every part of
// the program reads and writes them directly. Integers are 16-bit signed.
#pragma once

#include <cstdint>

struct SessionState {
    int16_t max_x = 0;              // right-most x used for layout
    int16_t max_y = 0;              // bottom-most y
    int16_t unit_x = 0;             // scratch horizontal layout unit, set by each screen
    int16_t unit_y = 0;             // scratch vertical layout unit
    int16_t char_mul_x = 0;         // horizontal multiplier of scaled text
    int16_t char_mul_y = 0;         // vertical multiplier of scaled text
    int16_t fg_color = 0;           // colour of ordinary text and lines
    int16_t color_mode = 0;         // 0 monochrome, 1 colour, 2 CGA
    int16_t start_color_mode = 0;   // the adapter's own colour mode
    int16_t graph_driver = 0;       // driver in use
    int16_t graph_mode = 0;         // mode chosen by initgraph
    double speed_factor = 100.0;    // every pause is wait_ms(speed_factor * K)
    int16_t current_student = 0;    // record 0, 1 or 2 of the signed-in student
    char first_name[18] = {};       // signed-in student's first name
    char last_name[18] = {};        // and last name
    int16_t problems_per_set = 4;
    int16_t set_right = 0;          // right answers in the current set
    int16_t praise_count = 0;       // right answers so far, for escalating praise
    int16_t word_problem_menu = 0;  // 1 while the arithmetic sub-menu serves Word Problems
    int16_t new_name_prompt = 0;    // 1 after a deletion: name prompts say "new"
    int16_t current_shape = 0;      // shape code of the shape-pattern activity
};

extern SessionState session;
