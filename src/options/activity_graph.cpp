// SPDX-License-Identifier: GPL-3.0-or-later
// The activity graph: how many problems the signed-in student has tried in
// each activity, with the activity's level beside its name, and the level
// change for the highlighted row.
#include "options/options.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "kit/entry.h"
#include "kit/screen.h"
#include "kit/sound.h"
#include "kit/spoken.h"
#include "language/language.h"
#include "platform/console.h"
#include "platform/graphics.h"
#include "records/student_table.h"
#include "shell/session_state.h"

int16_t typed_decimal(const char* text) {
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    uint16_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) value = static_cast<uint16_t>(value * 10 + (*p - '0'));
    if (negative) value = static_cast<uint16_t>(0u - value);
    return static_cast<int16_t>(value);
}

namespace {

constexpr int KEY_ESC = 27;
constexpr int KEY_ENTER = 13;
constexpr int KEY_DOWN = 80;   // second byte of the Down arrow, also 'P'
constexpr int KEY_UP = 72;     // second byte of the Up arrow, also 'H'
constexpr int LEVEL_LIMIT = 3; // up to four characters

// Problems tried: up to 80 in cross-hatch at the widest scale, up to 150 in
// slashes at half of it, more in back-slashes at a quarter of that.
struct BarBand {
    int pattern;
    int per_problem;   // pixels per problem
};

BarBand bar_band(int tried, int unit_x) {
    if (tried <= 80) return {gfx::XHATCH_FILL, unit_x / 34};
    if (tried <= 150) return {gfx::SLASH_FILL, unit_x / 68};
    return {gfx::BKSLASH_FILL, unit_x / 140};
}

struct GraphScreen {
    int sel = 0;
    int cell_width = 0;   // two spaces of the bitmap font: the highlight's width
    int highlight_x = 0;  // left edge of the highlight, over the level number
    char typed[LEVEL_LIMIT + 2] = {};
};

int row_unit_y() { return session.max_y / 12; }

// Inverts the level number of row r; a second call on the same row removes
// the mark.
void toggle_highlight(const GraphScreen& g, int r) {
    session.unit_x = static_cast<int16_t>(g.cell_width);
    session.unit_y = static_cast<int16_t>(row_unit_y());
    invert_cell(g.highlight_x, r * session.unit_y);
}

void draw_keys_panel() {
    const int unit_y = row_unit_y();
    draw_framed_panel(session.max_x / 12 * 5, 9 * unit_y + unit_y / 4, session.max_x / 12 * 11, 11 * unit_y,
                      gfx::CLOSE_DOT_FILL, 58);
}

void draw_keys_hint() {
    const int unit_y = row_unit_y();
    draw_keys_panel();
    set_text_scale(3);
    gfx::settextjustify(gfx::CENTER_TEXT, gfx::BOTTOM_TEXT);
    // TRANSLATORS: one line in a panel half the screen's width, under the activity graph.
    gfx::outtextxy(session.max_x / 6 * 4, 10 * unit_y + unit_y / 4, tr("Press Enter to change level."));
}

void draw_chart(GraphScreen& g) {
    StudentRecord& record = current_record();
    const int max_x = session.max_x;
    const int max_y = session.max_y;

    gfx::clearviewport();
    set_text_scale(3);
    // TRANSLATORS: the line under the activity graph; {1} is the child's first name.
    const std::string title = compose_text(tr("Activity Graph for :   {1}"), session.first_name);
    session.unit_x = static_cast<int16_t>(max_x / 2);
    session.unit_y = static_cast<int16_t>(max_y / 12);
    gfx::settextjustify(gfx::CENTER_TEXT, gfx::BOTTOM_TEXT);
    gfx::outtextxy(session.unit_x + session.unit_x / 5, max_y / 13 * 13, title.c_str());

    gfx::settextjustify(gfx::RIGHT_TEXT, gfx::BOTTOM_TEXT);
    session.unit_x = static_cast<int16_t>(max_x / 4);
    const int unit_x = session.unit_x;
    const int unit_y = session.unit_y;
    set_color_if_color(62);
    gfx::setlinestyle(gfx::SOLID_LINE, 1, gfx::NORM_WIDTH);
    gfx::line(unit_x, 0, unit_x, 9 * unit_y);
    gfx::setcolor(session.fg_color);

    gfx::settextstyle(gfx::DEFAULT_FONT, gfx::HORIZ_DIR, 1);
    const int a = gfx::textwidth("  ");
    g.cell_width = a;
    g.highlight_x = max_x / 4 - max_x / 80 - a / 2 - a / 3;
    for (int i = 0; i < ACTIVITY_ROWS; ++i) {
        int16_t& level = record.progress[i].level;
        if (static_cast<uint16_t>(level) > static_cast<uint16_t>(activity_top_levels[i]))
            level = activity_top_levels[i];
        char text[64];
        std::snprintf(text, sizeof text, "%s %d", tr(activity_labels[i]), level);
        gfx::outtextxy(unit_x - unit_x / 20, (i + 1) * unit_y - unit_y / 3, text);
    }

    gfx::settextjustify(gfx::CENTER_TEXT, gfx::BOTTOM_TEXT);
    for (int i = 0; i < ACTIVITY_ROWS; ++i) {
        const int n = record.progress[i].tried;
        const BarBand band = bar_band(n, unit_x);
        const int end_x = unit_x + n * band.per_problem;
        const int bottom = (i + 1) * unit_y - unit_y / 3;
        gfx::setfillstyle(band.pattern, session.fg_color);
        set_color_if_color(58);
        gfx::bar(unit_x, i * unit_y + unit_y / 3, end_x, bottom);
        gfx::rectangle(unit_x, i * unit_y + unit_y / 3, end_x, bottom);
        gfx::setcolor(session.fg_color);
        if (n == 0) {
            // TRANSLATORS: in place of an activity's bar when no problem of it has been tried.
            gfx::outtextxy(unit_x + unit_x / 4, bottom, tr("none yet"));
        } else {
            char number[8];
            std::snprintf(number, sizeof number, "%d", n);
            gfx::outtextxy(end_x + a, bottom, number);
        }
    }

    wait_ms(session.speed_factor * 30);
    erase_box(0, 10 * unit_y, max_x * 2 / 3, max_y);
    set_text_scale(3);
    // TRANSLATORS: the line under the activity graph once it is drawn (in place of its title).
    gfx::outtextxy(unit_x + unit_x / 2, max_y / 13 * 13, tr("(Use up-down arrows, or Esc to exit)"));
    beep(880, 40);
}

// Reads a new level for row sel until it lies in 1 to the row's top level,
// stores it and writes the typed text where the old level stood.
void change_level(GraphScreen& g) {
    const int max_x = session.max_x;
    const int unit_y = row_unit_y();
    const int top = activity_top_levels[g.sel];

    gfx::settextjustify(gfx::CENTER_TEXT, gfx::CENTER_TEXT);
    beep(880, 40);
    draw_keys_panel();
    const int y = 10 * unit_y - unit_y / 12;
    // TRANSLATORS: before the level typed, in a panel under the activity graph; short.
    gfx::outtextxy(max_x / 12 * 7 - max_x / 100 * 3, y, tr("New level ="));
    char bound[16];
    std::snprintf(bound, sizeof bound, "( 1 - %d )", top);
    gfx::outtextxy(max_x / 12 * 10 - max_x / 100 - 3, y, bound);

    // Each change starts from an empty entry, so Enter alone never brings
    // back the level typed for an earlier row.
    std::memset(g.typed, 0, sizeof g.typed);
    const int entry_x = max_x / 24 * 17;
    blink_cursor_until_key(entry_x, y, pc::WANT_NUMBER);
    read_number_entry(entry_x, y, 0, LEVEL_LIMIT, g.typed);
    int16_t v = typed_decimal(g.typed);
    while (v > top || v < 1) {
        beep(380, 60);
        blink_cursor_until_key(entry_x, y, pc::WANT_NUMBER);
        read_number_entry(entry_x, y, 0, LEVEL_LIMIT, g.typed);
        v = typed_decimal(g.typed);
    }
    current_record().progress[g.sel].level = v;

    toggle_highlight(g, g.sel);
    erase_box(g.highlight_x, g.sel * unit_y, max_x / 20 * 5, (g.sel + 1) * unit_y);
    gfx::settextstyle(gfx::DEFAULT_FONT, gfx::HORIZ_DIR, 1);
    gfx::settextjustify(gfx::RIGHT_TEXT, gfx::BOTTOM_TEXT);
    session.unit_x = static_cast<int16_t>(max_x / 4);
    const int unit_x = session.unit_x;
    // The level as the number it is: "0002" would run into the label.
    char level_text[8];
    std::snprintf(level_text, sizeof level_text, "%d", v);
    gfx::outtextxy(unit_x - unit_x / 20, (g.sel + 1) * unit_y - unit_y / 3, level_text);
    gfx::settextjustify(gfx::CENTER_TEXT, gfx::BOTTOM_TEXT);
    toggle_highlight(g, g.sel);
    set_text_scale(3);
}

} // namespace

void run_activity_graph() {
    GraphScreen g;
    draw_chart(g);
    toggle_highlight(g, g.sel);

    for (;;) {
        pc::expect_keys(pc::WANT_UP_DOWN | pc::WANT_ENTER | pc::WANT_ESC);
        const int key = pc::getch();
        if (key == KEY_ESC) return;
        if (key == KEY_DOWN && g.sel < ACTIVITY_ROWS - 1) {
            toggle_highlight(g, g.sel);
            ++g.sel;
            toggle_highlight(g, g.sel);
        } else if (key == KEY_UP && g.sel > 0) {
            toggle_highlight(g, g.sel);
            --g.sel;
            toggle_highlight(g, g.sel);
        } else if (key == KEY_ENTER) {
            change_level(g);
        }
        draw_keys_hint();
    }
}
