// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures of the shell's screens on a colour and on the two-colour adapters,
// written under TALLYBROOK_OUTPUT_DIR/shell-screens/ to be looked at and
// compared with the reference pictures (VGA and CGA): the title screen's
// end, the sign-in panels and greetings, the main menu, both sub-menus and
// the exit question. One test a screen and adapter, so that one runs alone:
// --gtest_filter='*/ShellScreens.MainMenu/cga'.
//
// Screens that wait for a key are taken from the program's own screenshots
// (one per key read); the greetings, which no key read follows, are drawn in
// this process and written directly.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kit/title.h"
#include "platform/backend.h"
#include "records/sign_in.h"
#include "records/student_table.h"
#include "shell/session_state.h"
#include "support/scenario.h"
#include "support/screen_fixture.h"
#include "support/shot_script.h"
#include "support/test_paths.h"

namespace fs = std::filesystem;

namespace {

using Script = scenario::ShotScript;

class ShellScreens : public screen::HeadlessTestWithParam<screen::Adapter> {};

// A picture of the adapter's screen `name`, kept as shell-screens/ADAPTER-NAME.png.
fs::path kept(const screen::Adapter& a, const std::string& name) {
    return screen::output_file("shell-screens", std::string(a.name) + "-" + name + ".png");
}

void compare(const screen::Adapter& a, const std::string& name) {
    EXPECT_TRUE(screen::matches_reference(a, "shell", std::string(a.name) + "-" + name, kept(a, name)));
}

// Runs the script with the records on the adapter.
void run_script(const screen::Adapter& a, const Script& s, const StudentTable& records, scenario::Result* r) {
    scenario::Setup setup;
    setup.records = scenario::records_file(records);
    setup.keys = s.text();
    setup.adapter = a.name;
    setup.screenshots = true;
    *r = scenario::run(setup);
    ASSERT_EQ(r->status, 0) << r->err;
}

// Keeps the screenshot of the screen `name` and compares it.
void keep_shot(const screen::Adapter& a, const Script& s, const scenario::Result& r, const std::string& name) {
    ASSERT_TRUE(screen::keep_screenshot(s, name, r.screenshots_dir, kept(a, name)));
    compare(a, name);
}

// Three students stored; the menus and the exit question.
Script stored_students_script() {
    Script s;
    s.key("Space", "num-lock-notice");
    s.key("\"n\"", "is-this");
    s.key("\"n\"");
    s.key("\"n\"");
    s.key("Space", "file-full");
    s.key("\"y\"");
    s.key("\"2\"", "main-menu");
    s.key("Esc", "arith-menu");
    s.key("\"3\"");
    s.key("Esc", "more-menu");
    s.key("\"4\"");
    s.key("Esc", "word-problems-menu");
    s.key("Esc");
    s.key("\"y\"", "exit-question");
    return s;
}

void stored_students_screen(const screen::Adapter& a, const std::string& name) {
    const Script s = stored_students_script();
    scenario::Result r;
    ASSERT_NO_FATAL_FAILURE(run_script(
        a, s, scenario::students({{"Christopher", "Montgomery"}, {"Bo", "Ma"}, {"Cy", "Ng"}}), &r));
    keep_shot(a, s, r, name);
}

TEST_P(ShellScreens, NumLockNotice) { stored_students_screen(GetParam(), "num-lock-notice"); }
TEST_P(ShellScreens, IsThis) { stored_students_screen(GetParam(), "is-this"); }
TEST_P(ShellScreens, FileFull) { stored_students_screen(GetParam(), "file-full"); }
TEST_P(ShellScreens, MainMenu) { stored_students_screen(GetParam(), "main-menu"); }
TEST_P(ShellScreens, ArithMenu) { stored_students_screen(GetParam(), "arith-menu"); }
TEST_P(ShellScreens, MoreMenu) { stored_students_screen(GetParam(), "more-menu"); }
TEST_P(ShellScreens, WordProblemsMenu) { stored_students_screen(GetParam(), "word-problems-menu"); }
TEST_P(ShellScreens, ExitQuestion) { stored_students_screen(GetParam(), "exit-question"); }

// No students stored: a new name typed in full.
Script name_entry_script() {
    Script s;
    s.key("Space");
    s.key("byte:67", "first-name-prompt");   // 'C'
    s.type("hristophe");
    s.key("\"r\"");
    s.key("Enter", "first-name-typed");
    s.type("Montgomery-Smit");
    s.key("\"h\"");
    s.key("Enter", "last-name-typed");
    s.key("\"y\"", "confirm-name");
    s.key("Esc");
    s.key("\"y\"");
    return s;
}

void name_entry_screen(const screen::Adapter& a, const std::string& name) {
    const Script s = name_entry_script();
    scenario::Result r;
    ASSERT_NO_FATAL_FAILURE(run_script(a, s, scenario::students(), &r));
    keep_shot(a, s, r, name);
    EXPECT_EQ(std::string(r.table().records[0].last_name), "Montgomery-Smith");
}

TEST_P(ShellScreens, FirstNamePrompt) { name_entry_screen(GetParam(), "first-name-prompt"); }
TEST_P(ShellScreens, FirstNameTyped) { name_entry_screen(GetParam(), "first-name-typed"); }
TEST_P(ShellScreens, LastNameTyped) { name_entry_screen(GetParam(), "last-name-typed"); }
TEST_P(ShellScreens, ConfirmName) { name_entry_screen(GetParam(), "confirm-name"); }

// Starts the program's graphics in this process as the start-up does, with
// the sign-in's layout units.
void start_in_process(const screen::Adapter& a, const std::string& keys) {
    screen::start_screen(a.driver, keys);
    screen::set_units(2, 10);
}

void picture(const screen::Adapter& a, const std::string& name) {
    ASSERT_TRUE(screen::write_screen(kept(a, name)));
    compare(a, name);
}

TEST_P(ShellScreens, Title) {
    start_in_process(GetParam(), "Space \"y\"");
    students = scenario::students({{"Christopher", "Montgomery"}});
    show_title_screen();
    picture(GetParam(), "title");
}

TEST_P(ShellScreens, HelloAgain) {
    start_in_process(GetParam(), "Space \"y\"");
    students = scenario::students({{"Christopher", "Montgomery"}});
    show_title_screen();
    sign_in();
    picture(GetParam(), "hello-again");
}

TEST_P(ShellScreens, HelloNew) {
    start_in_process(GetParam(), "Space \"Christopher\" Enter \"Lee\" Enter \"y\"");
    students = scenario::students();
    show_title_screen();
    sign_in();
    picture(GetParam(), "hello-new");
}

INSTANTIATE_TEST_SUITE_P(Adapters, ShellScreens, ::testing::ValuesIn(screen::usual_adapters), screen::by_name);

} // namespace
