// SPDX-License-Identifier: GPL-3.0-or-later
// Teacher options: options menu, activity graph, names editor, instructions.
#pragma once

#include <cstdint>

#include "records/activity_table.h"

// What the names editor lists and changes.
enum NamesEditorMode : int {
    NAMES_WORD_PROBLEMS = 0,   // the signed-in student's twelve word-problem names
    NAMES_DELETE_STUDENTS = 1, // the three students, deleted one or all at once
};

void run_options_menu();
void run_color_switch();
void run_activity_graph();
void run_names_editor(NamesEditorMode mode);
void show_instructions();

// A number typed into an options entry: leading blanks and a sign are
// accepted, reading stops at the first other character, an empty text is 0;
// the value is kept in 16 bits.
int16_t typed_decimal(const char* text);
