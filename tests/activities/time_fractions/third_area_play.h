// Playing the third area through the real program. Problems are drawn at
// random from the clock, and the headless clock only moves with the keys, so
// a run with the same keys draws the same numbers: a problem is found by
// running the keys up to it, and its answer is then added to the keys.
#pragma once

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "records/student_table.h"
#include "support/scenario.h"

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

// The trace lines whose event is `kind` ("tone", "key", "clear", ...).
inline bool is_event(const std::string& line, const std::string& kind) {
    const std::size_t space = line.find(' ');
    return space != std::string::npos && line.compare(space + 1, kind.size(), kind) == 0 &&
           (line.size() == space + 1 + kind.size() || line[space + 1 + kind.size()] == ' ');
}

inline long long event_time(const std::string& line) { return std::atoll(line.c_str()); }

// Index of the last "key" event, or 0.
inline std::size_t last_key_line(const scenario::Result& r) {
    for (std::size_t i = r.trace.size(); i-- > 0;)
        if (is_event(r.trace[i], "key")) return i;
    return 0;
}

// A tone from the speaker: its frequency and how long it sounded.
struct Tone {
    std::size_t line;
    int frequency;
    long long length;
};

// The tones started between two trace lines (`from` included, `to` not).
inline std::vector<Tone> tones_between(const scenario::Result& r, std::size_t from, std::size_t to) {
    std::vector<Tone> out;
    bool on = false;
    Tone current{};
    for (std::size_t i = 0; i < r.trace.size(); ++i) {
        const bool tone = is_event(r.trace[i], "tone");
        if (!tone && !is_event(r.trace[i], "silence")) continue;
        if (on && current.line >= from && current.line < to) {
            current.length = event_time(r.trace[i]) - event_time(r.trace[current.line]);
            out.push_back(current);
        }
        on = tone;
        if (tone) current = {i, std::atoi(r.trace[i].c_str() + r.trace[i].find("tone") + 5), 0};
        if (i >= to && !on) break;
    }
    return out;
}

inline std::vector<int> frequencies(const std::vector<Tone>& tones) {
    std::vector<int> out;
    for (const Tone& t : tones) out.push_back(t.frequency);
    return out;
}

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
