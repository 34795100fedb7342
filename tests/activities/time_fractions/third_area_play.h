// SPDX-License-Identifier: GPL-3.0-or-later
// Playing the third area through the real program. Problems are drawn at
// random from the clock, and the headless clock only moves with the keys, so
// a run with the same keys draws the same numbers: a problem is found by
// running the keys up to it, and its answer is then added to the keys.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "records/student_table.h"
#include "support/scenario.h"
#include "support/trace.h"

namespace third_area {

// Ann Lee, stored in record 0, signs in with 'y' at the title's question.
constexpr const char* ann_signs_in = "Space \"y\" ";
constexpr const char* sub_prompt = "Press 1, 2, or 3    ( Esc = Exit )";
// Back from the sub-menu to the main menu, then leave with the records saved.
constexpr const char* leave_and_save = " Esc Esc \"y\"";

inline StudentTable ann_at(int slot, int level) {
    StudentTable t = scenario::students({{"Ann", "Lee"}});
    t.records[0].progress[slot].level = static_cast<int16_t>(level);
    return t;
}

inline scenario::Setup setup_for(const StudentTable& table, const std::string& keys) {
    scenario::Setup setup;
    setup.records = scenario::records_file(table);
    setup.keys = std::string(ann_signs_in) + keys;
    return setup;
}

// A key script typing the text and Enter.
inline std::string typed(const std::string& text) { return "\"" + text + "\" Enter "; }

// Index of the last "key" event, or 0.
inline std::size_t last_key_line(const scenario::Result& r) {
    const trace::Event* key = trace::last_of(r.trace, "key");
    return key ? key->line : 0;
}

// A tone from the speaker: its frequency and how long it sounded.
using Tone = trace::Tone;

// The tones started between two trace lines (`from` included, `to` not)
// that have ended.
inline std::vector<Tone> tones_between(const scenario::Result& r, std::size_t from, std::size_t to) {
    std::vector<Tone> out;
    for (const Tone& t : trace::sounded(r.trace))
        if (t.ended && t.line >= from && t.line < to) out.push_back(t);
    return out;
}

using trace::frequencies;

// The strings drawn in a colour other than black (0), from a trace line on.
inline std::vector<scenario::TextEvent> shown_texts(const scenario::Result& r, std::size_t from = 0) {
    std::vector<scenario::TextEvent> out;
    for (const scenario::TextEvent& t : r.texts())
        if (t.line >= from && t.colour != 0) out.push_back(t);
    return out;
}

// Runs the keys of `setup`, problem after problem: before each of `count`
// problems the program is run up to it (the script ends while it waits for
// the answer) and `answer`(index, setup so far, probe run) gives the keys
// for it. `after` is added at the end for the final run, whose result is
// returned.
using Answer = std::function<std::string(int, const scenario::Setup&, const scenario::Result&)>;

inline scenario::Result play(scenario::Setup setup, int count, const Answer& answer, const std::string& after) {
    for (int i = 0; i < count; ++i) {
        const scenario::Result probe = scenario::run(setup);
        EXPECT_EQ(probe.status, 3) << "the script should end inside problem " << i + 1 << "\n" << probe.err;
        setup.keys += ' ';
        setup.keys += answer(i, setup, probe);
    }
    setup.keys += after;
    return scenario::run(setup);
}

} // namespace third_area
