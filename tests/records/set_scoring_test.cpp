// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kit/headless_screen.h"
#include "kit/screen.h"
#include "kit/sound.h"
#include "platform/speaker_clock.h"
#include "records/set_scoring.h"
#include "records/student_table.h"

using namespace kit_test;

namespace {

// Each case below opens its own headless screen with start_screen and closes it with pc::stop, so
// no drawing, tone or clock time carries over from one case to the next.
class SetScoring : public HeadlessTest {};

// Lists the frequencies among the first count entries that are above 18, in order; the recorded
// tones are compared with this list, so entries of 18 or less are left out of it.
std::vector<int> sounding_notes(const TuneTable& tune) {
    std::vector<int> out;
    for (int i = 0; i < tune.count; ++i)
        if (static_cast<int>(tune.frequencies[i]) > 18) out.push_back(static_cast<int>(tune.frequencies[i]));
    return out;
}

// The set goes into the slot of the signed-in student: right + set_right,
// tried + 4, and 74 per cent or more raise the level with the praise panel,
// a tune and a pause of four seconds.
TEST_F(SetScoring, RecordSet) {
    struct Case {
        const char* name;
        int adapter;
        int slot;
        int set_right;
        int problems;
        ProgressSlot before;
        bool rises;
        const char* first_name;
    };
    // The percentage cases straddle the 74 per cent line: 20 of 27 is 74.1 and 3 of 4 is 75, so
    // the level rises; 19 of 27 is 70.4 and 11 of 15 is 73.3, so it does not.
    const Case cases[] = {
        {"none right", gfx::VGA, 1, 0, 4, {1, 0, 0}, false, "Sam"},
        {"2 of 4", gfx::VGA, 1, 2, 4, {2, 5, 8}, false, "Sam"},
        {"3 of 4", gfx::VGA, 3, 3, 4, {2, 5, 8}, true, "Sam"},
        {"4 of 4", gfx::VGA, 8, 4, 4, {4, 30, 40}, true, "Sam"},
        {"two-problem set", gfx::VGA, 2, 2, 4, {7, 20, 28}, false, "Sam"},
        {"3 of 4 in monochrome", gfx::HERCMONO, 5, 3, 4, {1, 0, 0}, true, "Sam"},
        {"17-letter name", gfx::VGA, 0, 4, 4, {3, 9, 12}, true, "Bartholomewjordan"},
        {"17-letter name on CGA", gfx::CGA, 0, 3, 4, {3, 9, 12}, true, "Bartholomewjordan"},
        {"74 per cent rises", gfx::VGA, 4, 20, 27, {2, 0, 0}, true, "Sam"},
        {"70 per cent does not", gfx::VGA, 4, 19, 27, {2, 0, 0}, false, "Sam"},
        {"73 per cent does not", gfx::VGA, 4, 11, 15, {2, 0, 0}, false, "Sam"},
        {"75 per cent rises", gfx::VGA, 4, 3, 4, {2, 0, 0}, true, "Sam"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start_screen(c.adapter);
        // Zeroing the whole table lets the checks below prove that only the chosen slot of record
        // 1 changed: every other slot, and record 0, must still show tried 0.
        students = StudentTable{};
        session.current_student = 1;
        students.records[1].progress[c.slot] = c.before;
        std::strcpy(session.first_name, c.first_name);
        session.set_right = static_cast<int16_t>(c.set_right);
        session.problems_per_set = static_cast<int16_t>(c.problems);

        // Repeats the draw that decides the tune: seeded with the time of day, a draw divisible by
        // 4 means the long tune, which the second test checks on its own.
        pc::srand(static_cast<unsigned>(pc::time_of_day()));
        bool long_tune = pc::rand() % 4 == 0;
        unsigned long long t0 = pc::now_ms();
        // The argument is the index of the slot's first progress word, three words per slot, so
        // slot 3 passes 9.
        record_set(c.slot * 3);
        unsigned long long t1 = pc::now_ms();

        const ProgressSlot& after = students.records[1].progress[c.slot];
        EXPECT_EQ(after.level, c.before.level + (c.rises ? 1 : 0));
        EXPECT_EQ(after.right, c.before.right + c.set_right);
        EXPECT_EQ(after.tried, c.before.tried + c.problems);
        for (int other = 0; other < SLOT_COUNT; ++other)
            if (other != c.slot) {
                EXPECT_EQ(students.records[1].progress[other].tried, 0) << other;
            }
        EXPECT_EQ(students.records[0].progress[c.slot].tried, 0);

        std::vector<TextDraw> draws = text_draws();
        std::vector<Tone> notes = tones();
        // Without a rise nothing is drawn, no tone sounds and no time passes, so t1 must equal t0.
        if (!c.rises) {
            EXPECT_TRUE(draws.empty());
            EXPECT_TRUE(notes.empty());
            EXPECT_EQ(t1, t0);
            pc::stop();
            continue;
        }
        std::string text = std::string("Very good, ") + c.first_name;
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_EQ(draws[0].text, text);
        // The text is centred across the screen and in the middle of row 10 of twelve rows; with
        // max_y 480 a row is 40 pixels, giving y = 400 + 20 = 420.
        EXPECT_EQ(draws[0].x, session.max_x / 2);
        EXPECT_EQ(draws[0].y, session.max_y / 12 * 10 + session.max_y / 12 / 2);
        EXPECT_EQ(session.unit_x, session.max_x / 10);
        EXPECT_EQ(session.unit_y, session.max_y / 12);

        std::vector<int> heard;
        for (const Tone& n : notes) heard.push_back(n.frequency);
        EXPECT_EQ(heard, sounding_notes(long_tune ? praise_tune_long : praise_tune_short));
        ASSERT_FALSE(notes.empty());
        // The pause is measured from here, the moment the last tone stops, to the return from
        // record_set.
        unsigned long long tune_end = notes.back().start + notes.back().length;
        // The pause of four seconds (72 ticks) follows the tune, whose long
        // form ends with a rest of 180/700 s (4 ticks).
        EXPECT_TRUE(lasts_ticks(t1 - tune_end, long_tune ? 76 : 72, long_tune ? 4257 : 4000));

        // The panel: 40 pixels wider than the text, centred, on the screen,
        // with the text inside its black inner area.
        set_text_scale(4);
        // Measured at scale 4, the size the panel text is expected to be drawn at.
        int width = gfx::textwidth(text.c_str());
        // The panel is the text width plus 40; a text 200 pixels wide gives half = 120, so the
        // panel spans max_x/2 - 120 to max_x/2 + 120.
        int half = (width + 40) / 2;
        int left = session.max_x / 2 - half, right = session.max_x / 2 + half;
        int mid_y = session.max_y / 12 * 10;
        EXPECT_GE(left, 0);
        EXPECT_LE(right, session.max_x);
        // A lit pixel on each edge and a dark one just outside it pin the panel's edges to exactly
        // left and right.
        EXPECT_NE(gfx::getpixel(left, mid_y), 0u);
        EXPECT_EQ(gfx::getpixel(left - 1, mid_y), 0u);
        EXPECT_NE(gfx::getpixel(right, mid_y), 0u);
        EXPECT_EQ(gfx::getpixel(right + 1, mid_y), 0u);
        // The text must fit between the inner area's bounds, 8 pixels in from the left edge and 10
        // in from the right.
        EXPECT_LE(width, (right - 10) - (left + 8));
        if (session.color_mode == 1) {
            EXPECT_EQ(gfx::getpixel(left + 4, mid_y), shown_colour(58));
        }
        pc::stop();
    }
}

// The praise tune is the long one once in four: it follows the generator
// seeded with the time of day.
TEST_F(SetScoring, PraiseTuneFollowsTheDraw) {
    bool heard_long = false, heard_short = false;
    // Each start time gives a different seed; the loop ends once both tunes have been heard, or
    // after 40 tries.
    for (long start = 36000; start < 36040 && !(heard_long && heard_short); ++start) {
        pc::Settings settings = screen::headless_settings(gfx::VGA);
        settings.start_time_of_day = start;
        ASSERT_NO_FATAL_FAILURE(screen::start_headless(settings));
        screen::set_up_session();
        std::strcpy(session.first_name, "Ann");
        pc::srand(static_cast<unsigned>(pc::time_of_day()));
        bool long_tune = pc::rand() % 4 == 0;
        // Only the tones that show_set_praise plays are counted.
        pc::clear_trace();
        show_set_praise();
        size_t count = tones().size();
        if (long_tune) {
            heard_long = true;
            EXPECT_EQ(count, sounding_notes(praise_tune_long).size());
        } else {
            heard_short = true;
            EXPECT_EQ(count, sounding_notes(praise_tune_short).size());
        }
        pc::stop();
    }
    // Both must have been heard, so both branches above actually ran.
    EXPECT_TRUE(heard_long);
    EXPECT_TRUE(heard_short);
}

} // namespace
