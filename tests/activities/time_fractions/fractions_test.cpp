// SPDX-License-Identifier: GPL-3.0-or-later
// The fractions lesson through the real program: its screens in order,
// the cutting beeps, the silent pie pages and the cut-the-pie keys.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "activities/time_fractions/third_area_play.h"

using namespace third_area;

namespace {

// The entry, then the space bar for the chart, the halves and quarters and
// the four pie pages.
const char to_the_pie[] = "\"3\" \"3\" Space Space Space Space Space Space ";

std::size_t line_of(const scenario::Result& r, const std::string& text, std::size_t from = 0) {
    scenario::TextEvent t;
    return r.find_text(text, &t, from) ? t.line : r.trace.size();
}

TEST(Fractions, TheLessonStepsThroughItsScreensToThePie) {
    const scenario::Result r =
        scenario::run(setup_for(ann_at(SLOT_COUNTING, 1), std::string(to_the_pie) + "\"4\" \"8\" \"1\" \"a\" Esc"));
    EXPECT_EQ(r.status, 3) << r.err;

    // The screens in order; each picture screen ends with the space bar.
    const std::vector<std::string> order = {
        "one whole", "one half", "one quarter", "one eighth", "Press space-bar",
        "whole", "1/2", "1/4", "Press space-bar",
        "One Quarter", "Press space-bar", "One Third", "Press space-bar",
        "One Half", "Press space-bar", "Three Quarters", "Press space-bar",
        "Cut the Pie", "How many pieces?", "( 2 - 9 )", "Press 2-9 for more, or Esc to exit."};
    std::size_t at = 0;
    for (const std::string& text : order) {
        const std::size_t next = line_of(r, text, at);
        ASSERT_LT(next, r.trace.size()) << text << " after line " << at;
        at = next + 1;
    }

    // The chart's cutting lines: every other piece beeps, 6 beeps of 80 ms
    // for the halves, then 4 and 3 of 40 ms.
    const std::size_t chart = line_of(r, "one whole");
    const std::size_t chart_end = line_of(r, "Press space-bar", chart);
    const std::vector<Tone> cuts = tones_between(r, chart, chart_end);
    ASSERT_EQ(cuts.size(), 13u);
    for (std::size_t i = 0; i < cuts.size(); ++i) {
        EXPECT_EQ(cuts[i].frequency, 880);
        EXPECT_EQ(cuts[i].length, i < 6 ? 80 : 40) << "beep " << i + 1;
    }

    // The pie pages draw silently: only the prompts' two beeps between the
    // end of the halves and quarters and the pie screen.
    const std::size_t pages = line_of(r, "One Quarter");
    const std::vector<int> heard = frequencies(tones_between(r, pages, line_of(r, "Cut the Pie")));
    EXPECT_EQ(heard, (std::vector<int>{880, 1400, 880, 1400, 880, 1400, 880, 1400}));

    // "4" labels the pie 1 over 4; "8" erases the 4 first and writes 8.
    const std::size_t pie = line_of(r, "Cut the Pie");
    const std::size_t esc = last_key_line(r);
    std::vector<std::string> labels;
    for (const scenario::TextEvent& t : r.texts()) {
        if (t.line < pie || t.line > esc || (t.text != "1" && t.text != "4" && t.text != "8")) continue;
        labels.push_back((t.colour == 0 ? "erase " : "") + t.text);
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"1", "4", "erase 1", "erase 4", "1", "8"}));
    int of_the_pie = 0;
    for (const scenario::TextEvent& t : shown_texts(r, pie)) of_the_pie += t.text == "of the pie.";
    EXPECT_EQ(of_the_pie, 2);

    // Each cut sounds 880 and 1040 Hz; "1" and "a" are refused with 187 Hz;
    // Esc then ends the screen and the sub-menu comes back.
    EXPECT_EQ(frequencies(tones_between(r, pie, esc)), (std::vector<int>{880, 1040, 880, 1040, 187, 187}));
    EXPECT_LT(line_of(r, sub_prompt, pie), r.trace.size());
}

TEST(Fractions, EscAtOnceLeavesThePieUncut) {
    for (const char* keys : {"Esc", "Up Esc"}) {
        SCOPED_TRACE(keys);
        const scenario::Result r = scenario::run(setup_for(ann_at(SLOT_COUNTING, 1), std::string(to_the_pie) + keys));
        EXPECT_EQ(r.status, 3) << r.err;
        const std::size_t pie = line_of(r, "Cut the Pie");
        ASSERT_LT(pie, r.trace.size());
        EXPECT_EQ(line_of(r, "of the pie.", pie), r.trace.size());
        // An arrow key is two refused bytes, 0 and its scan code.
        const std::vector<int> refused = std::string(keys) == "Esc" ? std::vector<int>{} : std::vector<int>{187, 187};
        EXPECT_EQ(frequencies(tones_between(r, pie, last_key_line(r))), refused);
        EXPECT_LT(line_of(r, sub_prompt, pie), r.trace.size());
    }
}

} // namespace
