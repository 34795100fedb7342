// SPDX-License-Identifier: GPL-3.0-or-later
// The help for parents and teachers: an index and seven pages of plain text
// on the 80-column text screen.
#include "options/options.h"

#include "platform/console.h"

namespace {

constexpr int KEY_ESC = 27;

const char* const index_page[] = {
    "             INSTRUCTIONS FOR PARENTS AND TEACHERS",
    "",
    " (NOTE: If your disk already has other students' names and records stored",
    "        on it, select DELETING NAMES below to learn how to delete these",
    "        so that your student(s) will start out with new records.)",
    "",
    "        The Num Lock key must be ON if the number key pad is used!",
    "",
    "    1.)  GETTING STARTED",
    "",
    "    2.)  RECORDS",
    "",
    "    3.)  LEVELS OF DIFFICULTY",
    "",
    "    4.)  DELETING NAMES",
    "",
    "    5.)  CHANGING NAMES IN WORD PROBLEMS",
    "",
    "    6.)  PROGRAM SPEED",
    "",
    "    7.)  IF YOU NEED ADDITIONAL HELP",
    "",
    "                       (Select a number or press Esc)",
};

const char* const getting_started_page[] = {
    "",
    "                             GETTING STARTED",
    "",
    "    Tallybrook 1+2 is easy to use, but young children will need some",
    "    guidance the first few times. The program covers four broad areas:",
    "",
    "        1.) Counting and Patterns",
    "        2.) Addition, Subtraction, Multiplication",
    "        3.) Telling Time, Fractions",
    "        4.) Word Problems",
    "",
    "    Each area has sub-sections, and each sub-section has problems at",
    "    several levels. The program moves on from easier to harder problems",
    "    in each sub-section by itself, as the student succeeds.",
    "",
    "    Beginners should start with counting and addition. Advanced students",
    "    can start anywhere, once suitable levels have been set on the",
    "    Student's Activity Graph.",
    "",
    "",
    "                                Press any key",
    "",
};

const char* const records_page[] = {
    "",
    "                                  RECORDS",
    "",
    "    The program keeps track of how each student uses it. When three out",
    "    of four problems of one type are answered right, the student moves on",
    "    to harder problems of that type; otherwise the problems stay at the",
    "    same level until at least 75% of them are right.",
    "",
    "    The Student's Activity Graph, reached with ALT-F9 at the Main Menu,",
    "    gives an overview of the student's work. The records let the levels",
    "    change properly, and at different rates in different areas.",
    "",
    "    Records are stored in the file TLYBRECS.DAT. It must be on the floppy",
    "    disk, or in the directory, from which Tallybrook 1+2 is run, so copy",
    "    all of the program's files to that disk or directory.",
    "",
    "",
    "                                Press any key",
    "",
};

const char* const levels_page[] = {
    "",
    "",
    "",
    "                             LEVELS OF DIFFICULTY",
    "",
    "    Each area is worked at a level of its own. An adult can go down a",
    "    level so that a student repeats easier problems, or up a level for an",
    "    advanced student.",
    "",
    "    The Student's Activity Graph (ALT-F9 at the Main Menu) shows the",
    "    level of each area. Use the up-down arrow keys to highlight the level",
    "    to change, then follow the prompts on the screen.",
    "",
    "    A change can always be undone later in the same way.",
    "",
    "",
    "                                Press any key",
    "",
};

const char* const deleting_names_page[] = {
    "",
    "",
    "",
    "",
    "                                DELETING NAMES",
    "",
    "    The program asks for the names of up to three students and keeps",
    "    records for them. A student can be deleted, and the student's records",
    "    are deleted too, so keep a current backup copy of your disk.",
    "",
    "    To delete a student, press <ALT><F9> at the main menu, choose item",
    "    3) Students & Records (shown as \"3) Delete Student Names\"), and",
    "    follow the prompts. A new student's name is asked for right after.",
    "",
    "",
    "                                Press any key",
    "",
};

const char* const word_problem_names_page[] = {
    "",
    "",
    "",
    "                       CHANGING NAMES IN WORD PROBLEMS",
    "",
    "    Word problems tell short stories about one or more people. Their",
    "    names can be changed: children often like to see their friends'",
    "    names in the stories.",
    "",
    "    Press <ALT><F9> at the main menu and choose item 2, Word Problem",
    "    Names, then follow the prompts. A name can have up to 10 characters.",
    "",
    "",
    "                                Press any key",
    "",
};

const char* const program_speed_page[] = {
    "",
    "",
    "",
    "                                PROGRAM SPEED",
    "",
    "    On the oldest and slowest PCs the program may seem sluggish. On such",
    "    a machine, choose its fastest speed setting (its speed switch)",
    "    before the program is loaded.",
    "",
    "",
    "                                Press any key",
    "",
};

const char* const additional_help_page[] = {
    "",
    "",
    "",
    "                         IF YOU NEED ADDITIONAL HELP",
    "",
    "    If a problem cannot be solved with these instructions and you ask for",
    "    technical help, please describe:",
    "",
    "      - your computer: its processor, disk drives and video adapter;",
    "      - the DOS version and any other system software in use;",
    "      - the problem: the part of the program you were using and the",
    "        keys pressed just before it happened.",
    "",
    "",
    "                                Press any key",
    "",
};

struct Page {
    const char* const* lines;
    int count;
};

template <int N>
constexpr Page page_of(const char* const (&lines)[N]) {
    return {lines, N};
}

const Page instruction_pages[] = {
    page_of(getting_started_page), page_of(records_page),  page_of(levels_page),
    page_of(deleting_names_page),  page_of(word_problem_names_page), page_of(program_speed_page),
    page_of(additional_help_page),
};

void print_page(const Page& page) {
    pc::clrscr();
    for (int i = 0; i < page.count; ++i) {
        pc::print(page.lines[i]);
        pc::print("\n");
    }
}

} // namespace

// Keys other than 1 to 7 and Esc are ignored on the index; any key leaves a
// page. An extended key is read as its two bytes, each a key of its own.
void show_instructions() {
    const Page index = page_of(index_page);
    print_page(index);
    for (;;) {
        pc::expect_keys(pc::want_digit(1) | pc::want_digit(2) | pc::want_digit(3) | pc::want_digit(4) | pc::want_digit(5) | pc::want_digit(6) | pc::want_digit(7) | pc::WANT_ESC);
        const int key = pc::getch();
        if (key == KEY_ESC) return;
        if (key < '1' || key > '7') continue;
        print_page(instruction_pages[key - '1']);
        pc::expect_keys(pc::WANT_ANY);
        pc::getch();
        print_page(index);
    }
}
