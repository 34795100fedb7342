// SPDX-License-Identifier: GPL-3.0-or-later
// The main menu, its three sub-menus and their screens. The choices are run
// by the dispatch (shell/dispatch.h) from the level tables.
#include "shell/main_menu.h"

#include "activities/time_fractions/clock.h"
#include "activities/time_fractions/pie.h"
#include "kit/screen.h"
#include "kit/sound.h"
#include "kit/spoken.h"
#include "language/language.h"
#include "options/options.h"
#include "records/records_file.h"
#include "platform/backend.h"
#include "platform/console.h"
#include "platform/graphics.h"
#include "platform/speaker_clock.h"
#include "shell/dispatch.h"
#include "shell/exit.h"
#include "shell/session_state.h"

namespace {

using gfx::CENTER_TEXT;

// Alt-F9 arrives as 0 and then 112; the menu takes the values one at a time,
// so the 112 alone (also the letter p) opens the options.
constexpr int OPTIONS_KEY = pc::SCAN_ALT_F9;

// Used after each beep while a menu is drawn, so the panels appear one by one; the wait grows with
// session.speed_factor.
void pause() { wait_ms(session.speed_factor * 2); }

// What the menus say aloud once their choices are all drawn.
enum MenuSpoken { SAY_MAIN_MENU, SAY_ARITH_MENU, SAY_WORD_PROBLEM_MENU, SAY_MORE_MENU };
// Indexed by MenuSpoken and passed through tr() only when said, so these entries must stay in the
// enum's order.
const char* const menu_spoken[] = {
    N_("Press 1 for Counting. Press 2 to add, subtract or multiply. Press 3 for more or less, telling the time, or fractions. Press 4 for word problems."),
    N_("Press 1 to add. Press 2 to subtract. Press 3 to multiply."),
    N_("Word problems. Press 1 to add. Press 2 to subtract. Press 3 to multiply."),
    N_("Press 1 for more or less. Press 2 to tell the time. Press 3 for fractions."),
};

// A big panel digit in the panel's colour on colour screens.
void big_digit(int x, int y, const char* digit, int colour) {
    // Leaves the text scale at 8 and the panel colour set; a later bold() puts fg_color back but
    // keeps the scale, so text drawn next is at scale 8 unless the caller sets another.
    set_text_scale(8);
    set_color_if_color(colour);
    draw_heavy_text(x, y, 0, digit);
}

// Bold text in fg_color at the scale last set.
void bold(int x, int y, const char* text) {
    // The colour is set on every call because big_digit may just have left a panel colour in
    // place.
    gfx::setcolor(session.fg_color);
    draw_bold_text(x, y, 0, text);
}

void start_menu_screen() {
    gfx::clearviewport();
    // unit_y is the height above the prompt line, which the panels are laid out in; for example,
    // max_y 480 gives 480 - 48 = 432, so the main menu's rows split at uy / 2 = 216.
    session.unit_y = static_cast<int16_t>(session.max_y - session.max_y / 10);
    gfx::settextjustify(CENTER_TEXT, CENTER_TEXT);
    gfx::setcolor(session.fg_color);
}

// The prompt is bottom-justified near the lower edge, then centre justification is restored for
// whatever is drawn next.
void sub_menu_prompt() {
    set_text_scale(3);
    gfx::settextjustify(CENTER_TEXT, gfx::BOTTOM_TEXT);
    gfx::outtextxy(session.max_x / 2, session.max_y - session.max_y / 36, tr("Press 1, 2, or 3    ( Esc = Exit )"));
    gfx::settextjustify(CENTER_TEXT, CENTER_TEXT);
}

// A sub-menu's key loop: Esc goes back to the main menu, '1' to '3' run a
// choice and draw the sub-menu again, other keys are ignored.
void run_sub_menu(void (*draw)(), void (*choose)(int, const ActivityHooks&), bool resets_praise) {
    for (;;) {
        // The wanted keys are declared again before every getch(), since a choice run in between
        // may declare others.
        pc::expect_keys(pc::want_digit(1) | pc::want_digit(2) | pc::want_digit(3) | pc::WANT_ESC);
        const int key = pc::getch();
        // The reset happens on every key, including Esc and ignored keys; praise_count is cleared
        // only for the arithmetic sub-menu, set_right for all three.
        if (resets_praise) session.praise_count = 0;
        session.set_right = 0;
        // The main menu is drawn here, before returning, because the main loop does not redraw
        // after a sub-menu ends.
        if (key == pc::KEY_ESC) {
            draw_main_menu();
            return;
        }
        if (key >= '1' && key <= '3') {
            // choose gets the key as the character '1' to '3' together with the real activities,
            // and the sub-menu is drawn again once the choice ends.
            choose(key, program_activities);
            draw();
        }
    }
}

} // namespace

void run_main_menu() {
    // From here on the records hold a signed-in student's work: closing the
    // window leaves as the exit question's "yes" does.
    pc::on_window_close(leave_on_window_close);
    // A child just signed in (a new name perhaps) is kept at once.
    save_records();
    gfx::clearviewport();
    // The generator is seeded here and again in each draw_main_menu call.
    pc::srand(static_cast<unsigned>(pc::time_of_day()));
    gfx::settextjustify(CENTER_TEXT, CENTER_TEXT);
    draw_main_menu();
    // Set after drawing, since draw_main_menu does not use unit_x; the choices run from this loop
    // start with unit_x at half the width.
    session.unit_x = static_cast<int16_t>(session.max_x / 2);
    for (;;) {
        pc::expect_keys(pc::want_digit(1) | pc::want_digit(2) | pc::want_digit(3) | pc::want_digit(4) | pc::WANT_ESC | pc::WANT_OPTIONS);
        const int key = pc::getch();
        switch (key) {
        case pc::KEY_ESC:
            // Esc returns to the caller without saving here.
            return;
        case '1':
            run_counting_sequence(program_activities);
            draw_main_menu();
            break;
        case '2':
            gfx::clearviewport();
            // draw_arith_menu reads this flag for its colours and spoken words, so it must be set
            // before the first draw and stays set for the redraws in run_sub_menu.
            session.word_problem_menu = 0;
            draw_arith_menu();
            // Only the arithmetic sub-menu clears praise_count on each key.
            run_sub_menu(draw_arith_menu, run_arith_choice, true);
            break;
        case '3':
            gfx::clearviewport();
            draw_more_menu();
            run_sub_menu(draw_more_menu, run_more_choice, false);
            break;
        case '4':
            gfx::clearviewport();
            session.word_problem_menu = 1;
            draw_arith_menu();
            run_sub_menu(draw_arith_menu, run_word_problem_choice, false);
            break;
        // The switch sees one value at a time, so this case also catches the 112 that follows the
        // 0 of Alt-F9, and a plain p.
        case OPTIONS_KEY:
            run_options_menu();
            save_records();   // names, levels or records changed by the teacher
            draw_main_menu();
            break;
        default:
            break;
        }
    }
}

void draw_main_menu() {
    // Seeded again on each draw, so the clock and pie shown in panel 3 come from a fresh seed
    // every time.
    pc::srand(static_cast<unsigned>(pc::time_of_day()));
    start_menu_screen();
    const int max_x = session.max_x;
    const int max_y = session.max_y;
    const int uy = session.unit_y;

    // The two panels of each row overlap by max_x / 100 on each side of the middle; with max_x 640
    // the left one ends at 326 and the right one starts at 314.
    draw_framed_panel(0, 0, max_x / 2 + max_x / 100, uy / 2 - uy / 20, 7, 57);
    big_digit(max_x / 4, max_y / 36 * 10, "1", 57);
    set_text_scale(6);
    bold(max_x / 4, max_y / 9, tr("Counting"));
    // Each panel beeps as many times as its number: one beep here, then two, three and four, each
    // group higher in pitch.
    beep(740, 80);
    pause();

    draw_framed_panel(max_x / 2 - max_x / 100, uy / 20, max_x, uy / 2, 8, 58);
    big_digit(max_x / 4 * 3, max_y / 36 * 12, "2", 58);
    set_text_scale(8);
    bold(max_x / 4 * 3, max_y / 9, "+  =");
    bold(max_x / 4 * 3, max_y / 36 * 10, "-     x");
    for (int i = 0; i < 2; ++i) {
        beep(920, 80);
        pause();
    }

    draw_framed_panel(0, uy / 2, max_x / 2 + max_x / 100, uy - uy / 20, 9, 62);
    big_digit(max_x / 24 * 7, max_y / 10 * 7, "3", 62);
    set_text_scale(6);
    bold(max_x / 4 + max_x / 34, max_y / 40 * 22, "< >");
    draw_clock_face(max_x / 8, max_y / 20 * 13, 60, 2);
    gfx::setcolor(session.fg_color);
    draw_minute_hand(1, max_x / 8, max_y / 20 * 13, 60, 12);
    // One draw r in 0..2 sets both pictures: the hour hand gets (r + 1) * 3 and the pie r + 1 of
    // 4; r = 1 gives 6 and 2 of 4.
    const int r = pc::rand() % 3;
    draw_hour_hand(1, max_x / 8, max_y / 20 * 13, 60, (r + 1) * 3, 0);
    set_color_if_color(60);
    gfx::setlinestyle(gfx::SOLID_LINE, 0, 3);
    draw_pie(max_x / 36 * 15, max_y / 10 * 7, 40, r + 1, 4);
    gfx::setcolor(session.fg_color);
    for (int i = 0; i < 3; ++i) {
        beep(1100, 80);
        pause();
    }

    draw_framed_panel(max_x / 2 - max_x / 100, uy / 2 + uy / 20, max_x, uy, 6, 59);
    big_digit(max_x / 8 * 7, max_y / 24 * 15, "4", 59);
    set_text_scale(6);
    bold(max_x / 4 * 3, max_y / 24 * 15, tr("Word       "));
    bold(max_x / 4 * 3, max_y / 24 * 19, tr("Problems"));
    for (int i = 0; i < 4; ++i) {
        beep(1540, 80);
        pause();
    }

    set_text_scale(3);
    gfx::settextjustify(CENTER_TEXT, gfx::BOTTOM_TEXT);
    gfx::outtextxy(max_x / 2, max_y - max_y / 36,
                   tr("  Press 1, 2, 3, or 4   ( Esc = Exit    ALT-F9 = Options, Help )"));
    ask_spoken(tr(menu_spoken[SAY_MAIN_MENU]));
}

void draw_arith_menu() {
    start_menu_screen();
    const int max_x = session.max_x;
    const int max_y = session.max_y;
    const int uy = session.unit_y;
    const bool words = session.word_problem_menu == 1;
    // Word problems use panel 4's pattern and colour (6, 59) from the main menu, arithmetic uses
    // panel 2's (8, 58), so each sub-menu matches the panel it was chosen from.
    const int pattern = words ? 6 : 8;
    const int colour = words ? 59 : 58;

    draw_framed_panel(0, 0, max_x / 2 - max_x / 100, uy / 2 + uy / 20, pattern, colour);
    big_digit(max_x / 6, max_y / 36 * 8, "1", colour);
    // Drawn at the scale 8 that big_digit left; the text scale drops to 4 only for the word below
    // it.
    bold(max_x / 3, max_y / 36 * 12, "+");
    set_text_scale(4);
    bold(max_x / 3, max_y / 36 * 5, tr("Add"));
    beep(1280, 80);
    pause();

    draw_framed_panel(max_x / 2 + max_x / 100, 0, max_x, uy / 2 + uy / 20, pattern, colour);
    big_digit(max_x / 20 * 13, max_y / 36 * 8, "2", colour);
    gfx::setcolor(session.fg_color);
    draw_heavy_text(max_x / 20 * 17, max_y / 36 * 12, 0, "-");
    set_text_scale(4);
    bold(max_x / 20 * 17, max_y / 36 * 5, tr("Subtract"));
    beep(1100, 80);
    pause();

    draw_framed_panel(max_x / 8, uy / 2 + uy / 10, max_x / 8 * 7, max_y / 12 * 11, pattern, colour);
    big_digit(max_x / 2, max_y / 10 * 7, "3", colour);
    bold(max_x / 36 * 26, max_y / 40 * 29, "x");
    set_text_scale(4);
    bold(max_x / 36 * 11, max_y / 10 * 7, tr("Multiply"));
    // After the last panel there is no pause, so the prompt and the spoken words follow at once.
    beep(920, 80);

    sub_menu_prompt();
    // The spoken words follow the same flag as the colours, so the word-problem sub-menu says
    // which kind of problems it offers.
    ask_spoken(tr(menu_spoken[words ? SAY_WORD_PROBLEM_MENU : SAY_ARITH_MENU]));
}

void draw_more_menu() {
    start_menu_screen();
    const int max_x = session.max_x;
    const int max_y = session.max_y;
    const int uy = session.unit_y;

    // All three panels use pattern 9 and colour 62, the same as panel 3 of the main menu that
    // opens this sub-menu.
    draw_framed_panel(2, 0, max_x / 3, uy / 2 + uy / 20, 9, 62);
    big_digit(max_x / 6, max_y / 36 * 8, "1", 62);
    set_text_scale(4);
    bold(max_x / 6, max_y / 36 * 14, tr("More or Less"));
    // TRANSLATORS: the signs stay; "or" between them, in the third panel.
    bold(max_x / 6, max_y / 36 * 3, tr("< or >"));
    beep(1280, 80);
    pause();

    draw_framed_panel(max_x / 3 + max_x / 50, 0, max_x - 2, uy / 2 + uy / 20, 9, 62);
    big_digit(max_x / 20 * 10, max_y / 36 * 5, "2", 62);
    gfx::setcolor(session.fg_color);
    const int cx = max_x / 20 * 16;
    const int cy = max_y / 36 * 9;
    draw_clock_face(cx, cy, 80, 3);
    draw_minute_hand(1, cx, cy, 80, 12);
    // Unlike the main menu's clock, this one always gets the same hand values, with no random
    // draw.
    draw_hour_hand(1, cx, cy, 80, 3, 0);
    set_text_scale(4);
    bold(max_x / 20 * 10, max_y / 36 * 14, tr("Tell Time"));
    beep(1100, 80);
    pause();

    draw_framed_panel(max_x / 8, uy / 2 + uy / 10, max_x / 8 * 7, max_y / 12 * 11, 9, 62);
    big_digit(max_x / 40 * 19, max_y / 10 * 7, "3", 62);
    set_color_if_color(60);
    gfx::setlinestyle(gfx::SOLID_LINE, 0, 3);
    draw_pie(max_x / 36 * 10, max_y / 40 * 31, 55, 1, 4);
    gfx::setcolor(session.fg_color);
    set_text_scale(5);
    bold(max_x / 36 * 26, max_y / 10 * 7, tr("Fractions"));
    beep(920, 80);

    sub_menu_prompt();
    ask_spoken(tr(menu_spoken[SAY_MORE_MENU]));
}
