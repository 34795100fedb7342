// SPDX-License-Identifier: GPL-3.0-or-later
// Set scoring: a set's result goes into the activity's ProgressSlot, and a
// set with 74 per cent or more right raises the level with praise and a tune.
#include "records/set_scoring.h"

#include <cstdint>
#include <ctime>
#include <string>

#include "kit/screen.h"
#include "kit/sound.h"
#include "kit/spoken.h"
#include "language/language.h"
#include "platform/graphics.h"
#include "options/options.h"
#include "platform/speaker_clock.h"
#include "records/history.h"
#include "records/records_file.h"
#include "records/student_table.h"
#include "shell/session_state.h"

// slot_word is the index of the slot's level among the record's progress
// words (slot * 3); right and tried follow it.
void record_set(int slot_word) {
    StudentRecord& record = current_record();
    int16_t& level = progress_word(record, slot_word);
    int16_t& right = progress_word(record, slot_word + 1);
    int16_t& tried = progress_word(record, slot_word + 2);
    const uint16_t level_before = static_cast<uint16_t>(level);

    int16_t product = static_cast<int16_t>(session.set_right * 100);
    int16_t percent = session.problems_per_set != 0
                          ? static_cast<int16_t>(product / session.problems_per_set)
                          : int16_t{0};
    right = static_cast<int16_t>(right + session.set_right);
    tried = static_cast<int16_t>(tried + session.problems_per_set);
    if (percent >= 74) level = static_cast<int16_t>(level + 1);
    // The set is kept at once, so that a power cut or a closed browser tab
    // loses no finished set. A failure here shows at the exit's save.
    const bool saved = save_records();
    // And told to the progress history for the adults' report, only once the
    // records hold it: a save that failed (a full disk, records marked
    // read-only) leaves no line for a set the records do not have. The
    // history is never read back here, and nothing that goes wrong with it
    // stops the set.
    const int row = slot_word / 3;
    if (saved && row >= 0 && row < ACTIVITY_ROWS) {
        HistoryLine line;
        line.when = std::time(nullptr);
        line.record = static_cast<int>(&record - students.records) + 1;
        line.name = pc_text_to_utf8(record.first_name, NAME_SIZE);
        const std::string last = pc_text_to_utf8(record.last_name, NAME_SIZE);
        if (!last.empty()) line.name += " " + last;
        line.activity = activity_labels[row];
        line.level_before = level_before;
        line.level_after = static_cast<uint16_t>(level);
        line.right = session.set_right;
        line.problems = session.problems_per_set;
        append_history(records_path, line);
    }
    if (percent >= 74) {
        show_set_praise();
        wait_ms(session.speed_factor * 40);
    }
}

// "Very good, " and the first name in a panel 40 pixels wider than the text
// at the bottom of the screen, then the long praise tune once in four.
void show_set_praise() {
    // At most 17 characters of the name, even if it lacks its terminator.
    char name[NAME_SIZE];
    copy_field_text(name, session.first_name);
    // TRANSLATORS: praise for a set of problems done well, one line in a panel at the bottom
    // of the screen; {1} is the child's first name.
    const std::string praise = compose_text(tr("Very good, {1}"), name);
    const char* text = praise.c_str();

    pc::srand(static_cast<unsigned>(pc::time_of_day()));
    session.unit_x = static_cast<int16_t>(session.max_x / 10);
    session.unit_y = static_cast<int16_t>(session.max_y / 12);
    int r = pc::rand() % 4;

    set_text_scale(4);
    gfx::settextjustify(gfx::CENTER_TEXT, gfx::CENTER_TEXT);
    int half = (gfx::textwidth(text) + 40) / 2;
    int unit_y = session.unit_y;
    draw_framed_panel(session.max_x / 2 - half, unit_y * 9 + unit_y / 2, session.max_x / 2 + half,
                      session.max_y - unit_y / 4, gfx::HATCH_FILL, 58);
    gfx::outtextxy(session.max_x / 2, unit_y * 10 + unit_y / 2, text);
    if (r == 0)
        play_tune(praise_tune_long);
    else
        play_tune(praise_tune_short);
}
