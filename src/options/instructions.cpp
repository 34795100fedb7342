// SPDX-License-Identifier: GPL-3.0-or-later
// The help for parents and teachers: an index and seven pages of plain text
// on the 80-column text screen.
#include "options/options.h"

#include <string>

#include "language/language.h"
#include "platform/console.h"

namespace {

constexpr int KEY_ESC = 27;

// A line of a page, or a paragraph of several lines parted by '\n': the
// text (nullptr: a blank line) stands `indent` columns in, and its further
// lines `hanging` columns (-1: as the first). A paragraph is one text, so
// that a language breaks its lines where its words allow.
struct Line {
    int indent;
    const char* text;
    int hanging = -1;
};

const Line BLANK = {0, nullptr};

// The pages' headings, also the index's entries.
const char* const page_headings[7] = {
    // TRANSLATORS: the heading of a page of the adults' instructions and its entry in their
    // index, on the 80-column text screen: capitals, at most about 45 letters.
    N_("GETTING STARTED"),
    // TRANSLATORS: the heading of a page of the adults' instructions and its entry in their index.
    N_("RECORDS"),
    // TRANSLATORS: the heading of a page of the adults' instructions and its entry in their index.
    N_("LEVELS OF DIFFICULTY"),
    // TRANSLATORS: the heading of a page of the adults' instructions and its entry in their index.
    N_("DELETING NAMES"),
    // TRANSLATORS: the heading of a page of the adults' instructions and its entry in their index.
    N_("CHANGING NAMES IN WORD PROBLEMS"),
    // TRANSLATORS: the heading of a page of the adults' instructions and its entry in their index.
    N_("PROGRAM SPEED"),
    // TRANSLATORS: the heading of a page of the adults' instructions and its entry in their index.
    N_("IF YOU NEED ADDITIONAL HELP"),
};

// TRANSLATORS: the last line of each page of the adults' instructions.
const char* const press_any_key = N_("Press any key");
const Line PRESS_ANY_KEY = {32, press_any_key};

const Line index_head[] = {
    // TRANSLATORS: the title of the adults' instructions' index, on the 80-column text screen.
    {13, N_("INSTRUCTIONS FOR PARENTS AND TEACHERS")},
    BLANK,
    // TRANSLATORS: a paragraph of the adults' instructions on the 80-column text screen: lines
    // of at most 70 letters, parted by line breaks. DELETING NAMES is the heading of that page.
    {1, N_("(NOTE: If your disk already has other students' names and records stored\n"
           "on it, select DELETING NAMES below to learn how to delete these\n"
           "so that your student(s) will start out with new records.)"), 8},
    BLANK,
    // TRANSLATORS: a line of the adults' instructions' index: at most 70 letters.
    {8, N_("The Num Lock key must be ON if the number key pad is used!")},
    BLANK,
};

// TRANSLATORS: the last line of the adults' instructions' index; the numbers are the pages'
// keys.
const Line index_foot = {23, N_("(Select a number or press Esc)")};

const Line getting_started_page[] = {
    BLANK,
    {29, page_headings[0]},
    BLANK,
    // TRANSLATORS: a paragraph of the adults' instructions on the 80-column text screen: lines of
    // at most 75 letters, parted by line breaks (as many as the page has room for: 24 lines).
    {4, N_("Tallybrook 1+2 is easy to use, but young children will need some\n"
           "guidance the first few times. The program covers four broad areas:")},
    BLANK,
    // TRANSLATORS: an item of a list in the adults' instructions: the program's first area.
    {8, N_("1.) Counting and Patterns")},
    // TRANSLATORS: an item of a list in the adults' instructions: the program's second area.
    {8, N_("2.) Addition, Subtraction, Multiplication")},
    // TRANSLATORS: an item of a list in the adults' instructions: the program's third area.
    {8, N_("3.) Telling Time, Fractions")},
    // TRANSLATORS: an item of a list in the adults' instructions: the program's fourth area.
    {8, N_("4.) Word Problems")},
    BLANK,
    // TRANSLATORS: a paragraph of the adults' instructions on the 80-column text screen: lines of
    // at most 75 letters, parted by line breaks (as many as the page has room for: 24 lines).
    {4, N_("Each area has sub-sections, and each sub-section has problems at\n"
           "several levels. The program moves on from easier to harder problems\n"
           "in each sub-section by itself, as the student succeeds.")},
    BLANK,
    // TRANSLATORS: a paragraph of the adults' instructions on the 80-column text screen: lines of
    // at most 75 letters, parted by line breaks (as many as the page has room for: 24 lines).
    {4, N_("Beginners should start with counting and addition. Advanced students\n"
           "can start anywhere, once suitable levels have been set on the\n"
           "Student's Activity Graph.")},
    BLANK,
    BLANK,
    PRESS_ANY_KEY,
    BLANK,
};

const Line records_page[] = {
    BLANK,
    {34, page_headings[1]},
    BLANK,
    // TRANSLATORS: a paragraph of the adults' instructions on the 80-column text screen: lines of
    // at most 75 letters, parted by line breaks (as many as the page has room for: 24 lines).
    /* xgettext:no-c-format */
    {4, N_("The program keeps track of how each student uses it. When three out\n"
           "of four problems of one type are answered right, the student moves on\n"
           "to harder problems of that type; otherwise the problems stay at the\n"
           "same level until at least 75% of them are right.")},
    BLANK,
    // TRANSLATORS: a paragraph of the adults' instructions on the 80-column text screen: lines of
    // at most 75 letters, parted by line breaks (as many as the page has room for: 24 lines).
    {4, N_("The Student's Activity Graph, reached with ALT-F9 at the Main Menu,\n"
           "gives an overview of the student's work. The records let the levels\n"
           "change properly, and at different rates in different areas.")},
    BLANK,
    // TRANSLATORS: a paragraph of the adults' instructions (lines of at most 75 letters, parted
    // by line breaks); TLYBRECS.DAT is a file's name.
    {4, N_("Records are stored in the file TLYBRECS.DAT. It must be on the floppy\n"
           "disk, or in the directory, from which Tallybrook 1+2 is run, so copy\n"
           "all of the program's files to that disk or directory.")},
    BLANK,
    BLANK,
    PRESS_ANY_KEY,
    BLANK,
};

const Line levels_page[] = {
    BLANK,
    BLANK,
    BLANK,
    {29, page_headings[2]},
    BLANK,
    // TRANSLATORS: a paragraph of the adults' instructions on the 80-column text screen: lines of
    // at most 75 letters, parted by line breaks (as many as the page has room for: 24 lines).
    {4, N_("Each area is worked at a level of its own. An adult can go down a\n"
           "level so that a student repeats easier problems, or up a level for an\n"
           "advanced student.")},
    BLANK,
    // TRANSLATORS: a paragraph of the adults' instructions on the 80-column text screen: lines of
    // at most 75 letters, parted by line breaks (as many as the page has room for: 24 lines).
    {4, N_("The Student's Activity Graph (ALT-F9 at the Main Menu) shows the\n"
           "level of each area. Use the up-down arrow keys to highlight the level\n"
           "to change, then follow the prompts on the screen.")},
    BLANK,
    // TRANSLATORS: a paragraph of the adults' instructions on the 80-column text screen: lines of
    // at most 75 letters, parted by line breaks (as many as the page has room for: 24 lines).
    {4, N_("A change can always be undone later in the same way.")},
    BLANK,
    BLANK,
    PRESS_ANY_KEY,
    BLANK,
};

const Line deleting_names_page[] = {
    BLANK,
    BLANK,
    BLANK,
    BLANK,
    {32, page_headings[3]},
    BLANK,
    // TRANSLATORS: a paragraph of the adults' instructions on the 80-column text screen: lines of
    // at most 75 letters, parted by line breaks (as many as the page has room for: 24 lines).
    {4, N_("The program asks for the names of up to three students and keeps\n"
           "records for them. A student can be deleted, and the student's records\n"
           "are deleted too, so keep a current backup copy of your disk.")},
    BLANK,
    // TRANSLATORS: a paragraph of the adults' instructions (lines of at most 75 letters, parted
    // by line breaks); "3) Delete Student Names" is the options menu's choice: the same words.
    {4, N_("To delete a student, press <ALT><F9> at the main menu, choose item\n"
           "3) Students & Records (shown as \"3) Delete Student Names\"), and\n"
           "follow the prompts. A new student's name is asked for right after.")},
    BLANK,
    BLANK,
    PRESS_ANY_KEY,
    BLANK,
};

const Line word_problem_names_page[] = {
    BLANK,
    BLANK,
    BLANK,
    {23, page_headings[4]},
    BLANK,
    // TRANSLATORS: a paragraph of the adults' instructions on the 80-column text screen: lines of
    // at most 75 letters, parted by line breaks (as many as the page has room for: 24 lines).
    {4, N_("Word problems tell short stories about one or more people. Their\n"
           "names can be changed: children often like to see their friends'\n"
           "names in the stories.")},
    BLANK,
    // TRANSLATORS: a paragraph of the adults' instructions (lines of at most 75 letters, parted
    // by line breaks); "Word Problem Names" stands for the options menu's second choice.
    {4, N_("Press <ALT><F9> at the main menu and choose item 2, Word Problem\n"
           "Names, then follow the prompts. A name can have up to 10 characters.")},
    BLANK,
    BLANK,
    PRESS_ANY_KEY,
    BLANK,
};

const Line program_speed_page[] = {
    BLANK,
    BLANK,
    BLANK,
    {32, page_headings[5]},
    BLANK,
    // TRANSLATORS: a paragraph of the adults' instructions on the 80-column text screen: lines of
    // at most 75 letters, parted by line breaks (as many as the page has room for: 24 lines).
    {4, N_("On the oldest and slowest PCs the program may seem sluggish. On such\n"
           "a machine, choose its fastest speed setting (its speed switch)\n"
           "before the program is loaded.")},
    BLANK,
    BLANK,
    PRESS_ANY_KEY,
    BLANK,
};

const Line additional_help_page[] = {
    BLANK,
    BLANK,
    BLANK,
    {25, page_headings[6]},
    BLANK,
    // TRANSLATORS: a paragraph of the adults' instructions on the 80-column text screen: lines of
    // at most 75 letters, parted by line breaks (as many as the page has room for: 24 lines).
    {4, N_("If a problem cannot be solved with these instructions and you ask for\n"
           "technical help, please describe:")},
    BLANK,
    // TRANSLATORS: an item of a list in the adults' instructions: at most 72 letters a line.
    {6, N_("- your computer: its processor, disk drives and video adapter;")},
    // TRANSLATORS: an item of a list in the adults' instructions: at most 72 letters a line.
    {6, N_("- the DOS version and any other system software in use;")},
    // TRANSLATORS: an item of a list in the adults' instructions: at most 72 letters a line,
    // parted by line breaks.
    {6, N_("- the problem: the part of the program you were using and the\n"
           "keys pressed just before it happened."), 8},
    BLANK,
    BLANK,
    PRESS_ANY_KEY,
    BLANK,
};

struct Page {
    const Line* lines;
    int count;
};

template <int N>
constexpr Page page_of(const Line (&lines)[N]) {
    return {lines, N};
}

const Page instruction_pages[] = {
    page_of(getting_started_page), page_of(records_page),  page_of(levels_page),
    page_of(deleting_names_page),  page_of(word_problem_names_page), page_of(program_speed_page),
    page_of(additional_help_page),
};

void print_line(const Line& line) {
    if (line.text == nullptr) {
        pc::print("\n");
        return;
    }
    const char* text = tr(line.text);
    int indent = line.indent;
    for (;;) {
        const char* end = text;
        while (*end != '\0' && *end != '\n') ++end;
        const std::string printed = std::string(static_cast<size_t>(indent), ' ') + std::string(text, end) + "\n";
        pc::print(printed.c_str());
        if (*end == '\0') return;
        text = end + 1;
        indent = line.hanging >= 0 ? line.hanging : line.indent;
    }
}

void print_page(const Page& page) {
    pc::clrscr();
    for (int i = 0; i < page.count; ++i) print_line(page.lines[i]);
}

// The index: its head, an entry for each page (its number and heading) with
// a blank line after it, and its last line.
void print_index() {
    pc::clrscr();
    for (const Line& line : index_head) print_line(line);
    for (int page = 0; page < 7; ++page) {
        const std::string entry = "    " + std::to_string(page + 1) + ".)  " + tr(page_headings[page]) + "\n";
        pc::print(entry.c_str());
        print_line(BLANK);
    }
    print_line(index_foot);
}

} // namespace

// Keys other than 1 to 7 and Esc are ignored on the index; any key leaves a
// page. An extended key is read as its two bytes, each a key of its own.
void show_instructions() {
    print_index();
    for (;;) {
        pc::expect_keys(pc::want_digit(1) | pc::want_digit(2) | pc::want_digit(3) | pc::want_digit(4) | pc::want_digit(5) | pc::want_digit(6) | pc::want_digit(7) | pc::WANT_ESC);
        const int key = pc::getch();
        if (key == KEY_ESC) return;
        if (key < '1' || key > '7') continue;
        print_page(instruction_pages[key - '1']);
        pc::expect_keys(pc::WANT_ANY);
        pc::getch();
        print_index();
    }
}
