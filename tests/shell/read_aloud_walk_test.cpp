// SPDX-License-Identifier: GPL-3.0-or-later
// Read aloud leaves no child stuck: the real program, with --speech, walked
// through every area at several levels with keys drawn as a child types
// them. Wherever the program starts to wait for a key on a screen it has
// just drawn (or with keys it did not want before), something must have been
// said since the last key was read, so that a child who cannot read hears
// what to press. The teacher options are for adults who read: their screens
// are excepted, by the texts that mark them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "records/student_table.h"
#include "support/child_walk.h"
#include "support/scenario.h"

namespace {

// A text that only an adults' screen draws: a read while one of these is on
// the screen (drawn since the screen was last cleared) is not checked.
const char* const adults_screens[] = {
    "(Choose a number or <Esc>)",            // the teacher options' menu
    "Video is set to:",                      // colour or mono
    "ACTIVITY GRAPH",                        // levels per activity
    "Change Word Problem Names",             // the word problems' names
    "Delete Student Names",                  // deleting a student
    "INSTRUCTIONS",                          // the instructions' pages
};

bool adults_screen(const std::vector<std::string>& shown) {
    for (const std::string& text : shown)
        for (const char* mark : adults_screens)
            if (text.find(mark) != std::string::npos) return true;
    return false;
}

// A read that nothing said prepared: its trace line and the texts on the
// screen then.
struct SilentRead {
    std::size_t line;
    std::string keys;                    // the keys the screen wanted
    std::vector<std::string> shown;      // texts drawn since the last clear
};

// Walks the trace: a read counts as a new wait when, since the key before it,
// the screen was cleared or the wanted keys changed; such a read needs a
// `say` in that stretch. Reads on the same screen with the same keys (the
// digits of an answer, a key the screen ignores) go with the first.
std::vector<SilentRead> silent_reads(const std::vector<trace::Event>& events) {
    std::vector<SilentRead> found;
    std::vector<std::string> shown;
    std::string keys;
    bool changed = true;
    bool said = false;
    bool pending_second_byte = false;
    for (const trace::Event& e : events) {
        if (e.kind == "clear") {
            shown.clear();
            changed = true;
        } else if (e.kind == "text") {
            shown.push_back(e.text);
        } else if (e.kind == "keys") {
            keys = e.rest;
            changed = true;
        } else if (e.kind == "say") {
            said = true;
        } else if (e.kind == "key") {
            if (pending_second_byte) {
                // The second byte of an extended key is read at once.
                pending_second_byte = false;
            } else if (changed && !said && !adults_screen(shown)) {
                found.push_back({e.line, keys, shown});
            }
            if (e.value == 0) pending_second_byte = true;
            changed = false;
            said = false;
        }
    }
    return found;
}

std::string describe_read(const SilentRead& r) {
    std::string out = "trace line " + std::to_string(r.line) + ", keys " + r.keys + ", screen:";
    const std::size_t from = r.shown.size() > 6 ? r.shown.size() - 6 : 0;
    for (std::size_t i = from; i < r.shown.size(); ++i) out += " \"" + r.shown[i] + "\"";
    return out;
}

// The screens where a child used to wait in silence, and what they now say:
// each must be heard somewhere on the walks.
const char* const waiting_screens_said[] = {
    R"(Press the space bar\.)",                                          // after two misses
    R"(Let's count by \d+'s\. Press the space bar\.)",                   // the counting lesson
    R"(Counting by \d+'s\. Press the space bar to continue\.)",          // its hundred chart
    R"(Counting by \d+'s\. Press Esc to stop, or the space bar to count again\.)",   // free counting
    R"(One whole, one half, one quarter, one eighth\. Press the space bar\.)",        // fractions, page 1
    R"(One whole is two halves\. One whole is four quarters\. Press the space bar\.)",   // page 2
    R"(One Quarter\. Press the space bar\.)",                             // the pages of one fraction
    R"(One O'clock\. Press the space bar for the next time, or Esc to stop\.)",   // the clock demo
    R"(Try again\. Type the hour\.)",
    R"(Now type the minutes\.)",
    R"(Try again\. Type the minutes\.)",
    R"(It is [A-Z][a-z]+( O'clock|-[a-z-]+)\. Press the space bar\.)",   // the right time after two misses
    R"(Which times table\? Press 1, 2, 3, 4, or 5\.)",
};

TEST(ReadAloudWalk, EveryScreenThatWaitsHasSaidSomething) {
    const long keys_per_walk = scenario::setting("TALLYBROOK_WALK_KEYS", 160);
    std::set<std::string> heard;
    std::mt19937 draw(static_cast<unsigned>(scenario::setting("TALLYBROOK_WALK_SEED", 7)));
    for (const child_walk::Area& walk : child_walk::areas()) {
        for (int levels = 0; levels < 3; ++levels) {
            SCOPED_TRACE(std::string(walk.name) + ", levels " + std::to_string(levels));
            scenario::Setup setup;
            setup.records = scenario::records_file(child_walk::records_at(levels));
            setup.keys = std::string("Space \"y\" ") + walk.menu_keys + child_walk::keys(draw, static_cast<int>(keys_per_walk)) +
                         " Esc Esc Esc \"y\"";
            setup.extra_args = {"--speech"};
            const scenario::Result r = scenario::run(setup);
            ASSERT_TRUE(r.status == 0 || r.status == 3) << r.err;
            for (const SilentRead& s : silent_reads(r.trace)) ADD_FAILURE() << describe_read(s);
            for (const trace::Event& e : r.trace)
                if (e.kind == "say") heard.insert(trace::unquote(e.rest));
        }
    }
    for (const char* pattern : waiting_screens_said) {
        const std::regex wanted(pattern);
        EXPECT_TRUE(std::any_of(heard.begin(), heard.end(),
                                [&](const std::string& s) { return std::regex_match(s, wanted); }))
            << "never heard: " << pattern;
    }
    if (::testing::Test::HasFailure())
        for (const std::string& s : heard) std::printf("heard: %s\n", s.c_str());
}

// The ways out and back: the exit question answered no, a second child, the
// name entry of a new child, a file with no room for another.
TEST(ReadAloudWalk, SigningInAndOutSaySomethingAtEveryWait) {
    const struct {
        const char* what;
        std::vector<scenario::Name> names;
        const char* keys;
        const char* heard;   // a sentence these waits must say
    } cases[] = {
        {"no at the exit question", {{"Ann", "Lee"}, {"Tom", "Kay"}}, "Space \"y\" Esc \"n\" \"n\" \"y\" Esc \"y\"",
         "The next child signs in. Is this Ann Lee? Press y for yes, or n for no."},
        {"a new child", {{"Ann", "Lee"}}, "Space \"n\" \"Mia\" Enter \"Fox\" Enter \"n\" \"Mia\" Enter \"Fox\" Enter \"y\" Esc \"y\"",
         "The name Mia Fox will be used in the program. Are you sure? Press y for yes, or n for no."},
        {"a full file", {{"Ann", "Lee"}, {"Tom", "Kay"}, {"Eve", "Ray"}}, "Space \"n\" \"n\" \"n\" Space \"y\" Esc \"y\"",
         "The students' record file is full. Press the space bar to continue."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        scenario::Setup setup;
        setup.records = scenario::records_file(scenario::students(c.names));
        setup.keys = c.keys;
        setup.extra_args = {"--speech"};
        const scenario::Result r = scenario::run(setup);
        EXPECT_EQ(r.status, 0) << r.err;
        for (const SilentRead& s : silent_reads(r.trace)) ADD_FAILURE() << describe_read(s);
        bool said = false;
        for (const trace::Event& e : r.trace) said = said || (e.kind == "say" && trace::unquote(e.rest) == c.heard);
        EXPECT_TRUE(said) << c.heard;
    }
}

// The checker itself: a new screen with nothing said is found, a screen
// whose sentence came before its keys is not, nor are the further reads of
// one screen.
TEST(ReadAloudWalk, TheCheckerFindsASilentWait) {
    const auto events = [](const std::vector<std::string>& lines) {
        std::string text;
        for (const std::string& line : lines) text += line + "\n";
        return trace::parse(text);
    };
    EXPECT_TRUE(silent_reads(events({"0 clear", "0 text 1 2 15 \"Q\"", "0 say \"Q\"", "0 keys 0123456789 enter",
                                     "1 key 55", "2 key 13"}))
                    .empty());
    const auto silent = silent_reads(events({"0 say \"Q\"", "0 keys any", "1 key 55", "2 clear",
                                             "2 text 1 2 15 \"Press space-bar\"", "3 key 32"}));
    ASSERT_EQ(silent.size(), 1u);
    EXPECT_EQ(silent[0].line, 5u);
    EXPECT_EQ(silent[0].shown, std::vector<std::string>{"Press space-bar"});
    EXPECT_TRUE(silent_reads(events({"0 clear", "0 text 1 2 15 \"(Choose a number or <Esc>)\"", "1 key 49"})).empty());
}

} // namespace
