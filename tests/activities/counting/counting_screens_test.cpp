// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures of the counting screens on a colour and on the two-colour
// adapters, written to counting-screens/ in the test output directory for
// people to look at and compared with the reference pictures (VGA and CGA).
// Each screen is drawn by the real operation with keys from a script; the
// picture is the one taken when the screen next waits for a key.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "activities/counting/counting.h"
#include "activities/counting/counting_by.h"
#include "activities/counting/number_patterns.h"
#include "platform/backend.h"
#include "platform/console.h"
#include "platform/graphics.h"
#include "shell/session_state.h"
#include "support/screen_fixture.h"
#include "support/test_paths.h"

namespace fs = std::filesystem;

namespace {

// Starts the program's screen on the adapter with the keys, draws with
// `draw`, then reads one more key so that the screen is photographed, and
// keeps that picture as counting-screens/NAME-ADAPTER.png. With `first`
// the picture of the first key read is kept instead.
void photograph(const screen::Adapter& adapter, const std::string& name, const std::string& keys,
                const std::function<void()>& draw, bool first = false) {
    const fs::path shots = fs::path(TALLYBROOK_OUTPUT_DIR) / "counting-shots" / (name + "-" + adapter.name);
    fs::remove_all(shots);
    fs::create_directories(shots);
    pc::Settings settings = screen::headless_settings(adapter.driver, keys + " Space Space Space Space");
    settings.screenshots_dir = shots.string();
    ASSERT_NO_FATAL_FAILURE(screen::start_headless(settings));

    const SessionState saved = session;
    screen::set_up_session();
    screen::set_units(2, 10);
    gfx::settextjustify(gfx::CENTER_TEXT, gfx::CENTER_TEXT);
    draw();
    pc::getch();
    pc::stop();
    session = saved;

    fs::path last;
    for (const auto& entry : fs::directory_iterator(shots)) {
        const bool better = first ? entry.path().filename() < last.filename()
                                  : entry.path().filename() > last.filename();
        if (last.empty() || better) last = entry.path();
    }
    ASSERT_FALSE(last.empty());
    const fs::path kept = screen::output_file("counting-screens", name + "-" + adapter.name + ".png");
    fs::copy_file(last, kept, fs::copy_options::overwrite_existing);
    fs::remove_all(shots);
    EXPECT_TRUE(screen::matches_reference(adapter, "counting", kept.stem().string(), kept));
}

class CountingScreens : public screen::HeadlessTestWithParam<screen::Adapter> {};

TEST_P(CountingScreens, NumberPatternWithPraiseRays) {
    photograph(GetParam(), "number-pattern-yes", "\"9\" Enter", [] { ask_number_pattern(5, 1, 1); });
}

TEST_P(CountingScreens, StepHintAfterTwoMisses) {
    photograph(GetParam(), "step-hint", "\"4\" Enter Enter", [] { ask_number_pattern(6, 2, 2); });
}

TEST_P(CountingScreens, HundredChartWithMarks) {
    photograph(GetParam(), "hundred-chart", "\"7\" Enter", [] { count_by_chosen_number(); });
}

TEST_P(CountingScreens, CountingLessonRow) {
    photograph(GetParam(), "counting-lesson-row", "", [] { run_counting_lesson(1); });
}

TEST_P(CountingScreens, CountingLessonChart) {
    photograph(GetParam(), "counting-lesson", "Space", [] { run_counting_lesson(5); });
}

TEST_P(CountingScreens, ShapeRowWithDottedSlot) {
    // The picture is taken at the first key of the choice: the row and the
    // dotted slot with its question mark.
    photograph(GetParam(), "shape-row", "Space Space Enter Enter", [] { run_shape_pattern(5); }, true);
}

TEST_P(CountingScreens, TensAndOnesAfterTwoRods) {
    photograph(GetParam(), "tens-and-ones", "", [] {
        show_tens_and_ones(28, session.max_x / 70 * 40, session.max_y / 34 * 16);
    });
}

INSTANTIATE_TEST_SUITE_P(Adapters, CountingScreens, ::testing::ValuesIn(screen::usual_adapters), screen::by_name);

} // namespace
