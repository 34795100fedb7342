// Pictures of the teacher options on a colour and on a two-colour adapter,
// written under TALLYBROOK_OUTPUT_DIR/options-screens/ to be looked at and
// compared with the reference pictures: the
// options menu, the colour switch, the activity graph with bars in all three
// bands, the names editor in both modes and the instructions on the text
// screen. Each picture is the program's own screenshot, taken when the key
// that follows the screen is read.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "records/student_table.h"
#include "support/reference_picture.h"
#include "support/scenario.h"
#include "support/shot_script.h"

namespace fs = std::filesystem;

namespace {

using Script = scenario::ShotScript;

TEST(OptionsScreens, MenuGraphEditorsAndInstructions) {
    const fs::path out = fs::path(TALLYBROOK_OUTPUT_DIR) / "options-screens";
    fs::create_directories(out);

    for (const std::string adapter : {"vga", "hercules"}) {
        SCOPED_TRACE(adapter);
        const bool colour = adapter == "vga";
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

        StudentTable table = scenario::students({{"Ann", "Lee"}, {"Bo", "Ma"}, {"Cy", "Ng"}});
        const int tried[] = {80, 81, 150, 151, 0, 12, 40, 200, 400};
        const int levels[] = {3, 12, 2, 4, 1, 2, 4, 3, 9};
        for (int i = 0; i < 9; ++i) {
            table.records[0].progress[i].tried = static_cast<int16_t>(tried[i]);
            table.records[0].progress[i].right = static_cast<int16_t>(tried[i] / 2);
            table.records[0].progress[i].level = static_cast<int16_t>(levels[i]);
        }
        scenario::Setup setup;
        setup.records = scenario::records_file(table);
        setup.keys = s.text();
        setup.adapter = adapter;
        setup.screenshots = true;
        const scenario::Result r = scenario::run(setup);
        ASSERT_NE(r.status, 3) << "the script ran out of keys";

        for (const Script::Shot& shot : s.shots()) {
            char file[16];
            std::snprintf(file, sizeof file, "%04d.png", shot.number);
            const fs::path from = fs::path(r.screenshots_dir) / file;
            ASSERT_TRUE(fs::exists(from)) << from;
            const fs::path kept = out / (adapter + "-" + shot.name + ".png");
            fs::copy_file(from, kept, fs::copy_options::overwrite_existing);
            EXPECT_TRUE(reference::matches("options", adapter + "-" + shot.name, kept));
        }
    }
}

} // namespace
