// SPDX-License-Identifier: GPL-3.0-or-later
// Student sign-in: the Num Lock notice, "Is this ..." for each stored
// student, the name entry for the first empty record, and the greetings.
// All panels are drawn in the lower part of the screen over what it shows.
#include "records/sign_in.h"

#include <string>

#include "kit/entry.h"
#include "kit/screen.h"
#include "kit/sound.h"
#include "kit/spoken.h"
#include "language/language.h"
#include "platform/console.h"
#include "platform/graphics.h"
#include "records/student_table.h"
#include "shell/session_state.h"

namespace {

using gfx::CENTER_TEXT;

constexpr int NAME_LIMIT = NAME_SIZE - 1;  // 17 characters

// What the sign-in says aloud; {1} and {2} are the first and last name.
enum SignInSpoken {
    SAY_NUM_LOCK, SAY_IS_THIS, SAY_HELLO_AGAIN, SAY_FIRST_NAME, SAY_NEW_FIRST_NAME,
    SAY_LAST_NAME, SAY_NEW_LAST_NAME, SAY_ARE_YOU_SURE, SAY_HELLO, SAY_FILE_FULL, SAY_NEXT_CHILD,
};
const char* const sign_in_spoken[] = {
    // TRANSLATORS: read aloud at the sign-in.
    N_("Please be sure the Num Lock key is on if you use the key pad to enter numbers. Press any key to continue."),
    // TRANSLATORS: read aloud; {1} is a child's first name, {2} the last name.
    N_("Is this {1} {2}? Press y for yes, or n for no."),
    // TRANSLATORS: read aloud; {1} is a child's first name.
    N_("Hello again {1}!"),
    // TRANSLATORS: read aloud at the sign-in.
    N_("Type your first name, and press Enter."),
    // TRANSLATORS: read aloud at the sign-in.
    N_("Type the new first name, and press Enter."),
    // TRANSLATORS: read aloud at the sign-in.
    N_("Type your last name, and press Enter."),
    // TRANSLATORS: read aloud at the sign-in.
    N_("Type the new last name, and press Enter."),
    // TRANSLATORS: read aloud; {1} is the first name just typed, {2} the last name.
    N_("The name {1} {2} will be used in the program. Are you sure? Press y for yes, or n for no."),
    // TRANSLATORS: read aloud; {1} is a child's first name.
    N_("Hello {1}!"),
    // TRANSLATORS: read aloud at the sign-in.
    N_("The students' record file is full. Press the space bar to continue."),
    // TRANSLATORS: read aloud after "no" at the exit question; {1} is the sign-in's question that follows.
    N_("The next child signs in. {1}"),
};

// After "no" at the exit question the sign-in starts again without a word on
// the screen of why: its first question says so first.
bool next_child_pending = false;

void ask_sign_in(SignInSpoken which, const char* a1 = nullptr, const char* a2 = nullptr) {
    if (!next_child_pending) {
        ask_spoken(tr(sign_in_spoken[which]), a1, a2);
        return;
    }
    next_child_pending = false;
    char question[SPOKEN_SIZE];
    compose_spoken(question, sizeof question, tr(sign_in_spoken[which]), a1, a2);
    ask_spoken(tr(sign_in_spoken[SAY_NEXT_CHILD]), question);
}

void set_units() {
    session.unit_x = session.max_x / 2;
    session.unit_y = session.max_y / 10;
}

// Copies a name with its NUL; the bytes behind the NUL stay as they were. A
// name from the file may lack its NUL: it is read only to the end of its
// field and cut to 17 characters.
void copy_name(char (&to)[NAME_SIZE], const char (&from)[NAME_SIZE]) {
    copy_field_text(to, from);
}

// Reads keys until y, Y, n or N; true for yes.
bool read_yes_no() {
    pc::expect_keys(pc::WANT_YES_NO);
    for (;;) {
        const int key = pc::getch();
        if (key == 'y' || key == 'Y') return true;
        if (key == 'n' || key == 'N') return false;
    }
}

// The first empty record, or -1 when all three are in use.
int first_empty_record() {
    for (int k = 0; k < STUDENT_COUNT; ++k) {
        if (record_is_empty(students.records[k])) return k;
    }
    return -1;
}

void file_full_notice() {
    const int ux = session.unit_x;
    const int uy = session.unit_y;
    draw_framed_panel(ux / 4, uy * 3 - uy / 8, ux / 4 * 3 + ux, uy * 9 + uy / 3, 1, 60);
    set_text_scale(3);
    set_color_if_color(62);
    // TRANSLATORS: one line of a notice in a panel of three quarters of the screen's width.
    gfx::outtextxy(ux, uy * 4, tr("The students' record file is full."));
    const char* how_to_delete =
        // TRANSLATORS: three lines of the same notice (keep three, each as long as the line above
        // at most); TLYB.DOC is a file's name.
        tr("To delete a name, press 'y' at any name,\n"
           "press ALT-F9 at the main menu, and\n"
           "then follow directions in TLYB.DOC");
    for (int line = 0; line < 3; ++line)
        gfx::outtextxy(ux, uy * (5 + line), text_line(how_to_delete, line).c_str());
    gfx::setcolor(session.fg_color);
    beep(320, 80);
    wait_ms(session.speed_factor * 20);
    // TRANSLATORS: the last line of the notice about the full records file.
    const char* press_space = tr("(Press space-bar to continue)");
    gfx::outtextxy(ux, uy * 8, press_space);
    ask_sign_in(SAY_FILE_FULL);
    pc::expect_keys(pc::WANT_SPACE | pc::WANT_ANY);
    pc::getch();
    // The questions' panel that follows is shorter and would leave the
    // lower half of this line showing.
    gfx::setcolor(0);
    gfx::outtextxy(ux, uy * 8, press_space);
    gfx::setcolor(session.fg_color);
}

// The question for record current_student. True when the offering must go on
// from current_student (find_student's work); false when the sign-in is
// complete.
bool ask_and_answer() {
    set_units();
    const int ux = session.unit_x;
    const int uy = session.unit_y;
    draw_framed_panel(ux / 4, uy * 3 + uy / 2, session.max_x - ux / 4, uy * 8 + uy / 8, 7, 58);
    for (int f = 340; f < 2400; f += 30) beep(f, 20);

    gfx::settextjustify(CENTER_TEXT, CENTER_TEXT);
    set_text_scale(4);
    // TRANSLATORS: two lines in a panel across the screen; the second, {1} the first name
    // and {2} the last name of a child, is drawn in colour.
    const char* is_this = tr("Is this\n{1} {2} ?");
    const std::string is_this_lines[2] = {
        compose_text(text_line(is_this, 0).c_str(), session.first_name, session.last_name),
        compose_text(text_line(is_this, 1).c_str(), session.first_name, session.last_name),
    };
    gfx::outtextxy(ux, uy * 4 + uy / 2, is_this_lines[0].c_str());
    set_color_if_color(61);
    gfx::outtextxy(ux, uy * 5 + uy / 2, is_this_lines[1].c_str());
    gfx::setcolor(session.fg_color);
    // TRANSLATORS: the keys that answer the sign-in's question: y and n.
    gfx::outtextxy(ux, uy * 7, tr("y = yes   or   n = no"));
    ask_sign_in(SAY_IS_THIS, session.first_name, session.last_name);

    if (read_yes_no()) {
        erase_box(ux / 12 * 4, uy * 4 - uy / 4, ux / 12 * 8 + ux, uy * 8 - uy / 4);
        set_text_scale(5);
        // TRANSLATORS: two lines in large letters; the second, with {1} the child's first name,
        // is drawn in colour.
        const char* hello_again = tr("Hello again\n{1} !");
        const std::string hello_lines[2] = {
            compose_text(text_line(hello_again, 0).c_str(), session.first_name),
            compose_text(text_line(hello_again, 1).c_str(), session.first_name),
        };
        gfx::outtextxy(ux, uy * 4 + uy / 2, hello_lines[0].c_str());
        set_color_if_color(58);
        gfx::outtextxy(ux, uy * 6, hello_lines[1].c_str());
        gfx::setcolor(session.fg_color);
        say_spoken(tr(sign_in_spoken[SAY_HELLO_AGAIN]), session.first_name);
        play_tune(greeting_tune);
        wait_ms(session.speed_factor * 10);
        return false;
    }

    session.current_student = static_cast<int16_t>(session.current_student + 1);
    if (session.current_student < STUDENT_COUNT) {
        draw_panel(ux / 4, uy * 3 + uy / 8, session.max_x - ux / 4, uy * 8 + uy / 2, 7);
        return true;
    }
    const int empty = first_empty_record();
    if (empty >= 0) {
        draw_panel(ux / 4, uy * 3 + uy / 8, session.max_x - ux / 4, uy * 8 + uy / 2, 7);
        session.current_student = static_cast<int16_t>(empty);
        enter_new_name();
        return false;
    }
    session.current_student = 0;
    file_full_notice();
    return true;
}

} // namespace

void sign_in() {
    set_units();
    const int ux = session.unit_x;
    const int uy = session.unit_y;
    gfx::settextjustify(CENTER_TEXT, gfx::BOTTOM_TEXT);
    set_text_scale(3);

    set_color_if_color(62);
    draw_panel(ux / 7, uy * 7 - uy / 8, ux / 7 * 6 + ux, session.max_y, 9);
    // TRANSLATORS: two lines in a panel at the bottom of the screen, nearly as wide as it.
    const char* num_lock = tr("Please be sure the Num Lock key is ON\nif you use the key pad to enter numbers !");
    gfx::outtextxy(ux, uy * 8 - uy / 4, text_line(num_lock, 0).c_str());
    gfx::outtextxy(ux, uy * 9 - uy / 2, text_line(num_lock, 1).c_str());
    gfx::setcolor(session.fg_color);
    // TRANSLATORS: the last line of the Num Lock notice.
    gfx::outtextxy(ux, uy * 9 + uy / 2, tr("(Press any key to continue.)"));
    ask_spoken(tr(sign_in_spoken[SAY_NUM_LOCK]));

    beep(680, 200);
    wait_ms(session.speed_factor * 2);
    beep(680, 200);
    wait_ms(session.speed_factor * 2);
    beep(680, 200);
    pc::expect_keys(pc::WANT_ANY);
    pc::getch();

    gfx::setcolor(session.fg_color);
    draw_panel(ux / 8, uy * 7 - uy / 8, ux / 8 * 7 + ux, session.max_y, 9);

    if (record_is_empty(students.records[0])) {
        session.current_student = 0;
        enter_new_name();
    } else {
        find_student();
    }
}

// The stored students are offered one by one; the offering goes on in this
// loop rather than by calling back and forth, so a child who keeps answering
// 'n' does not deepen the stack.
void find_student() {
    for (;;) {
        set_units();
        while (record_is_empty(students.records[session.current_student])) {
            session.current_student = static_cast<int16_t>(session.current_student + 1);
            if (session.current_student >= STUDENT_COUNT) {
                const int empty = first_empty_record();
                if (empty >= 0) {
                    session.current_student = static_cast<int16_t>(empty);
                    enter_new_name();
                    return;
                }
                session.current_student = 0;
            }
        }
        const StudentRecord& record = students.records[session.current_student];
        copy_name(session.first_name, record.first_name);
        copy_name(session.last_name, record.last_name);
        if (!ask_and_answer()) return;
    }
}

void find_next_student() {
    next_child_pending = true;
    find_student();
}

void ask_is_this() {
    if (ask_and_answer()) find_student();
}

void enter_new_name() {
    for (;;) {
        set_units();
        int ux = session.unit_x;
        const int uy = session.unit_y;
        draw_framed_panel(ux / 8, uy * 7 - uy / 8, ux / 8 * 7 + ux, session.max_y, 9, 58);
        gfx::settextjustify(CENTER_TEXT, CENTER_TEXT);
        set_text_scale(3);
        // TRANSLATORS: one line in a panel at the bottom of the screen, above the name typed,
        // after the teacher deleted a child's name.
        const char* new_first = tr("Type new FIRST name, and press <Enter>:");
        // TRANSLATORS: one line in a panel at the bottom of the screen, above the name typed, when
        // a child signs in for the first time.
        const char* your_first = tr("Type your FIRST name, and press <Enter>:");
        gfx::outtextxy(ux, uy * 8 - uy / 4, session.new_name_prompt == 1 ? new_first : your_first);
        ask_sign_in(session.new_name_prompt == 1 ? SAY_NEW_FIRST_NAME : SAY_FIRST_NAME);
        beep(880, 100);
        set_text_scale(4);
        gfx::outtextxy(ux / 3 + ux / 5, uy * 9 + uy / 4, "? >");

        read_name(session.first_name, true);

        ux = session.unit_x;
        // A long name reaches past the box below: drawn out in black first.
        gfx::settextjustify(gfx::LEFT_TEXT, CENTER_TEXT);
        gfx::setcolor(0);
        gfx::outtextxy(session.max_x / 3, uy * 9 + uy / 4, session.first_name);
        erase_box(ux / 9 * 2, uy * 7 + uy / 4, session.max_x / 24 * 21, uy * 8 + uy / 4);
        erase_box(ux / 2 + ux / 8, uy * 8, ux / 2 + ux, uy * 10 - uy / 8);

        gfx::settextjustify(CENTER_TEXT, CENTER_TEXT);
        set_text_scale(3);
        if (session.new_name_prompt == 1) {
            // TRANSLATORS: one line in a panel at the bottom of the screen, above the name typed.
            gfx::outtextxy(ux, uy * 8 - uy / 4, tr("Type new LAST name, and press <Enter>:"));
            ask_spoken(tr(sign_in_spoken[SAY_NEW_LAST_NAME]));
            session.new_name_prompt = 0;
        } else {
            // TRANSLATORS: one line in a panel at the bottom of the screen, above the name typed.
            gfx::outtextxy(ux, uy * 8 - uy / 4, tr("Type your LAST name, and press <Enter>:"));
            ask_spoken(tr(sign_in_spoken[SAY_LAST_NAME]));
        }
        beep(880, 80);
        set_text_scale(4);

        read_name(session.last_name);

        // The names go into the record once they are confirmed, so that the
        // records saved when the window is closed halfway never hold a name
        // nobody said yes to.
        if (confirm_name()) break;
    }
    StudentRecord& record = students.records[session.current_student];
    copy_name(record.first_name, session.first_name);
    copy_name(record.last_name, session.last_name);

    const int uy = session.unit_y;
    draw_framed_panel(session.max_x / 8, uy * 3 + uy / 8, session.max_x / 8 * 7, uy * 6 + uy / 2, 7, 58);
    for (int f = 440; f < 2000; f += 40) beep(f, 15);

    session.unit_x = session.max_x / 2;
    set_text_scale(7);
    set_color_if_color(58);
    gfx::settextjustify(CENTER_TEXT, CENTER_TEXT);
    // TRANSLATORS: one line in very large letters in a panel three quarters of the screen's
    // width; {1} is the child's first name.
    const std::string greeting = compose_text(tr("Hello {1} !"), session.first_name);
    draw_bold_text(session.unit_x, uy * 4 + uy / 2, 0, greeting.c_str());
    gfx::setcolor(session.fg_color);
    say_spoken(tr(sign_in_spoken[SAY_HELLO]), session.first_name);
    play_tune(greeting_tune);
}

bool confirm_name() {
    const int ux = session.unit_x;
    const int uy = session.unit_y;
    draw_panel(ux / 16, uy * 7 - uy / 8, ux / 8 * 7 + ux, session.max_y, 9);
    set_text_scale(3);
    gfx::settextjustify(CENTER_TEXT, CENTER_TEXT);
    // TRANSLATORS: two lines in a panel at the bottom of the screen; {1} is the first name
    // just typed, {2} the last name; y and n are the keys that answer.
    const char* confirmation = tr("The name {1} {2}\nwill be used in the program. Are you sure? y/n");
    for (int line = 0; line < 2; ++line) {
        const std::string text =
            compose_text(text_line(confirmation, line).c_str(), session.first_name, session.last_name);
        gfx::outtextxy(ux, line == 0 ? uy * 8 - uy / 4 : uy * 9, text.c_str());
    }
    ask_spoken(tr(sign_in_spoken[SAY_ARE_YOU_SURE]), session.first_name, session.last_name);
    if (read_yes_no()) {
        set_text_scale(4);
        draw_panel(ux / 16, uy * 7 - uy / 8, ux / 8 * 7 + ux, session.max_y, 9);
        return true;
    }
    return false;
}

// Up to 17 characters, drawn left-justified at a third of the width while
// they are typed. Every key other than Enter and Backspace is a character;
// a Backspace before any character is ignored. A first name does not end
// before its first character: a record with an empty first name counts as
// empty, so its child would never be offered again and the next new child
// would take over the progress. Enter, or an extended key (its 0 and its
// scan code), as the first key is refused with the double beep.
void read_name(char* buffer, bool first) {
    gfx::settextjustify(gfx::LEFT_TEXT, CENTER_TEXT);
    session.unit_x = session.max_x / 3;
    const int ux = session.unit_x;
    const int uy = session.unit_y;
    int i = 0;
    pc::expect_keys(pc::WANT_TEXT | pc::WANT_ENTER | pc::WANT_BACKSPACE);
    while (i < NAME_LIMIT) {
        const int key = pc::getch();
        if (first && i == 0 && (key == pc::KEY_ENTER || key == 0)) {
            if (key == 0) pc::getch();
            refuse_key_beep();
            continue;
        }
        if (key == pc::KEY_ENTER) {
            buffer[i] = '\0';
            session.unit_x = session.max_x / 2;
            return;
        }
        if (key == pc::KEY_BACKSPACE) {
            if (i == 0) continue;
            // A long name reaches past the box: drawn out in black first.
            gfx::setcolor(0);
            gfx::outtextxy(ux, uy * 9 + uy / 4, buffer);
            erase_box(ux - ux / 9, uy * 9, ux * 2, uy * 10 - uy / 8);
            buffer[i - 1] = ' ';
            i = i - 1;
            gfx::outtextxy(ux, uy * 9 + uy / 4, buffer);
            continue;
        }
        buffer[i] = static_cast<char>(key);
        buffer[i + 1] = '\0';
        i = i + 1;
        gfx::outtextxy(ux, uy * 9 + uy / 4, buffer);
    }
    session.unit_x = session.max_x / 2;
    gfx::settextjustify(CENTER_TEXT, CENTER_TEXT);
}
