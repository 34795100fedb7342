// SPDX-License-Identifier: GPL-3.0-or-later
// Telling the time through the real program: the demonstration and its
// offer, sets at level 1 through every way a problem can end, and the
// levels that only offer the demonstration.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "activities/time_fractions/third_area_play.h"

using namespace third_area;

namespace {

// Indexed by hour − 1.
const char* const hour_names[12] = {"One", "Two", "Three", "Four", "Five", "Six",
                                    "Seven", "Eight", "Nine", "Ten", "Eleven", "Twelve"};

// These are the menu keys that open the telling-the-time activity.
const char tell_time[] = "\"3\" \"2\" ";

// The first 24 notes of the long praise tune, without its rests.
const std::vector<int> praise_tune_start = {349, 349, 349, 392, 440, 440, 440, 466,
                                           523, 523, 523, 587, 698, 587, 698};
// Seven beeps from 880 Hz rising by 80 Hz to 1360 Hz; these sound with the repeated-word cheer.
const std::vector<int> cheer_beeps = {880, 960, 1040, 1120, 1200, 1280, 1360};

// The hour of the problem the keys so far stop in. A second probe answers
// two wrong hours; the program then shows the right hour first.
int hour_of_problem(const scenario::Setup& so_far) {
    // The probe works on a copy, so the keys given to the real run are unchanged.
    scenario::Setup probe = so_far;
    // The space starts the problem, and "99" is typed as the hour twice. After two misses the
    // first text shown is the right hour, which `atoi` reads. If nothing is shown the result is 0,
    // which the range checks in the test then reject.
    probe.keys += ' ';
    probe.keys += typed("99") + typed("99");
    const scenario::Result r = scenario::run(probe);
    EXPECT_EQ(r.status, 3) << r.err;
    const std::vector<scenario::TextEvent> shown = shown_texts(r, last_key_line(r));
    return shown.empty() ? 0 : std::atoi(shown.front().text.c_str());
}

// Gives the next hour, wrapping 12 to 1 (5 gives 6, 12 gives 1), so it never equals `hour`.
std::string wrong_hour(int hour) { return std::to_string(hour % 12 + 1); }

// The lines where each problem starts.
std::vector<std::size_t> problem_lines(const scenario::Result& r) {
    std::vector<std::size_t> out;
    for (const scenario::TextEvent& t : r.texts())
        if (t.text == "Tell the Time") out.push_back(t.line);
    return out;
}

// The answer keys for each of the four problems are built only after the probe has found that
// problem's hour from the keys so far.
TEST(TellTime, LevelOneSetAfterTheDemonstrationWithEveryWayToBeRight) {
    const StudentTable before = ann_at(SLOT_TELL_TIME, 1);
    std::vector<int> hours;
    // Esc ends the demonstration after its first time.
    const scenario::Result r = play(
        setup_for(before, std::string(tell_time) + "Esc"), 4,
        [&](int i, const scenario::Setup& so_far, const scenario::Result&) {
            const int h = hour_of_problem(so_far);
            hours.push_back(h);
            const std::string hour = std::to_string(h);
            switch (i) {
            case 0: return typed(hour) + typed("00");                     // both at once
            case 1: return typed(hour) + typed("0") + typed("00");        // one digit is a miss here
            case 2: return typed(wrong_hour(h)) + typed(hour) + typed("0");  // but right after a wrong hour
            default: return typed("0" + hour) + typed("00");              // a leading zero is still the hour
            }
        },
        leave_and_save);
    // A status of 0 means the set ended through leaving and saving.
    ASSERT_EQ(r.status, 0) << r.err;

    // The demonstration: shown at once, no question first, left as it was by Esc.
    EXPECT_FALSE(r.has_text("See Clock Demo?"));
    scenario::TextEvent one, words;
    ASSERT_TRUE(r.find_text("1:00", &one));
    ASSERT_TRUE(r.find_text("One O'clock", &words));
    EXPECT_FALSE(r.has_text("2:00"));
    for (const scenario::TextEvent& t : r.texts()) EXPECT_FALSE(t.colour == 0 && t.text == "1:00");

    const std::vector<std::size_t> starts = problem_lines(r);
    ASSERT_EQ(starts.size(), 4u);
    ASSERT_EQ(hours.size(), 4u);
    // The problems begin only after the demonstration's spoken words.
    EXPECT_GT(starts[0], words.line);
    scenario::TextEvent set_praise;
    ASSERT_TRUE(r.find_text("Very good, Ann", &set_praise));

    struct Expect {
        std::vector<int> before_words;  // hour right 880, miss 187, right minutes 880
        bool full;                      // cheer and tune, or "Yes!" and one beep
    };
    // Problems 1 and 4 are right at the first try and earn the full praise. Problems 2 and 3
    // contain a miss and earn only "Yes!".
    const Expect expect[4] = {
        {{880, 880}, true}, {{880, 187, 880}, false}, {{187, 880, 880}, false}, {{880, 880}, true}};
    for (std::size_t p = 0; p < 4; ++p) {
        SCOPED_TRACE("problem " + std::to_string(p + 1) + " at " + std::to_string(hours[p]));
        ASSERT_GE(hours[p], 1);
        ASSERT_LE(hours[p], 12);
        // A problem's events run up to the next problem's heading. The last problem's run up to
        // the set's praise.
        const std::size_t end = p + 1 < 4 ? starts[p + 1] : set_praise.line;
        scenario::TextEvent said;
        ASSERT_TRUE(r.find_text(std::string(hour_names[hours[p] - 1]) + " O'clock", &said, starts[p]));
        ASSERT_LT(said.line, end);
        // The beeps from the heading up to the spoken time: 880 for a right hour, 187 for a miss
        // and 880 for right minutes.
        EXPECT_EQ(frequencies(tones_between(r, starts[p], said.line)), expect[p].before_words);

        const std::vector<int> praise = frequencies(tones_between(r, said.line, end));
        bool yes = false, cheer = false;
        // A cheer is one of the five words repeated one to three times, such as "Go! Go! ".
        for (const scenario::TextEvent& t : shown_texts(r, said.line)) {
            if (t.line >= end) break;
            yes = yes || t.text == "Yes!";
            for (const char* word : {"Go! ", "Yes! ", "Okay! ", "Yay! ", "Good! "}) {
                std::string repeated;
                for (int n = 1; n <= 3; ++n) cheer = cheer || t.text == (repeated += word);
            }
        }
        if (expect[p].full) {
            std::vector<int> both = cheer_beeps;
            both.insert(both.end(), praise_tune_start.begin(), praise_tune_start.end());
            EXPECT_EQ(praise, both);
            EXPECT_TRUE(cheer);
            EXPECT_FALSE(yes);
        } else {
            // The short praise is the single 1280 Hz beep.
            EXPECT_EQ(praise, std::vector<int>{1280});
            EXPECT_TRUE(yes);
            EXPECT_FALSE(cheer);
        }
    }

    // Four right answers out of four move the slot from level 1 to 2 and add four to both counts.
    const ProgressSlot was = before.records[0].progress[SLOT_TELL_TIME];
    const ProgressSlot now = r.table().records[0].progress[SLOT_TELL_TIME];
    EXPECT_EQ(now.level, 2);
    EXPECT_EQ(now.right, was.right + 4);
    EXPECT_EQ(now.tried, was.tried + 4);
}

TEST(TellTime, MissesShowTheRightTimeAndCountNothing) {
    const StudentTable before = ann_at(SLOT_TELL_TIME, 1);
    std::vector<int> hours;
    const scenario::Result r = play(
        setup_for(before, std::string(tell_time) + "Esc"), 4,
        [&](int i, const scenario::Setup& so_far, const scenario::Result&) {
            const int h = hour_of_problem(so_far);
            hours.push_back(h);
            const std::string hour = std::to_string(h);
            switch (i) {
            case 0: return typed(wrong_hour(h)) + typed(wrong_hour(h)) + "Space";  // minutes never asked
            case 1: return typed(hour) + typed("0") + typed("0") + "Space";
            case 2: return typed(hour) + "Enter Enter Space";  // the hour's text sent again as minutes
            // Three characters end the entry by themselves; Enter sends them again.
            default: return typed("0" + hour) + "\"000\" Enter Space";
            }
        },
        leave_and_save);
    ASSERT_EQ(r.status, 0) << r.err;
    // None of the four problems earns "Yes!".
    EXPECT_FALSE(r.has_text("Yes!"));

    const std::vector<std::size_t> starts = problem_lines(r);
    ASSERT_EQ(starts.size(), 4u);
    // The set ends at the exit question if one is shown, and otherwise at the end of the trace.
    std::size_t end_of_set = r.trace.size();
    scenario::TextEvent exit_question;
    if (r.find_text("Exit Tallybrook 1+2 ?", &exit_question)) end_of_set = exit_question.line;
    for (std::size_t p = 0; p < 4; ++p) {
        SCOPED_TRACE("problem " + std::to_string(p + 1));
        const std::size_t end = p + 1 < 4 ? starts[p + 1] : end_of_set;
        // The right answer in bold (four draws each), then the prompt.
        std::vector<std::string> shown_at_end;
        scenario::TextEvent prompt;
        ASSERT_TRUE(r.find_text("Press space-bar", &prompt, starts[p]));
        ASSERT_LT(prompt.line, end);
        std::vector<scenario::TextEvent> texts = shown_texts(r, starts[p]);
        std::vector<std::string> before_prompt;
        for (const scenario::TextEvent& t : texts)
            if (t.line < prompt.line) before_prompt.push_back(t.text);
        ASSERT_GE(before_prompt.size(), 4u);
        // The minutes are drawn four times in bold, so the last four texts before the prompt are
        // all "00".
        const std::vector<std::string> last_four(before_prompt.end() - 4, before_prompt.end());
        EXPECT_EQ(last_four, std::vector<std::string>(4, "00"));
        // In problem 1 both hours were wrong, so the right hour is also drawn in bold before the
        // minutes, with two refusals. In the later problems the hour was right (880) and then the
        // minutes missed twice.
        if (p == 0) {
            const std::vector<std::string> hour_before(before_prompt.end() - 8, before_prompt.end() - 4);
            EXPECT_EQ(hour_before, std::vector<std::string>(4, std::to_string(hours[0])));
            EXPECT_EQ(frequencies(tones_between(r, starts[p], prompt.line)), (std::vector<int>{187, 187}));
        } else {
            EXPECT_EQ(frequencies(tones_between(r, starts[p], prompt.line)), (std::vector<int>{880, 187, 187}));
        }
    }

    const ProgressSlot was = before.records[0].progress[SLOT_TELL_TIME];
    const ProgressSlot now = r.table().records[0].progress[SLOT_TELL_TIME];
    // Misses leave the level and the right count unchanged, but each problem still adds to the
    // tried count.
    EXPECT_EQ(now.level, 1);
    EXPECT_EQ(now.right, was.right);
    EXPECT_EQ(now.tried, was.tried + 4);
}

TEST(TellTime, TheOfferShowsTheDemonstrationOnlyForY) {
    struct Case {
        int level;
        const char* keys;
        bool demonstration;
        bool problems;
    };
    // Only "y" or "Y" shows the demonstration. Level 5 is above the table of levels, so only the
    // offer is made.
    const Case cases[] = {
        {2, "\"n\"", false, true}, {2, "Esc", false, true},      {2, "\"x\"", false, true},
        {2, "\"y\" Esc", true, true}, {2, "\"Y\" Esc", true, true}, {4, "Enter", false, true},
        // Above the table only the offer is made, and the menu comes back.
        {5, "\"n\"", false, false}, {5, "\"y\" Esc", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level) + " keys " + c.keys);
        const StudentTable before = ann_at(SLOT_TELL_TIME, c.level);
        const scenario::Result r = scenario::run(setup_for(before, std::string(tell_time) + c.keys));
        EXPECT_EQ(r.status, 3) << r.err;
        scenario::TextEvent offer;
        ASSERT_TRUE(r.find_text("See Clock Demo?", &offer));
        // The search starts at the offer, so "1:00" found there belongs to the demonstration.
        EXPECT_EQ(r.find_text("1:00", nullptr, offer.line), c.demonstration);
        EXPECT_EQ(r.has_text("Tell the Time"), c.problems);
        // Without problems the sub-menu is drawn again and waits.
        scenario::TextEvent menu;
        // The sub-menu prompt follows the offer only when no problems were set.
        EXPECT_EQ(r.find_text(sub_prompt, &menu, offer.line), !c.problems);
    }
}

// There are 59 spaces: 11 steps for one to eleven o'clock, then 48 for every quarter hour from 1
// to 12, before the first problem.
TEST(TellTime, TheDemonstrationShowsEveryHourAndQuarterHourInTurn) {
    std::string keys = tell_time;
    for (int i = 0; i < 59; ++i) keys += "Space ";
    const scenario::Result r = scenario::run(setup_for(ann_at(SLOT_TELL_TIME, 1), keys));
    EXPECT_EQ(r.status, 3) << r.err;
    scenario::TextEvent first_problem;
    ASSERT_TRUE(r.find_text("Tell the Time", &first_problem));

    std::vector<std::string> expected;
    std::vector<int> expected_beeps;
    const char* endings[4] = {" O'clock", "-fifteen", "-thirty", "-forty-five"};
    for (int h = 1; h <= 11; ++h) {
        expected.push_back(std::to_string(h) + ":00");
        expected.push_back(std::string(hour_names[h - 1]) + endings[0]);
        // Each step beeps at hour × 40 + 440 Hz, so hour 1 gives 480 and hour 12 gives 920.
        expected_beeps.push_back(h * 40 + 440);
    }
    for (int h = 1; h <= 12; ++h) {
        for (int q = 0; q < 4; ++q) {
            expected.push_back(std::to_string(h) + ":" + (q == 0 ? "00" : std::to_string(15 * q)));
            expected.push_back(std::string(hour_names[h - 1]) + endings[q]);
            expected_beeps.push_back(h * 40 + 440);
        }
    }
    std::vector<std::string> shown, erased;
    for (const scenario::TextEvent& t : r.texts()) {
        if (t.line >= first_problem.line) break;
        // Only time texts and their spoken words are kept. The words contain "O'clock" or endings
        // starting "-f" or "-t".
        if (t.text.find(':') == std::string::npos && t.text.find("O'clock") == std::string::npos &&
            t.text.find("-f") == std::string::npos && t.text.find("-t") == std::string::npos)
            continue;
        (t.colour == 0 ? erased : shown).push_back(t.text);
    }
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(erased, expected);  // each taken away after its key

    scenario::TextEvent face;
    ASSERT_TRUE(r.find_text("Press space-bar or Esc", &face));
    // The beeps are counted from the demonstration's face prompt up to the first problem.
    EXPECT_EQ(frequencies(tones_between(r, face.line, first_problem.line)), expected_beeps);
}

} // namespace
