// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/startup.h"

#include <string>

#include "kit/spoken.h"
#include "kit/title.h"
#include "language/language.h"
#include "platform/backend.h"
#include "platform/console.h"
#include "platform/graphics.h"
#include "platform/speaker_clock.h"
#include "records/records_file.h"
#include "records/sign_in.h"
#include "shell/exit.h"
#include "shell/main_menu.h"
#include "shell/session_state.h"

namespace {

// Drawing settings of each adapter the program supports. A layout_max_x of 0
// keeps the library's getmaxx().
struct AdapterSettings {
    int driver;
    int16_t fg_color;
    int16_t color_mode;
    int16_t layout_max_x;
    int16_t char_mul_x;
    int16_t char_mul_y;
};

const AdapterSettings adapter_settings[] = {
    {gfx::CGA, 15, 2, 0, 9, 6},
    {gfx::EGA, 63, 1, 639, 9, 10},
    {gfx::EGAMONO, 63, 0, 639, 9, 10},
    {gfx::IBM8514, 63, 1, 639, 9, 13},
    {gfx::HERCMONO, 1, 0, 0, 10, 10},
    {gfx::VGA, 63, 1, 639, 9, 13},
};

// Drivers built into the program, registered before graphics starts so that
// no driver file is read at run time. The EGA driver serves VGA as well.
const int built_in_drivers[] = {gfx::CGA, gfx::HERCMONO, gfx::EGA, gfx::IBM8514};

const AdapterSettings* settings_for(int driver) {
    for (const AdapterSettings& row : adapter_settings)
        if (row.driver == driver) return &row;
    return nullptr;
}

// A message for the person who started the program, on the text screen and
// standard output: `lead`, then the pattern with {1} replaced by `text`, and
// the end of the line.
void report_line(const char* lead, const char* pattern, const char* text) {
    const std::string line = lead + compose_text(pattern, text) + "\n";
    pc::report(line.c_str());
}

}  // namespace

void init_graphics() {
    for (int driver : built_in_drivers)
        if (gfx::registerdriver(driver) < 0) pc::end_program(1);
    if (gfx::registerfont(gfx::TRIPLEX_FONT) < 0) pc::end_program(1);

    int driver = gfx::DETECT;
    int mode = 0;
    session.graph_driver = static_cast<int16_t>(driver);
    gfx::initgraph(&driver, &mode, "");
    session.graph_driver = static_cast<int16_t>(driver);
    session.graph_mode = static_cast<int16_t>(mode);
    const int result = gfx::graphresult();
    if (result != gfx::grOk) {
        // TRANSLATORS: on the text screen when the pictures cannot be shown; {1} is the graphics
        // system's reason (in English).
        report_line(" ", tr("Graphics adapter error: {1}"), gfx::grapherrormsg(result));
        pc::end_program(1);
    }

    session.max_x = static_cast<int16_t>(gfx::getmaxx());
    session.max_y = static_cast<int16_t>(gfx::getmaxy());

    const AdapterSettings* row = settings_for(session.graph_driver);
    if (row == nullptr) {
        // TRANSLATORS: two lines on the text screen when the pictures cannot be shown; {1} is the
        // graphics system's reason (in English).
        report_line("", tr("Graphics system error: {1}\nor unsupported graphics adapter."), gfx::grapherrormsg(result));
        pc::end_program(1);
    }
    session.fg_color = row->fg_color;
    session.color_mode = row->color_mode;
    if (row->layout_max_x != 0) session.max_x = row->layout_max_x;
    session.char_mul_x = row->char_mul_x;
    session.char_mul_y = row->char_mul_y;
}

int run_program() {
    session = SessionState{};
    session.color_mode = 0;
    session.start_color_mode = 0;
    session.word_problem_menu = 0;
    session.current_shape = 0;
    init_graphics();
    session.start_color_mode = session.color_mode;
    pc::delay(0);  // the first delay settles the platform's timing, before any beep
    session.speed_factor = 100.0;
    session.current_student = 0;
    session.new_name_prompt = 0;
    session.problems_per_set = 4;
    session.unit_x = session.max_x / 2;
    session.unit_y = session.max_y / 10;
    session.praise_count = 0;
    session.set_right = 0;
    load_records();

    show_title_screen();
    sign_in();
    run_main_menu();
    run_exit();
    return 0;
}
