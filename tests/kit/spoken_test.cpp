// SPDX-License-Identifier: GPL-3.0-or-later
// The sentences read aloud: the patterns filled in, and the problems said
// as questions in words.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kit/spoken.h"
#include "platform/backend.h"
#include "platform/speech.h"

namespace {

TEST(Spoken, PatternsTakeTheirArgumentsInAnyOrder) {
    struct Case {
        const char* pattern;
        const char* a1;
        const char* a2;
        const char* expected;
    } const cases[] = {
        {"Is this {1} {2}?", "Ann", "Lee", "Is this Ann Lee?"},
        {"{2}, {1}", "Ann", "Lee", "Lee, Ann"},          // a translation may turn the names round
        {"Hello {1}! {1}!", "Ann", nullptr, "Hello Ann! Ann!"},
        {"{2} and {3}.", "x", nullptr, " and ."},         // missing arguments say nothing
        {"{4} {0} {x {1", "Ann", nullptr, "{4} {0} {x {1"}, // not places: kept as they are
        {"Goodbye", nullptr, nullptr, "Goodbye"},
    };
    for (const Case& c : cases) {
        char out[SPOKEN_SIZE];
        compose_spoken(out, sizeof out, c.pattern, c.a1, c.a2);
        EXPECT_STREQ(out, c.expected) << c.pattern;
        EXPECT_EQ(compose_text(c.pattern, c.a1, c.a2), c.expected) << c.pattern;
    }
}

// A text for the terminal is never cut: a long path goes in whole.
TEST(Spoken, ATextOfAnyLengthIsComposedWhole) {
    const std::string path = "/home/" + std::string(600, 'd') + "/TLYBRECS.DAT";
    EXPECT_EQ(compose_text("cannot read {1}: {2}", path.c_str(), "gone"), "cannot read " + path + ": gone");
}

TEST(Spoken, ALongSentenceIsCutAtTheEndOfItsRoom) {
    char out[8];
    std::memset(out, 'z', sizeof out);
    compose_spoken(out, sizeof out, "Is this {1}?", "Annabelle");
    EXPECT_STREQ(out, "Is this");
    char one[1] = {'z'};
    compose_spoken(one, sizeof one, "{1}", "Ann");
    EXPECT_EQ(one[0], '\0');
}

TEST(Spoken, EquationsAreAskedInWords) {
    struct Case {
        int operation, first, second, result, blank;
        const char* expected;
    } const cases[] = {
        {1, 3, 4, 7, 3, "3 plus 4 equals?"},
        {2, 9, 5, 4, 3, "9 minus 5 equals?"},
        {3, 2, 6, 12, 3, "2 times 6 equals?"},
        {1, 3, 4, 7, 1, "What number plus 4 equals 7?"},
        {2, 12, 5, 7, 2, "12 minus what number equals 7?"},
        {3, 5, 3, 15, 2, "5 times what number equals 15?"},
        {1, 0, 0, 0, 3, "0 plus 0 equals?"},
        {1, 3, 4, 7, 9, "3 plus 4 equals?"},   // no such box: the result is asked
    };
    for (const Case& c : cases) {
        char out[SPOKEN_SIZE];
        spoken_equation(out, sizeof out, c.operation, c.first, c.second, c.result, c.blank);
        EXPECT_STREQ(out, c.expected);
    }
    EXPECT_STREQ(spoken_sign(0), "plus");   // an unknown operation adds, as its sign does
}

// Speech off (the default), nothing reaches the trace; on, each sentence is
// one `say` line, and the repeat key's question is the last one asked.
TEST(Spoken, SaidOnlyWithSpeechOn) {
    for (const bool on : {false, true}) {
        pc::Settings settings;
        settings.trace_to_memory = true;
        settings.keys_text = "Esc";
        settings.speech = on;
        ASSERT_TRUE(pc::start(settings, nullptr));
        EXPECT_EQ(pc::speech_on(), on);
        ask_spoken("Is this {1} {2}?", "Ann", "Lee");
        say_spoken("Hello again {1}!", "Ann");
        const std::string trace = pc::trace_text();
        pc::stop();
        if (on)
            EXPECT_EQ(trace, "0 say \"Is this Ann Lee?\"\n0 say \"Hello again Ann!\"\n");
        else
            EXPECT_EQ(trace, "");
    }
    EXPECT_FALSE(pc::speech_on());   // stopped: off again
}

} // namespace
