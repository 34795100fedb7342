// SPDX-License-Identifier: GPL-3.0-or-later
// The names editor: the signed-in student's word-problem names, or the
// three students, one or all of whom can be deleted and typed in anew.
#include "options/options.h"

#include <cstdio>
#include <cstring>

#include "kit/entry.h"
#include "kit/screen.h"
#include "kit/sound.h"
#include "language/language.h"
#include "platform/console.h"
#include "platform/graphics.h"
#include "records/records_file.h"
#include "records/sign_in.h"
#include "records/student_table.h"
#include "shell/session_state.h"

namespace {

constexpr int KEY_ESC = 27;
constexpr int ITEM_LIMIT = 3;   // item number: up to four characters
constexpr int NAME_LIMIT = 9;   // new name: up to ten characters

void draw_list(NamesEditorMode mode) {
    const int count = mode == NAMES_WORD_PROBLEMS ? WORD_NAME_COUNT : STUDENT_COUNT;
    for (int i = 1; i <= count; ++i) {
        char line[64];   // room for any number GCC cannot rule out
        if (mode == NAMES_WORD_PROBLEMS) {
            char name[WORD_NAME_SIZE];
            copy_field_text(name, current_record().word_problem_names[i - 1]);
            std::snprintf(line, sizeof line, "%d) %s", i, name);
        } else {
            char first[NAME_SIZE];
            char last[NAME_SIZE];
            copy_field_text(first, students.records[i - 1].first_name);
            copy_field_text(last, students.records[i - 1].last_name);
            std::snprintf(line, sizeof line, "%d) %s %s", i, first, last);
        }
        gfx::outtextxy(session.unit_x, i * session.unit_y, line);
    }
}

void edit_word_problem_names() {
    const int max_x = session.max_x;
    const int unit_y = session.unit_y;
    int unit_x = session.unit_x;
    // TRANSLATORS: four short lines beside the list of names (keep four, each about 16 letters
    // at most); <Enter> is the key.
    const char* enter_number = tr("Enter number of\nitem to change,\nor just press\n<Enter> to quit:");
    for (int line = 0; line < 4; ++line)
        gfx::outtextxy(unit_x, (4 + line) * unit_y, text_line(enter_number, line).c_str());
    gfx::outtextxy(unit_x - unit_x / 8, 9 * unit_y, ">");

    for (int change = 0; change < WORD_NAME_COUNT; ++change) {
        session.unit_x = static_cast<int16_t>(max_x / 7 * 4);
        unit_x = session.unit_x;
        // Both entries start empty each time: Enter alone quits, and an
        // empty name stays empty rather than repeating the last one.
        char item[ITEM_LIMIT + 2] = {};
        char name[NAME_LIMIT + 2] = {};
        blink_cursor_until_key(unit_x + unit_x / 10, 9 * unit_y, pc::WANT_NUMBER);
        read_line_centered(unit_x + unit_x / 10, 9 * unit_y, 3, ITEM_LIMIT, item);
        const int n = typed_decimal(item);
        if (n < 1 || n > WORD_NAME_COUNT) return;

        erase_box(unit_x + unit_x / 20, 8 * unit_y, max_x, 9 * unit_y);
        gfx::settextjustify(gfx::LEFT_TEXT, gfx::BOTTOM_TEXT);
        // TRANSLATORS: one short line under the name being typed, beside the list of names.
        gfx::outtextxy(unit_x, 11 * unit_y, tr("Enter new item."));
        blink_cursor_until_key(unit_x + unit_x / 5, 9 * unit_y, pc::WANT_TEXT | pc::WANT_ENTER | pc::WANT_BACKSPACE);
        read_line_centered(unit_x + unit_x / 5, 9 * unit_y, 3, NAME_LIMIT, name);
        if (std::strlen(name) == NAME_LIMIT + 1) {
            // A name that filled the entry stays drawn, where the next item
            // number's erasing would only take its upper half.
            gfx::setcolor(0);
            gfx::outtextxy(unit_x + unit_x / 5, 9 * unit_y, name);
            gfx::setcolor(session.fg_color);
        }
        erase_box(unit_x - unit_x / 12, 10 * unit_y, max_x, 11 * unit_y);

        session.unit_x = static_cast<int16_t>(max_x / 15);
        unit_x = session.unit_x;
        erase_box(max_x / 28 + unit_x, n * unit_y - unit_y / 2 - unit_y / 8, max_x / 3 + unit_x,
                  n * unit_y + unit_y / 3);
        gfx::settextjustify(gfx::LEFT_TEXT, gfx::BOTTOM_TEXT);
        // The box reaches into the ")" of the two-digit line numbers: the
        // number is drawn again as the list drew it.
        char number[8];
        std::snprintf(number, sizeof number, "%d) ", n);
        set_text_scale(3);
        gfx::outtextxy(max_x / 16, n * unit_y, number);
        set_fixed_text_size(3);
        std::strcpy(current_record().word_problem_names[n - 1], name);
        gfx::outtextxy(max_x / 20 + unit_x, n * unit_y, name);
    }
    gfx::settextjustify(gfx::CENTER_TEXT, gfx::CENTER_TEXT);
}

void delete_students() {
    const int unit_x = session.unit_x;
    const int unit_y = session.unit_y;
    // TRANSLATORS: four short lines beside the list of the students (keep four, each about 20
    // letters at most); the numbers are the keys, <Esc> the key that leaves.
    const char* delete_which = tr("Delete name #:\nPress 1, 2, 3, or\npress 4 to delete all,\n<Esc> to quit:");
    for (int line = 0; line < 4; ++line)
        gfx::outtextxy(unit_x, (4 + line) * unit_y, text_line(delete_which, line).c_str());
    // TRANSLATORS: a warning in three short lines under the lines above (keep three, each about
    // 20 letters at most).
    const char* warning = tr("IF YOU DELETE A NAME,\nSTUDENT RECORDS WILL\n  ALSO BE DELETED !");
    for (int line = 0; line < 3; ++line)
        gfx::outtextxy(unit_x - unit_x / 8, (9 + line) * unit_y, text_line(warning, line).c_str());

    pc::expect_keys(pc::want_digit(1) | pc::want_digit(2) | pc::want_digit(3) | pc::want_digit(4) | pc::WANT_ESC);
    const int key = pc::getch();
    if (key >= '1' && key <= '3') {
        const int k = key - '1';
        make_fresh_record_in_language(students.records[k]);
        session.current_student = static_cast<int16_t>(k);
        session.new_name_prompt = 1;
    } else if (key == '4') {
        for (StudentRecord& record : students.records) make_fresh_record_in_language(record);
        session.current_student = 0;
    }
    // Any key but Esc goes on to the name entry for record current_student,
    // also a key that deleted nothing.
    if (key == KEY_ESC)
        wait_ms(session.speed_factor * 1);
    else
        enter_new_name();
    gfx::settextjustify(gfx::CENTER_TEXT, gfx::CENTER_TEXT);
}

} // namespace

void run_names_editor(NamesEditorMode mode) {
    gfx::cleardevice();
    set_text_scale(3);
    session.unit_x = static_cast<int16_t>(session.max_x / 16);
    session.unit_y = static_cast<int16_t>(session.max_y / 12);
    gfx::settextjustify(gfx::LEFT_TEXT, gfx::BOTTOM_TEXT);
    draw_list(mode);

    session.unit_x = static_cast<int16_t>(session.max_x / 7 * 4);
    const int unit_x = session.unit_x;
    // TRANSLATORS: one line beside the first of the word problems' names listed on its left,
    // pointing at them.
    const char* word_problem_names = tr("<-- Current Word Problem Names");
    // TRANSLATORS: one line beside the first of the students' names listed on its left,
    // pointing at them.
    const char* students_names = tr("<-- Current Students' Names");
    gfx::outtextxy(unit_x / 2 + unit_x / 7, session.unit_y,
                   mode == NAMES_WORD_PROBLEMS ? word_problem_names : students_names);

    if (mode == NAMES_WORD_PROBLEMS)
        edit_word_problem_names();
    else
        delete_students();
}
