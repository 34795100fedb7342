// SPDX-License-Identifier: GPL-3.0-or-later
// The level tables of every menu entry and the dispatch that reads them.
#include "shell/dispatch.h"

#include <cstring>

#include "activities/arithmetic/arithmetic.h"
#include "activities/counting/counting.h"
#include "activities/time_fractions/time_fractions.h"
#include "activities/word_problems/word_problems.h"
#include "platform/graphics.h"
#include "platform/speaker_clock.h"
#include "records/set_scoring.h"
#include "records/student_table.h"
#include "shell/session_state.h"

namespace {

// Wraps gfx::clearviewport as a function of this file for program_activities.
void clear_viewport() { gfx::clearviewport(); }

constexpr Problem BLOCK = Problem::block_sum;
constexpr Problem COLUMN = Problem::column_sum;
constexpr Problem FILL = Problem::fill_in_box;
// Fills a row's unused second call; only the first call_count calls of a row ever run.
constexpr ProblemCall NO_CALL = {BLOCK, 0, 0, 0, 0};

// Addition, slot 1.
const ArithRow addition_rows[] = {
    {1, 1, false, 1, {{BLOCK, 0, 2, 1, 1}, NO_CALL}, true, false},
    {2, 2, true, 2, {{BLOCK, 2, 0, 1, 1}, {COLUMN, 0, 2, 1, 1}}, true, false},
    {3, 3, true, 2, {{COLUMN, 2, 0, 1, 2}, {BLOCK, 2, 0, 1, 2}}, true, false},
    {4, 4, true, 2, {{BLOCK, 3, 0, 1, 3}, {COLUMN, 3, 0, 1, 2}}, true, false},
    {5, 5, true, 2, {{COLUMN, 3, 0, 1, 3}, {BLOCK, 3, 0, 1, 3}}, true, false},
    {6, 7, false, 1, {{COLUMN, 3, 0, 1, 4}, NO_CALL}, true, false},
    {8, 9, false, 1, {{FILL, 0, 3, 0, 0}, NO_CALL}, true, false},
};

// Subtraction, slot 2. Level 7 runs two problems, scored as a set of four.
const ArithRow subtraction_rows[] = {
    {1, 1, false, 1, {{BLOCK, 0, 2, 2, 1}, NO_CALL}, true, false},
    {2, 2, true, 2, {{BLOCK, 2, 0, 2, 1}, {COLUMN, 0, 2, 2, 1}}, true, false},
    {3, 3, true, 2, {{COLUMN, 3, 0, 2, 2}, {BLOCK, 3, 0, 2, 2}}, true, false},
    {4, 4, true, 2, {{BLOCK, 3, 0, 2, 3}, {COLUMN, 3, 0, 2, 2}}, true, false},
    {5, 5, true, 2, {{COLUMN, 3, 0, 2, 3}, {BLOCK, 3, 0, 2, 4}}, true, false},
    {6, 6, false, 1, {{COLUMN, 3, 0, 2, 4}, NO_CALL}, true, false},
    {7, 7, true, 1, {{COLUMN, 0, 3, 2, 4}, NO_CALL}, true, false},
};

// Multiplication, slot 3, after the tables drill. Level 1 is the drill alone,
// which moves the student on without a recorded set.
const ArithRow multiplication_rows[] = {
    {1, 1, false, 0, {NO_CALL, NO_CALL}, false, true},
    {2, 2, false, 1, {{BLOCK, 0, 2, 3, 1}, NO_CALL}, true, false},
    {3, 3, true, 2, {{BLOCK, 3, 0, 3, 2}, {COLUMN, 0, 2, 3, 1}}, true, false},
    {4, 4, false, 1, {{COLUMN, 3, 0, 3, 2}, NO_CALL}, true, false},
};

template <int N>
constexpr int count_of(const ArithRow (&)[N]) { return N; }

// Cap on the level for the which-is-more choice: level 8 runs as 5.
constexpr int16_t WHICH_IS_MORE_TOP = 5;

// A reference, so assigning through it changes the current record's stored level.
int16_t& level_of(int slot) { return current_record().progress[slot].level; }

int16_t wrap16(int value) { return static_cast<int16_t>(value); }

// 16-bit levels compared as unsigned: a negative level counts as large.
bool above_unsigned(int16_t value, int limit) {
    // -1 becomes 65535, so above_unsigned(-1, 5) is true where -1 > 5 is false.
    return static_cast<uint16_t>(value) > static_cast<uint16_t>(limit);
}

void run_problem(const ProblemCall& call, const ActivityHooks& hooks) {
    // With box_choices above 0 the box is drawn from 1 to box_choices; otherwise the call's fixed
    // box is used.
    const int box = call.box_choices > 0 ? pc::rand() % call.box_choices + 1 : call.box;
    switch (call.problem) {
    case Problem::block_sum: hooks.block_sum(box, call.operation, call.difficulty); break;
    case Problem::column_sum: hooks.column_sum(box, call.operation, call.difficulty); break;
    case Problem::fill_in_box: hooks.fill_in_box(box); break;
    }
}

// Rows are tried in order and the first whose inclusive range holds the level wins; nullptr when
// none does.
const ArithRow* find_row(const ArithEntry& entry, int16_t level) {
    for (int r = 0; r < entry.row_count; ++r) {
        const ArithRow& row = entry.rows[r];
        if (level >= row.low && level <= row.high) return &row;
    }
    return nullptr;
}

void tens_and_ones_for(int16_t n, const ActivityHooks& hooks) {
    // Division comes before multiplication: max_x 639 and max_y 479 give 360 and 224, and n = 2
    // passes 23.
    hooks.tens_and_ones(wrap16(n * 5 + 13), session.max_x / 70 * 40, session.max_y / 34 * 16);
}

// A word-problem name as a text of its own: a name that fills its 12 bytes
// without a NUL still ends inside its entry.
struct NameText {
    char text[WORD_NAME_SIZE + 1];
    explicit NameText(const char* entry) {
        std::memcpy(text, entry, WORD_NAME_SIZE);
        text[WORD_NAME_SIZE] = '\0';
    }
};

} // namespace

// Initialised by position, so its order must follow ActivityHooks' members.
const ActivityHooks program_activities = {
    clear_viewport,
    run_shape_pattern,
    run_number_pattern,
    show_tens_and_ones,
    run_block_sum,
    run_column_sum,
    run_fill_in_box,
    run_times_drill,
    run_which_is_more,
    run_clock_demo,
    offer_clock_demo,
    run_tell_time,
    run_fractions,
    run_word_problem,
    record_set,
};

const ArithEntry arith_entries[3] = {
    {SLOT_ADD, false, addition_rows, count_of(addition_rows)},
    {SLOT_SUBTRACT, false, subtraction_rows, count_of(subtraction_rows)},
    {SLOT_MULTIPLY, true, multiplication_rows, count_of(multiplication_rows)},
};

// Indexed from rand() % 6 plus a row's offset, so every index reached must stay below 13.
const int16_t hour_table[13] = {3, 5, 1, 4, 6, 2, 3, 5, 6, 12, 8, 10, 7};

// Matched by exact level; a level with no row ends the time choice after the demo, recording
// nothing.
const TellTimeRow tell_time_rows[4] = {
    {1, 0, false, 4},
    {2, 7, false, 11},
    {3, 0, true, 5},
    {4, 7, true, 11},
};

const WordProblemEntry word_problem_entries[3] = {
    {0, SLOT_WORD_ADD},
    {1, SLOT_WORD_SUBTRACT},
    {2, SLOT_WORD_TIMES},
};

void run_counting_sequence(const ActivityHooks& hooks) {
    int16_t level = level_of(SLOT_COUNTING);
    // One below the level, kept to 1..5: level 4 gives 3, 7 gives 1, and 0 or a negative level
    // also gives 1.
    int16_t n = above_unsigned(level, 1) ? wrap16(level - 1) : level;
    if (n > 5 || n < 1) n = 1;
    for (int p = 0; p < session.problems_per_set; ++p) hooks.shape_pattern(n);

    hooks.clear_screen();
    session.set_right = 0;
    // Re-read here; a level above 5 or negative is set back to 2 before the number pattern.
    if (above_unsigned(level_of(SLOT_COUNTING), 5)) level_of(SLOT_COUNTING) = 2;
    hooks.number_pattern();

    // Read again after number_pattern and only capped this time: 8 gives 5, 0 stays 0, a negative
    // level gives 5.
    level = level_of(SLOT_COUNTING);
    n = above_unsigned(level, 1) ? wrap16(level - 1) : level;
    if (above_unsigned(n, 5)) n = 5;
    hooks.clear_screen();
    tens_and_ones_for(n, hooks);
}

void run_arith_choice(int key, const ActivityHooks& hooks) {
    // Keys outside '1' to '3' are ignored before the screen is cleared.
    if (key < '1' || key > '3') return;
    const ArithEntry& entry = arith_entries[key - '1'];
    hooks.clear_screen();
    const int16_t level = level_of(entry.slot);
    // Reset before the row lookup, so they are zero even when no row matches.
    session.praise_count = 0;
    session.set_right = 0;
    const ArithRow* row = find_row(entry, level);
    if (row == nullptr) return;

    if (entry.drill_first) {
        hooks.times_drill();
        // A level-raising row ends the choice after the drill: the level goes up by one, no
        // problem runs and no set is recorded.
        if (row->raises_level) {
            level_of(entry.slot) = wrap16(level_of(entry.slot) + 1);
            return;
        }
        session.praise_count = 0;
    }
    // Half sets round down (5 per set gives 2); each repeat runs every call of the row, so two
    // calls and 4 per set make 8 problems.
    const int repeats = row->half_set ? session.problems_per_set / 2 : session.problems_per_set;
    for (int r = 0; r < repeats; ++r) {
        for (int c = 0; c < row->call_count; ++c) run_problem(row->calls[c], hooks);
    }
    if (row->recorded) hooks.record_set(entry.slot * 3);
}

void run_more_choice(int key, const ActivityHooks& hooks) {
    switch (key) {
    case '1': {
        hooks.clear_screen();
        const int16_t level = level_of(SLOT_MORE_OR_LESS);
        // A signed cap, unlike counting's: 0 or a negative level passes unchanged.
        const int16_t n = level > WHICH_IS_MORE_TOP ? WHICH_IS_MORE_TOP : level;
        tens_and_ones_for(n, hooks);
        session.set_right = 0;
        session.praise_count = 0;
        for (int p = 0; p < session.problems_per_set; ++p) hooks.which_is_more(n);
        hooks.record_set(SLOT_MORE_OR_LESS * 3);
        break;
    }
    case '2': {
        hooks.clear_screen();
        const int16_t level = level_of(SLOT_TELL_TIME);
        if (level == 1) {
            hooks.clock_demo();
        } else {
            hooks.offer_clock_demo();
        }
        session.set_right = 0;
        const TellTimeRow* row = nullptr;
        // The loop does not stop at a match, so the last matching row is kept.
        for (const TellTimeRow& r : tell_time_rows) {
            if (r.level == level) row = &r;
        }
        if (row == nullptr) return;
        // The index steps by one and returns to 0 once past wrap_above: offset 7, wrap_above 11
        // and a draw of 3 give 10, 11, 0, 1.
        int i = pc::rand() % 6 + row->start_offset;
        for (int p = 0; p < session.problems_per_set; ++p) {
            // Rows with minute_code draw a kind from 1 to 3 for each problem; others pass 0.
            const int time_kind = row->minute_code ? pc::rand() % 3 + 1 : 0;
            hooks.tell_time(hour_table[i], time_kind);
            i = i + 1;
            if (i > row->wrap_above) i = 0;
        }
        hooks.record_set(SLOT_TELL_TIME * 3);
        break;
    }
    // Fractions get no clearing, counter reset or recorded set here.
    case '3':
        hooks.fractions();
        break;
    default:
        break;
    }
}

void run_word_problem_choice(int key, const ActivityHooks& hooks) {
    if (key < '1' || key > '3') return;
    const WordProblemEntry& entry = word_problem_entries[key - '1'];
    hooks.clear_screen();
    const int16_t level = level_of(entry.slot);
    session.set_right = 0;
    const StudentRecord& record = current_record();
    for (int p = 0; p < session.problems_per_set; ++p) {
        // Draws come as object, second name (entries 6 to 11), then first name (0 to 5);
        // reordering these lines changes what a given random sequence yields.
        const char* object = word_problem_objects[pc::rand() % 10];
        const NameText name_b(record.word_problem_names[6 + pc::rand() % 6]);
        const NameText name_a(record.word_problem_names[pc::rand() % 6]);
        hooks.word_problem(level, entry.kind, name_a.text, name_b.text, object);
    }
    hooks.record_set(entry.slot * 3);
}
