// SPDX-License-Identifier: GPL-3.0-or-later
// The keys each screen answers, tried on both sides of every range through
// the real program: the last key a screen takes acts, its neighbour outside
// the range is ignored, and an ignored key draws and sounds nothing, takes
// no time and leaves the picture as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "records/student_table.h"
#include "support/scenario.h"
#include "support/screen_fixture.h"

namespace {

using scenario::main_prompt;

// Ann Lee (record 0) signs in: the Num Lock notice, then "Is this Ann Lee ?".
const std::string ANN_SIGNS_IN = "Space \"y\" ";
const std::string PIE = ANN_SIGNS_IN + "\"3\" \"3\" Space Space Space Space Space Space ";

enum class KeyAnswer {
    ignored,        // straight back to the key wait: nothing drawn, sounded or waited
    refused,        // only the refusal beep, 187 Hz for 40 ms
    acts,           // something is drawn, cleared or sounded before the next key wait
    leaves_quietly, // back to the main menu at once, with nothing of its own drawn
};

struct KeyRangeCase {
    const char* screen;
    std::string before;   // the keys that bring the screen up
    const char* key;      // the key tried, as the script writes it
    int value;            // its byte
    KeyAnswer answer;
    std::string after;    // keys that leave the program
};

// The line of the last read of key `value` in the trace.
std::size_t last_key_line(const scenario::Result& r, int value) {
    std::size_t found = r.trace.size();
    for (const trace::Event& e : r.trace)
        if (e.kind == "key" && e.value == value) found = e.line;
    return found;
}

// The events after trace line `from` up to the next key wait (or the end).
std::vector<trace::Event> until_next_wait(const scenario::Result& r, std::size_t from) {
    std::vector<trace::Event> out;
    for (std::size_t i = from + 1; i < r.trace.size() && r.trace[i].kind != "wait-key"; ++i) out.push_back(r.trace[i]);
    return out;
}

// The texts the main menu draws, in order (its first drawing, from the
// screen cleared for it).
std::vector<std::string> main_menu_texts(const scenario::Result& r) {
    std::vector<std::string> out;
    scenario::TextEvent counting, prompt;
    if (!r.find_text("Counting", &counting) || !r.find_text(main_prompt, &prompt, counting.line)) return out;
    std::size_t start = counting.line;
    while (start > 0 && r.trace[start].kind != "clear") --start;
    for (std::size_t i = start; i <= prompt.line; ++i)
        if (r.trace[i].kind == "text") out.push_back(r.trace[i].text);
    return out;
}

TEST(KeyRanges, EachScreenTakesItsKeysAndIgnoresTheirNeighbours) {
    const std::string leave = " Esc \"y\"";
    const std::string leave_sub = " Esc Esc \"y\"";
    const KeyRangeCase cases[] = {
        // "Is this Ann Lee ?" takes y, Y, n and N.
        {"is this", "Space ", "\"x\"", 'x', KeyAnswer::ignored, " \"y\"" + leave},
        {"is this", "Space ", "\"z\"", 'z', KeyAnswer::ignored, " \"y\"" + leave},
        {"is this", "Space ", "\"m\"", 'm', KeyAnswer::ignored, " \"y\"" + leave},
        {"is this", "Space ", "\"o\"", 'o', KeyAnswer::ignored, " \"y\"" + leave},
        {"is this", "Space ", "\"y\"", 'y', KeyAnswer::acts, leave},
        // The main menu: '1' to '4', and 112 for the options.
        {"main menu", ANN_SIGNS_IN, "\"0\"", '0', KeyAnswer::ignored, leave},
        {"main menu", ANN_SIGNS_IN, "\"1\"", '1', KeyAnswer::acts, ""},
        {"main menu", ANN_SIGNS_IN, "\"4\"", '4', KeyAnswer::acts, leave_sub},
        {"main menu", ANN_SIGNS_IN, "\"5\"", '5', KeyAnswer::ignored, leave},
        {"main menu", ANN_SIGNS_IN, "\"o\"", 'o', KeyAnswer::ignored, leave},
        {"main menu", ANN_SIGNS_IN, "\"q\"", 'q', KeyAnswer::ignored, leave},
        {"main menu", ANN_SIGNS_IN, "byte:0", 0, KeyAnswer::ignored, leave},
        // The three sub-menus: '1' to '3'.
        {"arithmetic menu", ANN_SIGNS_IN + "\"2\" ", "\"0\"", '0', KeyAnswer::ignored, leave_sub},
        {"arithmetic menu", ANN_SIGNS_IN + "\"2\" ", "\"1\"", '1', KeyAnswer::acts, ""},
        {"arithmetic menu", ANN_SIGNS_IN + "\"2\" ", "\"3\"", '3', KeyAnswer::acts, ""},
        {"arithmetic menu", ANN_SIGNS_IN + "\"2\" ", "\"4\"", '4', KeyAnswer::ignored, leave_sub},
        {"more or less menu", ANN_SIGNS_IN + "\"3\" ", "\"0\"", '0', KeyAnswer::ignored, leave_sub},
        {"more or less menu", ANN_SIGNS_IN + "\"3\" ", "\"1\"", '1', KeyAnswer::acts, ""},
        {"more or less menu", ANN_SIGNS_IN + "\"3\" ", "\"3\"", '3', KeyAnswer::acts, ""},
        {"more or less menu", ANN_SIGNS_IN + "\"3\" ", "\"4\"", '4', KeyAnswer::ignored, leave_sub},
        {"word problems menu", ANN_SIGNS_IN + "\"4\" ", "\"0\"", '0', KeyAnswer::ignored, leave_sub},
        {"word problems menu", ANN_SIGNS_IN + "\"4\" ", "\"1\"", '1', KeyAnswer::acts, ""},
        {"word problems menu", ANN_SIGNS_IN + "\"4\" ", "\"3\"", '3', KeyAnswer::acts, ""},
        {"word problems menu", ANN_SIGNS_IN + "\"4\" ", "\"4\"", '4', KeyAnswer::ignored, leave_sub},
        // The options menu on a colour screen: '1' to '5'; any other key
        // goes back to the main menu with nothing of its own.
        {"options menu", ANN_SIGNS_IN + "\"p\" ", "\"0\"", '0', KeyAnswer::leaves_quietly, leave},
        {"options menu", ANN_SIGNS_IN + "\"p\" ", "\"1\"", '1', KeyAnswer::acts, " Esc" + leave},
        {"options menu", ANN_SIGNS_IN + "\"p\" ", "\"5\"", '5', KeyAnswer::acts, " Esc" + leave},
        {"options menu", ANN_SIGNS_IN + "\"p\" ", "\"6\"", '6', KeyAnswer::leaves_quietly, leave},
        // Cut the pie: '2' to '9' cut, Esc leaves, anything else is refused.
        {"cut the pie", PIE, "\"1\"", '1', KeyAnswer::refused, " Esc" + leave_sub},
        {"cut the pie", PIE, "\"2\"", '2', KeyAnswer::acts, " Esc" + leave_sub},
        {"cut the pie", PIE, "\"9\"", '9', KeyAnswer::acts, " Esc" + leave_sub},
        {"cut the pie", PIE, "\":\"", ':', KeyAnswer::refused, " Esc" + leave_sub},
    };
    for (const KeyRangeCase& c : cases) {
        SCOPED_TRACE(std::string(c.screen) + ", key " + c.key);
        scenario::Setup setup;
        setup.records = scenario::records_file(scenario::students({{"Ann", "Lee"}}));
        setup.keys = c.before + c.key + c.after;
        setup.screenshots = c.answer == KeyAnswer::ignored || c.answer == KeyAnswer::refused;
        const scenario::Result r = scenario::run(setup);
        ASSERT_NE(r.status, -1) << r.err;

        const std::size_t at = last_key_line(r, c.value);
        ASSERT_LT(at, r.trace.size()) << "the key was never read";
        const std::vector<trace::Event> then = until_next_wait(r, at);
        switch (c.answer) {
        case KeyAnswer::ignored:
        case KeyAnswer::refused: {
            std::vector<std::string> heard;
            for (const trace::Event& e : then) heard.push_back(e.what());
            const std::vector<std::string> expected =
                c.answer == KeyAnswer::ignored ? std::vector<std::string>{} : std::vector<std::string>{"tone 187", "silence"};
            EXPECT_EQ(heard, expected);
            ASSERT_LT(at + then.size() + 1, r.trace.size()) << "the screen asks for another key";
            const trace::Event& wait = r.trace[at + then.size() + 1];
            EXPECT_EQ(wait.kind, "wait-key");
            EXPECT_EQ(wait.ms - r.trace[at].ms, c.answer == KeyAnswer::ignored ? 0 : 40);
            // The picture at the next key read is the one at this key's read.
            std::size_t number = 0;
            for (std::size_t i = 0; i <= at; ++i) number += r.trace[i].kind == "key";
            const screen::Picture shown = screen::read_picture(screen::screenshot(r.screenshots_dir, static_cast<int>(number)));
            const screen::Picture next = screen::read_picture(screen::screenshot(r.screenshots_dir, static_cast<int>(number + 1)));
            ASSERT_GT(shown.width, 0);
            EXPECT_TRUE(shown.rgb == next.rgb) << "the picture changed";
            break;
        }
        case KeyAnswer::acts: {
            bool something = false;
            for (const trace::Event& e : then) something = something || e.kind != "key";
            EXPECT_TRUE(something) << "nothing happened after the key";
            // The options' items open screens of their own, not the main menu.
            if (std::string(c.screen) == "options menu") {
                std::vector<std::string> texts;
                for (const trace::Event& e : then)
                    if (e.kind == "text") texts.push_back(e.text);
                EXPECT_NE(texts, main_menu_texts(r));
            }
            break;
        }
        case KeyAnswer::leaves_quietly: {
            ASSERT_FALSE(then.empty());
            EXPECT_EQ(then.front().ms, r.trace[at].ms) << "no pause before the main menu";
            std::vector<std::string> texts;
            for (const trace::Event& e : then)
                if (e.kind == "text") texts.push_back(e.text);
            const std::vector<std::string> menu = main_menu_texts(r);
            ASSERT_FALSE(menu.empty());
            EXPECT_EQ(texts, menu);
            break;
        }
        }
        if (!c.after.empty() && c.after.find("\"y\"") != std::string::npos) {
            EXPECT_EQ(r.status, 0) << "the keys after it were read as the screen takes them";
        }
        if (c.answer == KeyAnswer::ignored && std::string(c.screen).find("menu") != std::string::npos &&
            std::string(c.screen) != "main menu") {
            // Still in the sub-menu: its Esc brings the main menu back.
            scenario::TextEvent menu;
            EXPECT_TRUE(r.find_text(main_prompt, &menu, at));
        }
    }
}

} // namespace
