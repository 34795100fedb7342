// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures of the teacher options on a colour and on a two-colour adapter,
// written under TALLYBROOK_OUTPUT_DIR/options-screens/ to be looked at and
// compared with the reference pictures: the options menu, the colour switch,
// the activity graph with bars in all three bands, the names editor in both
// modes and the instructions on the text screen. Each picture is the
// program's own screenshot, taken when the key that follows the screen is
// read. One test a screen and adapter, so that one runs alone:
// --gtest_filter='*/OptionsScreens.ActivityGraph/hercules'.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "records/student_table.h"
#include "support/scenario.h"
#include "support/screen_fixture.h"
#include "support/shot_script.h"
#include "support/test_paths.h"

namespace fs = std::filesystem;

namespace {

using Script = scenario::ShotScript;

// The keys through the options' screens; the colour switch only where the
// adapter shows colour.
Script options_script(bool colour) {
    Script s;
    s.key("Space");
    s.key("\"y\"");
    s.key("\"p\"");
    s.key("\"1\"", "options-menu");
    s.extended("Down", "activity-graph");
    s.key("Enter");
    s.key("\"3\"", "level-entry");
    s.key("Enter");
    s.key("Esc", "level-changed");
    s.key("\"p\"");
    s.key("\"2\"");
    s.key("\"3\"", "word-problem-names");
    s.key("Enter");
    s.type("Zachar");
    s.key("\"y\"", "new-name-typed");
    s.key("Enter");
    s.key("Enter", "word-problem-name-changed");
    s.key("\"p\"");
    s.key("\"3\"");
    s.key("Esc", "delete-students");
    s.key("\"p\"");
    s.key(colour ? "\"5\"" : "\"4\"");
    s.key("\"4\"", "instructions-index");
    s.key("Space", "instructions-deleting-names");
    s.key("Esc");
    if (colour) {
        s.key("\"p\"");
        s.key("\"4\"");
        s.key("Space", "color-switch-color");
        s.key("Esc", "color-switch-mono");
    }
    s.key("Esc");
    s.key("\"y\"");
    return s;
}

// Three students, the first with bars in all three bands of the graph.
StudentTable graph_table() {
    StudentTable table = scenario::students({{"Ann", "Lee"}, {"Bo", "Ma"}, {"Cy", "Ng"}});
    const int tried[] = {80, 81, 150, 151, 0, 12, 40, 200, 400};
    const int levels[] = {3, 12, 2, 4, 1, 2, 4, 3, 9};
    for (int i = 0; i < 9; ++i) {
        table.records[0].progress[i].tried = static_cast<int16_t>(tried[i]);
        table.records[0].progress[i].right = static_cast<int16_t>(tried[i] / 2);
        table.records[0].progress[i].level = static_cast<int16_t>(levels[i]);
    }
    return table;
}

// The options on VGA and on Hercules, both compared with their reference
// pictures; one test a screen and adapter.
constexpr screen::Adapter vga = screen::vga;
constexpr screen::Adapter hercules_in_colour_order{"hercules", gfx::HERCMONO, true};

class OptionsScreens : public screen::HeadlessTestWithParam<screen::Adapter> {
protected:
    // Runs the whole script on the adapter and keeps the screenshot of the
    // screen `name` as options-screens/ADAPTER-NAME.png.
    static void picture(const std::string& name) {
        const screen::Adapter& a = GetParam();
        const std::string adapter = a.name;
        const Script s = options_script(adapter == "vga");
        scenario::Setup setup;
        setup.records = scenario::records_file(graph_table());
        setup.keys = s.text();
        setup.adapter = adapter;
        setup.screenshots = true;
        const scenario::Result r = scenario::run(setup);
        ASSERT_NE(r.status, 3) << "the script ran out of keys";

        const fs::path kept = screen::output_file("options-screens", adapter + "-" + name + ".png");
        ASSERT_TRUE(screen::keep_screenshot(s, name, r.screenshots_dir, kept));
        EXPECT_TRUE(screen::matches_reference(a, "options", adapter + "-" + name, kept));
    }
};

TEST_P(OptionsScreens, OptionsMenu) { picture("options-menu"); }
TEST_P(OptionsScreens, ActivityGraph) { picture("activity-graph"); }
TEST_P(OptionsScreens, LevelEntry) { picture("level-entry"); }
TEST_P(OptionsScreens, LevelChanged) { picture("level-changed"); }
TEST_P(OptionsScreens, WordProblemNames) { picture("word-problem-names"); }
TEST_P(OptionsScreens, NewNameTyped) { picture("new-name-typed"); }
TEST_P(OptionsScreens, WordProblemNameChanged) { picture("word-problem-name-changed"); }
TEST_P(OptionsScreens, DeleteStudents) { picture("delete-students"); }
TEST_P(OptionsScreens, InstructionsIndex) { picture("instructions-index"); }
TEST_P(OptionsScreens, InstructionsDeletingNames) { picture("instructions-deleting-names"); }

INSTANTIATE_TEST_SUITE_P(Adapters, OptionsScreens, ::testing::Values(vga, hercules_in_colour_order), screen::by_name);

// The colour switch, offered only on colour adapters.
class OptionsColourScreens : public OptionsScreens {};

TEST_P(OptionsColourScreens, ColorSwitchColor) { picture("color-switch-color"); }
TEST_P(OptionsColourScreens, ColorSwitchMono) { picture("color-switch-mono"); }

INSTANTIATE_TEST_SUITE_P(Adapters, OptionsColourScreens, ::testing::Values(vga), screen::by_name);

} // namespace
