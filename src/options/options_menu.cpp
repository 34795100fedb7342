// SPDX-License-Identifier: GPL-3.0-or-later
// The adults' menu (Alt-F9 at the main menu) and the colour/mono switch.
#include "options/options.h"

#include "kit/screen.h"
#include "kit/sound.h"
#include "language/language.h"
#include "platform/console.h"
#include "platform/graphics.h"
#include "shell/session_state.h"

namespace {

constexpr int KEY_ESC = 27;

// Adapters that show two colours only: no colour switch, and key 4 opens
// the instructions.
bool two_colour_adapter() {
    return session.graph_driver == gfx::CGA || session.graph_driver == gfx::EGAMONO ||
           session.graph_driver == gfx::HERCMONO;
}

// The foreground colour of monochrome drawing on each adapter.
int16_t mono_foreground() {
    switch (session.graph_driver) {
    case gfx::CGA: return 15;
    case gfx::HERCMONO: return 1;
    default: return 63;   // EGA, EGA monochrome, 8514, VGA
    }
}

// The instructions run on the text screen; the graphics mode in force when
// the menu opened comes back afterwards, blank and with the library's
// default settings.
void instructions_in_text_mode(int mode) {
    gfx::restorecrtmode();
    show_instructions();
    gfx::setgraphmode(mode);
}

// The word in the middle of the colour switch, drawn in `colour`.
void draw_video_word(int colour, const char* word) {
    gfx::setcolor(colour);
    draw_bold_text(session.max_x / 2, session.max_y / 2, 0, word);
}

} // namespace

void run_options_menu() {
    const int mode = gfx::getgraphmode();
    gfx::cleardevice();
    const int max_x = session.max_x;
    const int max_y = session.max_y;
    draw_framed_panel(max_x / 10, max_y / 12, max_x / 10 * 9, max_y / 12 * 11, gfx::INTERLEAVE_FILL, 60);

    session.unit_x = static_cast<int16_t>(max_x / 2);
    session.unit_y = static_cast<int16_t>(max_y / 12);
    const int unit_x = session.unit_x;
    const int unit_y = session.unit_y;
    gfx::settextjustify(gfx::LEFT_TEXT, gfx::CENTER_TEXT);
    set_text_scale(4);
    const int left = max_x / 7;
    // TRANSLATORS: a choice of the adults' options menu, in a panel four fifths of the
    // screen's width; the number is the key that chooses it.
    gfx::outtextxy(left, 2 * unit_y, tr("1) Activity Graph"));
    // TRANSLATORS: a choice of the adults' options menu; the number is its key.
    gfx::outtextxy(left, 3 * unit_y + unit_y / 2, tr("2) Change Word Problem Names"));
    // TRANSLATORS: a choice of the adults' options menu; the number is its key.
    gfx::outtextxy(left, 5 * unit_y, tr("3) Delete Student Names"));
    if (session.start_color_mode == 1) {
        // TRANSLATORS: a choice of the adults' options menu (colour or black-and-white
        // pictures); the number is its key.
        gfx::outtextxy(left, 6 * unit_y + unit_y / 2, tr("4) Color/Mono Switch"));
        // TRANSLATORS: a choice of the adults' options menu; the number is its key.
        gfx::outtextxy(left, 8 * unit_y, tr("5) Instructions"));
    } else {
        // TRANSLATORS: a choice of the adults' options menu; the number is its key.
        gfx::outtextxy(left, 6 * unit_y + unit_y / 2, tr("4) Instructions"));
    }
    set_text_scale(3);
    gfx::settextjustify(gfx::CENTER_TEXT, gfx::CENTER_TEXT);
    // TRANSLATORS: the last line of the adults' options menu.
    gfx::outtextxy(unit_x, 9 * unit_y + unit_y / 2, tr("(Choose a number or <Esc>)"));

    pc::expect_keys(pc::want_digit(1) | pc::want_digit(2) | pc::want_digit(3) | pc::want_digit(4) | (two_colour_adapter() ? 0u : pc::want_digit(5)) | pc::WANT_ESC);
    switch (pc::getch()) {
    case KEY_ESC:
        wait_ms(session.speed_factor * 1);
        break;
    case '1':
        run_activity_graph();
        break;
    case '2':
        run_names_editor(NAMES_WORD_PROBLEMS);
        break;
    case '3':
        run_names_editor(NAMES_DELETE_STUDENTS);
        break;
    case '4':
        if (two_colour_adapter())
            instructions_in_text_mode(mode);
        else
            run_color_switch();
        break;
    case '5':
        if (!two_colour_adapter()) instructions_in_text_mode(mode);
        break;
    default:
        break;
    }
}

// Every key but Esc switches, so an extended key (two bytes) switches twice.
void run_color_switch() {
    gfx::clearviewport();
    const int max_x = session.max_x;
    const int max_y = session.max_y;
    draw_framed_panel(max_x / 6, max_y / 5, max_x / 6 * 5, max_y / 5 * 4, gfx::HATCH_FILL, 62);
    gfx::settextjustify(gfx::CENTER_TEXT, gfx::CENTER_TEXT);
    set_text_scale(4);
    // TRANSLATORS: above the word "Color" or "MONO", in a panel two thirds of the screen's width.
    gfx::outtextxy(max_x / 2, max_y / 3, tr("Video is set to:"));
    // TRANSLATORS: the pictures in colour, one word in large letters.
    const char* color = tr("Color");
    // TRANSLATORS: the pictures in one colour on black, one word in large letters.
    const char* mono = tr("MONO");
    set_text_scale(5);
    if (session.color_mode == 1) {
        draw_video_word(59, color);
        gfx::setcolor(session.fg_color);
    } else {
        draw_video_word(session.fg_color, mono);
    }
    set_text_scale(3);
    // TRANSLATORS: the last line of the colour switch, in a panel two thirds of the screen's width.
    gfx::outtextxy(max_x / 2, max_y / 10 * 7, tr("(Space-bar to switch, ESC to exit)"));

    pc::expect_keys(pc::WANT_SPACE | pc::WANT_ESC);
    while (pc::getch() != KEY_ESC) {
        set_text_scale(5);
        if (session.color_mode == 1) {
            session.color_mode = 0;
            session.fg_color = mono_foreground();
            draw_video_word(0, color);
            draw_video_word(session.fg_color, mono);
        } else {
            session.color_mode = 1;
            draw_video_word(0, mono);
            draw_video_word(59, color);
        }
    }
}
