// SPDX-License-Identifier: GPL-3.0-or-later
// Which is more through the real program: sets at several levels, the two
// praise ladders, the second try and the blocks after two misses.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "activities/time_fractions/third_area_play.h"

using namespace third_area;

namespace {

// The numbers of one problem as placed on the screen.
struct Shown {
    int left = -1, right = -1;
    int larger() const { return std::max(left, right); }
    int smaller() const { return std::min(left, right); }
};

bool parse_problem(const std::string& text, Shown* out) {
    int a = 0, b = 0;
    if (std::sscanf(text.c_str(), "%d  or  %d", &a, &b) != 2) return false;
    if (text != std::to_string(a) + "  or  " + std::to_string(b)) return false;
    *out = {a, b};
    return true;
}

// Every problem of a run, in order (each is drawn bold, so four times).
std::vector<Shown> problems_of(const scenario::Result& r) {
    std::vector<Shown> out;
    std::size_t after = 0;
    for (const scenario::TextEvent& t : r.texts()) {
        if (t.text == "Which is more?") after = t.line;
        Shown s;
        if (after != 0 && parse_problem(t.text, &s)) {
            out.push_back(s);
            after = 0;
        }
    }
    return out;
}

Shown last_problem(const scenario::Result& r) {
    const std::vector<Shown> all = problems_of(r);
    return all.empty() ? Shown{} : all.back();
}

// The praise lines shown, in order.
std::vector<std::string> praise_lines(const scenario::Result& r) {
    std::vector<std::string> out;
    for (const scenario::TextEvent& t : shown_texts(r))
        if (t.text.rfind("Yes!", 0) == 0) out.push_back(t.text);
    return out;
}

const std::vector<int> set_end_tune = {261, 261, 392, 440, 466, 440, 523};
const std::vector<int> two_praise_beeps = {880, 1080};

const char more_or_less[] = "\"3\" \"1\" Space ";  // the entry and the end of the tens and ones

TEST(WhichIsMore, FourRightAnswersClimbTheLadderAndRaiseTheLevel) {
    struct Case {
        const char* what;
        const char* first_try;  // keys before the right answer; "" answers at once
        std::vector<std::string> ladder;
    };
    const Case cases[] = {
        {"right at once", "", {"Yes!", "Yes! Yes!", "Yes! Yes!", "Yes! Yes! Ann !"}},
        // Enter alone reads as 0, which is never the larger number.
        {"Enter alone first", "Enter ", {"Yes!", "Yes! Yes!", "Yes! Yes! Yes!", "Yes! Yes! Yes! Ann !"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const StudentTable before = ann_at(SLOT_MORE_OR_LESS, 1);
        const scenario::Result r = play(
            setup_for(before, more_or_less), 4,
            [&](int, const scenario::Setup&, const scenario::Result& probe) {
                return c.first_try + typed(std::to_string(last_problem(probe).larger()));
            },
            leave_and_save);
        ASSERT_EQ(r.status, 0) << r.err;

        const std::vector<Shown> problems = problems_of(r);
        ASSERT_EQ(problems.size(), 4u);
        for (const Shown& p : problems) {
            EXPECT_GE(p.smaller(), 1);
            EXPECT_LE(p.smaller(), 5);
            EXPECT_GE(p.larger(), 6);
            EXPECT_LE(p.larger(), 9);
        }
        EXPECT_EQ(praise_lines(r), c.ladder);

        // Two beeps for the first three right answers, the set's end tune for
        // the fourth; a miss first sounds 230 and 150 Hz.
        std::vector<scenario::TextEvent> lines;
        for (const scenario::TextEvent& t : shown_texts(r))
            if (t.text.rfind("Yes!", 0) == 0) lines.push_back(t);
        scenario::TextEvent set_praise;
        ASSERT_TRUE(r.find_text("Very good, Ann", &set_praise));
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const std::size_t end = i + 1 < lines.size() ? lines[i + 1].line : set_praise.line;
            std::vector<int> heard = frequencies(tones_between(r, lines[i].line, end));
            heard.resize(std::min<std::size_t>(heard.size(), i < 3 ? 2 : 7));
            EXPECT_EQ(heard, i < 3 ? two_praise_beeps : set_end_tune) << "praise " << i + 1;
        }
        const bool misses = std::string(c.first_try) != "";
        int tries_again = 0;
        for (const scenario::TextEvent& t : shown_texts(r)) tries_again += t.text == "Please try again.";
        EXPECT_EQ(tries_again, misses ? 4 : 0);

        const ProgressSlot was = before.records[0].progress[SLOT_MORE_OR_LESS];
        const ProgressSlot now = r.table().records[0].progress[SLOT_MORE_OR_LESS];
        EXPECT_EQ(now.level, 2);
        EXPECT_EQ(now.right, was.right + 4);
        EXPECT_EQ(now.tried, was.tried + 4);
    }
}

TEST(WhichIsMore, TwoMissesShowTheAnswerAndTheBlocksAndCountNothing) {
    const StudentTable before = ann_at(SLOT_MORE_OR_LESS, 1);
    std::vector<Shown> asked;
    // The smaller number, then Enter alone, which sends the same text again.
    const scenario::Result r = play(
        setup_for(before, more_or_less), 4,
        [&](int, const scenario::Setup&, const scenario::Result& probe) {
            asked.push_back(last_problem(probe));
            return typed(std::to_string(asked.back().smaller())) + "Enter Space";
        },
        leave_and_save);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(praise_lines(r).empty());

    // After each problem's second Enter: the larger number in bold, then the
    // space-bar prompt that ends the problem.
    std::vector<std::size_t> enters;
    for (std::size_t i = 0; i < r.trace.size(); ++i)
        if (r.trace[i].what() == "key 13") enters.push_back(i);
    ASSERT_EQ(enters.size(), 8u);
    for (std::size_t p = 0; p < 4; ++p) {
        SCOPED_TRACE(p + 1);
        const std::vector<scenario::TextEvent> after = shown_texts(r, enters[p * 2 + 1]);
        ASSERT_GE(after.size(), 5u);
        for (int k = 0; k < 4; ++k) EXPECT_EQ(after[k].text, std::to_string(asked[p].larger()));
        EXPECT_EQ(after[4].text, "Press space-bar");
    }

    const ProgressSlot was = before.records[0].progress[SLOT_MORE_OR_LESS];
    const ProgressSlot now = r.table().records[0].progress[SLOT_MORE_OR_LESS];
    EXPECT_EQ(now.level, 1);
    EXPECT_EQ(now.right, was.right);
    EXPECT_EQ(now.tried, was.tried + 4);
}

TEST(WhichIsMore, LevelsOutsideTheTableAreCappedAtFiveWithNoLowerBound) {
    struct Case {
        int level;
        int counts_to;     // the last count of the tens and ones before the set
        int plays_at;      // the level of the numbers drawn
        int level_after;   // four right answers add one to the stored level
    };
    const Case cases[] = {{9, 37, 5, 10}, {0, 12, 0, 1}, {5, 37, 5, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        const StudentTable before = ann_at(SLOT_MORE_OR_LESS, c.level);
        const scenario::Result r = play(
            setup_for(before, more_or_less), 4,
            [](int, const scenario::Setup&, const scenario::Result& probe) {
                return typed(std::to_string(last_problem(probe).larger()));
            },
            leave_and_save);
        ASSERT_EQ(r.status, 0) << r.err;

        // The counting beeps rise by 20 Hz a count from 187 Hz.
        scenario::TextEvent heading, first_problem;
        ASSERT_TRUE(r.find_text("Tens and Ones", &heading));
        ASSERT_TRUE(r.find_text("Which is more?", &first_problem));
        const std::vector<int> counting = frequencies(tones_between(r, heading.line, first_problem.line));
        const auto heard = [&](int n) {
            return std::find(counting.begin(), counting.end(), 187 + 20 * n) != counting.end();
        };
        EXPECT_TRUE(heard(c.counts_to));
        EXPECT_FALSE(heard(c.counts_to + 1));

        const std::vector<Shown> problems = problems_of(r);
        ASSERT_EQ(problems.size(), 4u);
        for (const Shown& p : problems) {
            if (c.plays_at == 5) {
                // Both numbers in the same decade pair: 36..39 and 41..44 plus 0 to 30.
                const int decade = (p.smaller() - 36) / 10 * 10;
                EXPECT_GE(p.smaller() - 36 - decade, 0);
                EXPECT_LE(p.smaller() - 36 - decade, 3);
                EXPECT_GE(p.larger() - 41 - decade, 0);
                EXPECT_LE(p.larger() - 41 - decade, 3);
                EXPECT_LE(decade, 30);
            } else {
                EXPECT_EQ(p.left, 0);
                EXPECT_EQ(p.right, 0);
            }
        }
        EXPECT_EQ(r.table().records[0].progress[SLOT_MORE_OR_LESS].level, c.level_after);
    }
}

} // namespace
