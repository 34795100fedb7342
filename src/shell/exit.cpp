// SPDX-License-Identifier: GPL-3.0-or-later
// The exit question. 'n' saves the records and lets the next child sign in
// and use the main menu, after which the question comes again; any other key
// leaves: text mode, the records saved, the program ended.
#include "shell/exit.h"

#include <cstdio>

#include "kit/screen.h"
#include "kit/sound.h"
#include "kit/spoken.h"
#include "language/language.h"
#include "platform/backend.h"
#include "platform/console.h"
#include "platform/graphics.h"
#include "records/records_file.h"
#include "records/sign_in.h"
#include "shell/main_menu.h"
#include "shell/session_state.h"

namespace {

// What the exit question says aloud.
enum ExitSpoken { SAY_EXIT_QUESTION, SAY_GOODBYE };
const char* const exit_spoken[] = {
    N_("Exit Tallybrook 1 plus 2? Press y for yes, or n for no."),
    N_("Goodbye"),
};

// Leaving: graphics closed, text mode back, the records written. A normal end
// is status 0; a records file that cannot be written is reported on the text
// screen (and standard output) and on standard error, and stays on the screen
// long enough to be read before the program ends with status 1 (the old file
// is left as it was).
[[noreturn]] void leave_program() {
    say_spoken(tr(exit_spoken[SAY_GOODBYE]));
    gfx::closegraph();
    gfx::restorecrtmode();
    if (!save_records()) end_after_failed_save();
    pc::end_program(0);
}

// After 'n' the records could not be written: the message stays on the
// screen long enough to be read, then the program ends with status 1.
[[noreturn]] void stop_after_failed_save() {
    gfx::cleardevice();
    set_text_scale(3);
    gfx::outtextxy(session.unit_x, session.unit_y * 3, tr("Error updating the records file."));
    std::fputs("tallybrook: Error updating the records file.\n", stderr);
    beep(330, 40);
    wait_ms(session.speed_factor * 50);
    pc::end_program(1);
}

} // namespace

void end_after_failed_save() {
    gfx::closegraph();
    gfx::restorecrtmode();
    pc::report("Cannot update the records file.\n");
    std::fputs("tallybrook: Cannot update the records file.\n", stderr);
    wait_ms(session.speed_factor * 50);
    pc::end_program(1);
}

void leave_on_window_close() { leave_program(); }

void run_exit() {
    for (;;) {
        session.unit_x = static_cast<int16_t>(session.max_x / 2);
        session.unit_y = static_cast<int16_t>(session.max_y / 10);
        const int ux = session.unit_x;
        const int uy = session.unit_y;
        draw_framed_panel(ux / 8, uy * 7, ux / 8 * 7 + ux, uy * 10, 2, 4);
        gfx::setcolor(session.fg_color);
        gfx::settextjustify(gfx::CENTER_TEXT, gfx::BOTTOM_TEXT);
        set_text_scale(4);
        draw_bold_text(ux, uy * 8 + uy / 4, 0, tr("Exit Tallybrook 1+2 ?"));
        gfx::outtextxy(ux, uy * 9 + uy / 3, tr("'y' = yes     'n'= no"));
        ask_spoken(tr(exit_spoken[SAY_EXIT_QUESTION]));

        pc::expect_keys(pc::WANT_YES_NO);
        const int key = pc::getch();
        if (key != 'n' && key != 'N') leave_program();

        if (!save_records()) stop_after_failed_save();
        session.current_student = 0;
        find_next_student();
        run_main_menu();
    }
}
