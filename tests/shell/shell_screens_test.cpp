// Pictures of the shell's screens on a colour and on the two-colour adapters,
// written under TALLYBROOK_OUTPUT_DIR/shell-screens/ to be looked at and
// compared with the reference pictures (VGA and CGA): the title screen's
// end, the sign-in panels and greetings, the main menu, both sub-menus and
// the exit question.
//
// Screens that wait for a key are taken from the program's own screenshots
// (one per key read); the greetings, which no key read follows, are drawn in
// this process and written directly.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kit/headless_screen.h"
#include "kit/title.h"
#include "platform/backend.h"
#include "platform/device.h"
#include "records/sign_in.h"
#include "records/student_table.h"
#include "shell/session_state.h"
#include "shell/startup.h"
#include "support/reference_picture.h"
#include "support/scenario.h"
#include "support/shot_script.h"

namespace fs = std::filesystem;

namespace {

struct Adapter {
    const char* name;
    int driver;
    bool referenced;   // compared with a reference picture
};
const Adapter adapters[] = {{"vga", 9, true}, {"cga", 1, true}, {"hercules", 7, false}};

// Compares a kept picture with its reference on the adapters that have them.
void compare(const Adapter& a, const std::string& name, const fs::path& file) {
    if (a.referenced) {
        EXPECT_TRUE(reference::matches("shell", std::string(a.name) + "-" + name, file));
    }
}

fs::path screens_dir() {
    const fs::path dir = fs::path(TALLYBROOK_OUTPUT_DIR) / "shell-screens";
    fs::create_directories(dir);
    return dir;
}

using Script = scenario::ShotScript;

void keep_shots(const scenario::Result& r, const Script& script, const Adapter& adapter) {
    const fs::path out = screens_dir();
    for (const Script::Shot& s : script.shots()) {
        char file[16];
        std::snprintf(file, sizeof file, "%04d.png", s.number);
        const fs::path from = fs::path(r.screenshots_dir) / file;
        ASSERT_TRUE(fs::exists(from)) << from;
        const fs::path kept = out / (std::string(adapter.name) + "-" + s.name + ".png");
        fs::copy_file(from, kept, fs::copy_options::overwrite_existing);
        compare(adapter, s.name, kept);
    }
}

TEST(ShellScreens, StoredStudentsMenusAndExit) {
    for (const Adapter& a : adapters) {
        SCOPED_TRACE(a.name);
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

        scenario::Setup setup;
        setup.records = scenario::records_file(
            scenario::students({{"Christopher", "Montgomery"}, {"Bo", "Ma"}, {"Cy", "Ng"}}));
        setup.keys = s.text();
        setup.adapter = a.name;
        setup.screenshots = true;
        const scenario::Result r = scenario::run(setup);
        ASSERT_EQ(r.status, 0) << r.err;
        keep_shots(r, s, a);
    }
}

TEST(ShellScreens, NameEntry) {
    for (const Adapter& a : adapters) {
        SCOPED_TRACE(a.name);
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

        scenario::Setup setup;
        setup.records = scenario::records_file(scenario::students());
        setup.keys = s.text();
        setup.adapter = a.name;
        setup.screenshots = true;
        const scenario::Result r = scenario::run(setup);
        ASSERT_EQ(r.status, 0) << r.err;
        keep_shots(r, s, a);
        EXPECT_EQ(std::string(r.table().records[0].last_name), "Montgomery-Smith");
    }
}

// Starts the program's graphics in this process as the start-up does, with
// the sign-in's layout units.
void start_in_process(int driver, const std::string& keys) {
    kit_test::start_screen(driver, keys);
    session.unit_x = static_cast<int16_t>(session.max_x / 2);
    session.unit_y = static_cast<int16_t>(session.max_y / 10);
}

void picture(const Adapter& adapter, const std::string& name) {
    const fs::path file = screens_dir() / (std::string(adapter.name) + "-" + name + ".png");
    ASSERT_TRUE(pc::detail::write_png(pc::detail::screen(), file.string())) << file;
    compare(adapter, name, file);
}

TEST(ShellScreens, TitleAndGreetings) {
    for (const Adapter& a : adapters) {
        SCOPED_TRACE(a.name);
        start_in_process(a.driver, "Space \"y\"");
        students = scenario::students({{"Christopher", "Montgomery"}});
        show_title_screen();
        picture(a, "title");
        sign_in();
        picture(a, "hello-again");
        pc::stop();

        start_in_process(a.driver, "Space \"Christopher\" Enter \"Lee\" Enter \"y\"");
        students = scenario::students();
        show_title_screen();
        sign_in();
        picture(a, "hello-new");
        pc::stop();
    }
}

} // namespace
