// SPDX-License-Identifier: GPL-3.0-or-later
// Read aloud (--speech) through the real program: what each screen says,
// and when, read off the `say` lines of the trace; F1 says the question
// again; and apart from those lines the run is the same as without speech.
#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "activities/arithmetic/problem_readers.h"
#include "records/student_table.h"
#include "support/scenario.h"

namespace {

using arith_test::TraceEvents;

const char sign_in_keys[] = "Space \"y\"";   // the Num Lock notice, "Is this Ann Lee ?"
const char leave_keys[] = "Esc \"y\"";       // the main menu, the exit question

const char num_lock_sentence[] =
    "Please be sure the Num Lock key is on if you use the key pad to enter numbers. Press any key to continue.";
const char main_menu_sentence[] =
    "Press 1 for Counting. Press 2 to add, subtract or multiply. "
    "Press 3 for more or less, telling the time, or fractions. Press 4 for word problems.";
const char exit_sentence[] = "Exit Tallybrook 1 plus 2? Press y for yes, or n for no.";

StudentTable ann_at(int slot, int level) {
    StudentTable t = scenario::students({{"Ann", "Lee"}});
    t.records[0].progress[slot].level = static_cast<int16_t>(level);
    return t;
}

scenario::Setup speech_setup(const StudentTable& table, const std::string& keys, bool speech = true) {
    scenario::Setup setup;
    setup.records = scenario::records_file(table);
    setup.keys = keys;
    if (speech) setup.extra_args = {"--speech"};
    return setup;
}

// What was said, in order, with its trace line and time.
std::vector<trace::Event> said(const TraceEvents& events) {
    std::vector<trace::Event> out;
    for (trace::Event e : events) {
        if (e.kind != "say") continue;
        e.text = trace::unquote(e.rest);
        out.push_back(e);
    }
    return out;
}

std::vector<std::string> sentences(const TraceEvents& events) {
    std::vector<std::string> out;
    for (const trace::Event& e : said(events)) out.push_back(e.text);
    return out;
}

// The trace as written, without its `say` lines.
std::vector<std::string> without_speech(const TraceEvents& events) {
    std::vector<std::string> out;
    for (const trace::Event& e : events)
        if (e.kind != "say") out.push_back(e.written());
    return out;
}

// Runs the setup with and without --speech: the two traces must be the same
// line for line once the `say` lines are taken out, and the run without
// speech says nothing. Returns the run with speech.
scenario::Result run_both(scenario::Setup setup) {
    setup.extra_args = {"--speech"};
    const scenario::Result spoken = scenario::run(setup);
    setup.extra_args = {};
    const scenario::Result plain = scenario::run(setup);
    EXPECT_EQ(plain.status, spoken.status);
    EXPECT_TRUE(said(plain.trace).empty());
    EXPECT_FALSE(said(spoken.trace).empty());
    EXPECT_EQ(without_speech(spoken.trace), without_speech(plain.trace));
    EXPECT_EQ(plain.records, spoken.records);
    return spoken;
}

// The child reads the problem on the screen (the trace so far, the program
// waiting) and gives the keys of the answer; `heard` checks what was said.
using Answer = std::function<std::string(const TraceEvents& trace)>;

// Runs with the keys so far until the program waits for the child, who
// answers; after the last answer the child leaves with `leave`.
scenario::Result play(const StudentTable& table, std::string keys, const std::vector<Answer>& answers,
                      const std::string& leave) {
    for (const Answer& answer : answers) {
        const scenario::Result waiting = scenario::run(speech_setup(table, keys));
        EXPECT_EQ(waiting.status, 3) << "the program should be waiting for the child";
        keys += ' ';
        keys += answer(waiting.trace);
    }
    return run_both(speech_setup(table, keys + " " + leave));
}

// The last thing said, and the first key read after it: the program must
// be waiting for that answer with nothing else said.
std::string last_said(const TraceEvents& trace) {
    const std::vector<trace::Event> s = said(trace);
    return s.empty() ? "" : s.back().text;
}

std::string equation_words(const arith_test::Equation& eq) {
    const std::string sign = eq.sign == "+" ? "plus" : eq.sign == "-" ? "minus" : "times";
    if (eq.first < 0) return "What number " + sign + " " + std::to_string(eq.second) + " equals " + std::to_string(eq.result) + "?";
    if (eq.second < 0) return std::to_string(eq.first) + " " + sign + " what number equals " + std::to_string(eq.result) + "?";
    return std::to_string(eq.first) + " " + sign + " " + std::to_string(eq.second) + " equals?";
}

std::string column_words(const arith_test::Column& c) {
    arith_test::Equation eq;
    eq.first = c.first;
    eq.second = c.second;
    eq.result = c.result;
    eq.sign = c.sign;
    return equation_words(eq);
}

// Each screen's sentence, said once its text is on the screen and at the
// same moment (nothing waited for in between).
struct Moment {
    const char* sentence;
    const char* shown_before;   // the screen's text drawn just before
};

void expect_said_with(const scenario::Result& r, const std::vector<Moment>& moments) {
    const std::vector<trace::Event> s = said(r.trace);
    ASSERT_EQ(s.size(), moments.size()) << ::testing::PrintToString(sentences(r.trace));
    std::size_t from = 0;
    for (std::size_t i = 0; i < moments.size(); ++i) {
        SCOPED_TRACE(moments[i].sentence);
        EXPECT_EQ(s[i].text, moments[i].sentence);
        if (moments[i].shown_before == nullptr) continue;
        scenario::TextEvent shown, next;
        ASSERT_TRUE(r.find_text(moments[i].shown_before, &shown, from));
        EXPECT_LT(shown.line, s[i].line);
        EXPECT_EQ(shown.ms, s[i].ms);
        // No text of the screen after it was drawn is missing from what was said.
        from = shown.line + 1;
    }
}

TEST(ReadAloud, SignInMenuAndExitAreSaidWhenShown) {
    const scenario::Result r = run_both(speech_setup(scenario::students({{"Ann", "Lee"}}),
                                                     std::string(sign_in_keys) + " " + leave_keys));
    EXPECT_EQ(r.status, 0);
    expect_said_with(r, {
        {num_lock_sentence, "(Press any key to continue.)"},
        {"Is this Ann Lee? Press y for yes, or n for no.", "y = yes   or   n = no"},
        {"Hello again Ann!", "Ann !"},
        {main_menu_sentence, "  Press 1, 2, 3, or 4   ( Esc = Exit    ALT-F9 = Options, Help )"},
        {exit_sentence, "'y' = yes     'n'= no"},
        {"Goodbye", nullptr},
    });
    // Goodbye comes with the answer to the exit question, before the end.
    const std::vector<trace::Event> s = said(r.trace);
    EXPECT_GT(s.back().line, r.find_event("key 121"));
    EXPECT_LT(s.back().line, r.find_event("exit 0"));
}

TEST(ReadAloud, NewNameAndSecondStudentAreSaid) {
    const StudentTable ann_and_tom = scenario::students({{"Ann", "Lee"}, {"Tom", "Kay"}});
    const scenario::Result r =
        run_both(speech_setup(ann_and_tom, "Space \"n\" \"n\" \"Mia\" Enter \"Fox\" Enter \"y\" " + std::string(leave_keys)));
    EXPECT_EQ(r.status, 0);
    expect_said_with(r, {
        {num_lock_sentence, nullptr},
        {"Is this Ann Lee? Press y for yes, or n for no.", nullptr},
        {"Is this Tom Kay? Press y for yes, or n for no.", "Tom Kay ?"},
        {"Type your first name, and press Enter.", "Type your FIRST name, and press <Enter>:"},
        {"Type your last name, and press Enter.", "Type your LAST name, and press <Enter>:"},
        {"The name Mia Fox will be used in the program. Are you sure? Press y for yes, or n for no.",
         "will be used in the program. Are you sure? y/n"},
        {"Hello Mia!", nullptr},
        {main_menu_sentence, nullptr},
        {exit_sentence, nullptr},
        {"Goodbye", nullptr},
    });
}

TEST(ReadAloud, BlockSumsAreAskedInWordsWithPraiseAndTryAgain) {
    const auto block = [](arith_test::Tries tries) -> Answer {
        return [tries](const TraceEvents& trace) {
            const arith_test::Equation eq = arith_test::read_equation(trace);
            EXPECT_EQ(last_said(trace), equation_words(eq));
            return arith_test::script_tokens(arith_test::answer_keys(tries, eq.answer()));
        };
    };
    using arith_test::Tries;
    const scenario::Result r = play(ann_at(SLOT_ADD, 1), std::string(sign_in_keys) + " \"2\" \"1\"",
                                    {block(Tries::right), block(Tries::second_right), block(Tries::two_misses),
                                     block(Tries::right)},
                                    "Esc " + std::string(leave_keys));
    const std::vector<std::string> s = sentences(r.trace);
    // The praise as shown: it grows with the right answers; a miss is told once.
    std::vector<std::string> praise;
    for (const std::string& line : s)
        if (line.rfind("Yes!", 0) == 0 || line == "Please try again.") praise.push_back(line);
    EXPECT_EQ(praise, (std::vector<std::string>{"Yes!", "Please try again.", "Yes! Yes!", "Please try again.",
                                                "Yes! Yes! Yes!"}));
    // The typed digits are never said: every sentence holds words.
    for (const std::string& line : s) EXPECT_FALSE(arith_test::is_number(line)) << line;
}

TEST(ReadAloud, ColumnsFillInTheBoxAndTheDrillAreSaid) {
    using arith_test::Tries;
    const Answer column = [](const TraceEvents& trace) {
        const arith_test::Column c = arith_test::read_column(trace);
        EXPECT_EQ(last_said(trace), column_words(c));
        return arith_test::script_tokens(arith_test::answer_keys(Tries::right, c.answer()));
    };
    play(ann_at(SLOT_SUBTRACT, 7), std::string(sign_in_keys) + " \"2\" \"2\"", {column, column},
         "Esc " + std::string(leave_keys));

    // Fill in the box: the numbers of the column, top to bottom, added.
    const Answer fill = [](const TraceEvents& trace) {
        const int sum = arith_test::read_column_sum(trace);
        const std::string question = last_said(trace);
        static const std::regex words(R"(^(\d)(?: plus (\d)){2,3} equals\? Fill in the (ones box first|box)\.$)");
        EXPECT_TRUE(std::regex_match(question, words)) << question;
        int total = 0;
        static const std::regex digit(R"(\d)");
        for (std::sregex_iterator d(question.begin(), question.end(), digit), end; d != end; ++d)
            total += std::stoi(d->str());
        EXPECT_EQ(total, sum) << question;
        EXPECT_EQ(question.find("ones box first") != std::string::npos, sum > 9) << question;
        return arith_test::script_tokens(arith_test::fill_keys(arith_test::Plan::right, sum));
    };
    const scenario::Result filled = play(ann_at(SLOT_ADD, 8), std::string(sign_in_keys) + " \"2\" \"1\"",
                                         {fill, fill, fill, fill}, "Esc " + std::string(leave_keys));
    const std::vector<std::string> f = sentences(filled.trace);
    EXPECT_EQ(std::count(f.begin(), f.end(), "You got it!") + std::count(f.begin(), f.end(), "Yes!"),
              std::count_if(f.begin(), f.end(), [](const std::string& q) { return q.find("equals?") != q.npos; }) +
                  std::count(f.begin(), f.end(), "Now fill in the tens box."));

    // The drill of the table of 2: each line as it is shown.
    const scenario::Result drill =
        run_both(speech_setup(ann_at(SLOT_MULTIPLY, 2), std::string(sign_in_keys) + " \"2\" \"3\" \"2\" Space Space \"Q\""));
    const std::vector<std::string> d = sentences(drill.trace);
    const std::size_t at = scenario::index_of(d, "Which times table? Press 1, 2, 3, 4, or 5.");
    ASSERT_LT(at + 4, d.size());
    EXPECT_EQ(std::vector<std::string>(d.begin() + at, d.begin() + at + 4),
              (std::vector<std::string>{"Which times table? Press 1, 2, 3, 4, or 5.", "Press 2 again, or Q to quit.",
                                        "1 times 2 equals 2.", "2 times 2 equals 4."}));
}

TEST(ReadAloud, WordProblemsAreReadInFullWithTheNames) {
    StudentTable table = ann_at(SLOT_WORD_ADD, 1);
    // Names a teacher gave: the story says them as the screen shows them.
    for (int i = 0; i < 6; ++i) std::snprintf(table.records[0].word_problem_names[i], WORD_NAME_SIZE, "%s", "Zoe");
    const Answer story = [](const TraceEvents& trace) {
        std::vector<std::string> lines;
        std::size_t answer_line = 0;
        for (const trace::Event& e : trace)
            if (e.kind == "text" && e.x == 1 && e.text == "Answer =") answer_line = e.line;
        for (const trace::Event& e : trace)
            if (e.kind == "text" && e.x == 1 && e.line < answer_line && e.colour != 0) lines.push_back(e.text);
        EXPECT_GE(lines.size(), 3u);
        const std::string s1 = lines[lines.size() - 3], s2 = lines[lines.size() - 2], s3 = lines.back();
        EXPECT_EQ(last_said(trace), s1 + " " + s2 + " " + s3);
        static const std::regex has(R"(([A-Za-z]+) has (\d+) [a-z]+\.)");
        std::smatch m1, m2;
        EXPECT_TRUE(std::regex_match(s1, m1, has) && std::regex_match(s2, m2, has)) << s1 << " / " << s2;
        const int sum = std::stoi(m1[2]) + std::stoi(m2[2]);
        return "\"" + std::to_string(sum + 1) + "\" Enter \"" + std::to_string(sum) + "\" Enter";
    };
    const scenario::Result r = play(table, std::string(sign_in_keys) + " \"4\" \"1\"", {story, story, story, story},
                                    "Esc " + std::string(leave_keys));
    const std::vector<std::string> s = sentences(r.trace);
    EXPECT_EQ(std::count(s.begin(), s.end(), "Try again."), 4);
    EXPECT_EQ(std::count_if(s.begin(), s.end(), [](const std::string& line) { return line.rfind("Zoe has ", 0) == 0; }), 4)
        << "the teacher's names in the stories";
    // After each right answer: "Yes!" and the cheer's words, as they are shown.
    const std::vector<std::string> texts = r.text_strings();
    int cheers = 0;
    for (const std::string& line : s) {
        if (line.rfind("Yes! ", 0) != 0) continue;
        ++cheers;
        EXPECT_LT(scenario::index_of(texts, line.substr(5)), texts.size()) << line;
    }
    EXPECT_EQ(cheers, 4);
}

// The third area: each screen's question as it is put.
TEST(ReadAloud, MoreOrLessTimeAndFractionsAreSaid) {
    const StudentTable ann = scenario::students({{"Ann", "Lee"}});
    const std::string more_menu = "Press 1 for more or less. Press 2 to tell the time. Press 3 for fractions.";
    StudentTable at_level_2 = ann;
    at_level_2.records[0].progress[SLOT_TELL_TIME].level = 2;
    // Which is more: the two numbers as the screen shows them, left to right.
    {
        const scenario::Result r = scenario::run(speech_setup(ann, std::string(sign_in_keys) + " \"3\" \"1\" Space"));
        std::string shown;
        for (const scenario::TextEvent& e : r.texts())
            if (e.text.find("  or  ") != std::string::npos) shown = e.text;
        ASSERT_FALSE(shown.empty());
        const std::string left = shown.substr(0, shown.find(' ')), right = shown.substr(shown.rfind(' ') + 1);
        EXPECT_EQ(last_said(r.trace), "Which is more, " + left + " or " + right + "?");
    }
    // Telling the time: the demonstration's offer, then the question.
    {
        const scenario::Result r = scenario::run(speech_setup(at_level_2, std::string(sign_in_keys) + " \"3\" \"2\" \"n\""));
        const std::vector<std::string> s = sentences(r.trace);
        const std::size_t at = scenario::index_of(s, more_menu);
        ASSERT_LT(at + 2, s.size());
        EXPECT_EQ(s[at + 1], "See the clock demo? Press y for yes, or n for no.");
        EXPECT_EQ(s[at + 2], "What time is it? Type the hour.");
    }
    // The fractions lesson says its two first pages and names each fraction,
    // each page with the key that goes on; Cut the Pie names the piece.
    {
        const scenario::Result r = run_both(speech_setup(
            ann, std::string(sign_in_keys) + " \"3\" \"3\" Space Space Space Space Space Space \"4\" \"3\" Esc Esc " + leave_keys));
        const std::vector<std::string> s = sentences(r.trace);
        const std::size_t at = scenario::index_of(s, more_menu);
        ASSERT_LT(at + 9, s.size());
        EXPECT_EQ(std::vector<std::string>(s.begin() + at + 1, s.begin() + at + 10),
                  (std::vector<std::string>{"One whole, one half, one quarter, one eighth. Press the space bar.",
                                            "One whole is two halves. One whole is four quarters. Press the space bar.",
                                            "One Quarter. Press the space bar.", "One Third. Press the space bar.",
                                            "One Half. Press the space bar.", "Three Quarters. Press the space bar.",
                                            "How many pieces? Press 2 to 9, or Escape to stop.",
                                            "One quarter of the pie.", "One third of the pie."}));
    }
}

// F1, a key no screen uses, says the last question again wherever the
// program waits; it answers nothing and is never typed into an answer.
TEST(ReadAloud, F1RepeatsTheLastQuestion) {
    const scenario::Result r = scenario::run(speech_setup(scenario::students({{"Ann", "Lee"}}),
                                                          "Space F1 F1 \"y\" F1 " + std::string(leave_keys)));
    EXPECT_EQ(r.status, 0);
    const std::vector<std::string> s = sentences(r.trace);
    EXPECT_EQ(std::count(s.begin(), s.end(), "Is this Ann Lee? Press y for yes, or n for no."), 3);
    EXPECT_EQ(std::count(s.begin(), s.end(), main_menu_sentence), 2);
    EXPECT_TRUE(r.has_text("Hello again"));

    // In an answer: F1 between the digits, and the answer is still right.
    using arith_test::Tries;
    const Answer repeat_then_right = [](const TraceEvents& trace) {
        const arith_test::Equation eq = arith_test::read_equation(trace);
        return "F1 " + arith_test::script_tokens(arith_test::answer_keys(Tries::right, eq.answer()));
    };
    scenario::Setup setup = speech_setup(ann_at(SLOT_ADD, 1), std::string(sign_in_keys) + " \"2\" \"1\"");
    const scenario::Result waiting = scenario::run(setup);
    setup.keys += " " + repeat_then_right(waiting.trace) + " Esc";
    const scenario::Result answered = scenario::run(setup);
    const std::vector<std::string> a = sentences(answered.trace);
    const std::string question = last_said(waiting.trace);
    ASSERT_GE(a.size(), 3u);
    const std::size_t at = scenario::index_of(a, question);
    ASSERT_LT(at + 2, a.size());
    EXPECT_EQ(a[at + 1], question);
    EXPECT_EQ(a[at + 2], "Yes!");

    // Without speech F1 is an ordinary key: the answer is refused.
    setup.extra_args = {};
    const scenario::Result plain = scenario::run(setup);
    EXPECT_TRUE(sentences(plain.trace).empty());
    EXPECT_TRUE(plain.has_text("Please try again."));
}

} // namespace
