// SPDX-License-Identifier: GPL-3.0-or-later
// The seven tunes written out note by note, as the program must play them,
// and compared with what the speaker sounds: each tune played on its own,
// and the tunes where the program plays them (the title screen, the
// greeting at sign-in, the praise after a good set).
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kit/sound.h"
#include "platform/speaker_clock.h"
#include "records/set_scoring.h"
#include "shell/session_state.h"
#include "support/records_fixture.h"
#include "support/scenario.h"
#include "support/screen_fixture.h"
#include "support/trace.h"

namespace {

using records_fixture::ticks_at;

// A tune as written: frequencies in hertz (0 a rest) and lengths in 1/700 s.
struct Written {
    const char* name;
    const TuneTable* played;
    std::vector<double> frequencies;
    std::vector<double> durations;
};

// `count` notes of 90 with the given exceptions (note number from 1, length).
std::vector<double> lengths(int count, double usual, std::vector<std::pair<int, double>> exceptions) {
    std::vector<double> out(static_cast<std::size_t>(count), usual);
    for (const auto& [note, length] : exceptions) out[static_cast<std::size_t>(note - 1)] = length;
    return out;
}

const std::vector<Written>& written_tunes() {
    static const std::vector<Written> tunes = {
        {"praise_tune_short", &praise_tune_short,
         {261.6, 349.2, 440, 523.3, 0, 440, 523.3},
         {90, 180, 180, 180, 90, 90, 360}},
        {"praise_tune_long", &praise_tune_long,
         {349.2, 349.2, 349.2, 0, 392, 0, 440, 440, 440, 0, 466.2, 0, 523.3, 523.3, 523.3, 0, 587.3,
          0, 698.5, 0, 587.3, 0, 698.5, 0, 466.2, 466.2, 466.2, 0, 523.3, 0, 587.3, 587.3, 587.3, 0,
          622.3, 0, 698.5, 698.5, 698.5, 0, 784, 0, 932.3, 0, 1175.8, 0, 932.3, 0, 1400.8, 0},
         lengths(50, 90, {{24, 180}, {47, 180}, {49, 540}, {50, 180}})},
        {"greeting_tune", &greeting_tune,
         {329.6, 0, 392, 0, 523.3, 0, 329.6, 392, 440, 392, 523.3, 587.3, 659.3, 698.5, 784},
         {180, 90, 180, 90, 360, 90, 90, 90, 90, 90, 90, 90, 90, 90, 180}},
        {"climb_tune", &climb_tune,
         {196, 220, 261.6, 293.7, 220, 261.6, 293.7, 329.6, 261.6, 329.6, 392, 440, 329.6, 392, 440, 523.3},
         lengths(16, 180, {})},
        {"set_end_tune", &set_end_tune,
         {261.6, 261.6, 392, 440, 466.2, 440, 523.3},
         {270, 90, 180, 180, 180, 180, 540}},
        {"all_right_tune", &all_right_tune,
         {261.6, 0, 261.6, 0, 329.6, 0, 329.6, 0, 392, 370, 392, 0, 523.3, 493.9, 523.3},
         {90, 90, 90, 135, 90, 90, 90, 135, 90, 90, 90, 90, 90, 90, 90}},
        {"title_tune", &title_tune,
         {392, 440, 523.3, 587.3, 659.3, 523.3, 587.3, 0, 392, 440, 523.3, 880, 784, 523.3, 587.3, 0,
          659.3, 698.5, 784, 1046.7, 0, 1046.7, 0, 1046.7, 1175.8, 1046.7, 1175.8, 1046.7, 659.3, 698.5,
          784, 1046.7, 0, 1046.7, 0, 1046.7, 1175.8, 1046.7, 1175.8, 1321.3},
         lengths(40, 135, {{6, 90}, {7, 360}, {14, 90}, {15, 360}, {16, 0}, {40, 360}})},
    };
    return tunes;
}

const Written& tune_named(const std::string& name) {
    for (const Written& w : written_tunes())
        if (name == w.name) return w;
    static const Written none{};
    return none;
}

// A sounding note: its whole hertz, when it starts (ticks from the start of
// the tune) and how many ticks it lasts.
struct TuneNote {
    int frequency;
    long long start, ticks;
    bool operator==(const TuneNote&) const = default;
};

std::ostream& operator<<(std::ostream& out, const TuneNote& n) {
    return out << n.frequency << " Hz at " << n.start << " for " << n.ticks;
}

// What the first `count` notes of a written tune sound like: every note
// lasts its length / 700 x 18.2 ticks, truncated; a rest and a note of no
// length sound nothing.
std::vector<TuneNote> expected_notes(const Written& w, std::size_t count) {
    std::vector<TuneNote> out;
    long long at = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const auto ticks = static_cast<long long>(w.durations[i] / 700 * 18.2);
        if (w.frequencies[i] > 18 && ticks > 0) out.push_back({static_cast<int>(w.frequencies[i]), at, ticks});
        at += ticks;
    }
    return out;
}

// The notes of a trace from its tone at index `first` of `tones` on, `count` of them.
std::vector<TuneNote> heard_notes(const std::vector<trace::Tone>& tones, std::size_t first, std::size_t count) {
    std::vector<TuneNote> out;
    if (first >= tones.size()) return out;
    const long long origin = ticks_at(tones[first].start);
    for (std::size_t i = first; i < tones.size() && out.size() < count; ++i) {
        const trace::Tone& t = tones[i];
        out.push_back({t.frequency, ticks_at(t.start) - origin, ticks_at(t.start + t.length) - ticks_at(t.start)});
    }
    return out;
}

// Index of the first tone from which `expected` is heard, note for note;
// tones.size() when it is not.
std::size_t find_tune(const std::vector<trace::Tone>& tones, const std::vector<TuneNote>& expected) {
    for (std::size_t first = 0; first + expected.size() <= tones.size(); ++first)
        if (heard_notes(tones, first, expected.size()) == expected) return first;
    return tones.size();
}

class TuneValues : public screen::HeadlessTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(start(""));
        pc::wait_for_tick(pc::clock_ticks() + 3);   // away from time 0
        pc::clear_trace();
    }
};

// Each tune played whole sounds its written notes for their written lengths
// and takes the written time; the table holds exactly the written values.
TEST_F(TuneValues, EachTuneSoundsAsWritten) {
    for (const Written& w : written_tunes()) {
        SCOPED_TRACE(w.name);
        ASSERT_EQ(w.frequencies.size(), w.durations.size());
        EXPECT_EQ(w.played->count, static_cast<int>(w.frequencies.size()));
        pc::clear_trace();
        const int32_t start = pc::clock_ticks();
        play_tune(*w.played);
        const int32_t end = pc::clock_ticks();

        std::vector<trace::Tone> tones = trace::sounded(screen::trace_events());
        std::erase_if(tones, [](const trace::Tone& t) { return t.length == 0; });
        const std::vector<TuneNote> expected = expected_notes(w, w.frequencies.size());
        ASSERT_FALSE(tones.empty());
        EXPECT_EQ(heard_notes(tones, 0, tones.size()), expected);
        long long total = 0;
        for (double d : w.durations) total += static_cast<long long>(d / 700 * 18.2);
        EXPECT_EQ(end - start, total);
        // Where the first sounding note starts after rests, it starts that late.
        EXPECT_EQ(ticks_at(tones[0].start) - start, expected[0].start);

        for (std::size_t i = 0; i < w.frequencies.size() && static_cast<int>(i) < w.played->count; ++i) {
            EXPECT_DOUBLE_EQ(w.played->frequencies[i], w.frequencies[i]) << "note " << i + 1;
            EXPECT_DOUBLE_EQ(w.played->durations[i], w.durations[i]) << "note " << i + 1;
        }
    }
}

// The praise after a good set is the short tune three times in four and the
// long one once in four, as written.
TEST_F(TuneValues, SetPraisePlaysTheWrittenTunes) {
    bool heard_long = false, heard_short = false;
    for (long start = 36000; start < 36040 && !(heard_long && heard_short); ++start) {
        pc::stop();
        pc::Settings settings = screen::headless_settings(gfx::VGA);
        settings.start_time_of_day = start;
        ASSERT_NO_FATAL_FAILURE(screen::start_headless(settings));
        screen::set_up_session();
        std::strcpy(session.first_name, "Ann");
        pc::srand(static_cast<unsigned>(pc::time_of_day()));
        const bool long_tune = pc::rand() % 4 == 0;
        pc::clear_trace();
        show_set_praise();
        const Written& w = tune_named(long_tune ? "praise_tune_long" : "praise_tune_short");
        const std::vector<trace::Tone> tones = trace::sounded(screen::trace_events());
        EXPECT_EQ(heard_notes(tones, 0, tones.size()), expected_notes(w, w.frequencies.size())) << w.name;
        (long_tune ? heard_long : heard_short) = true;
    }
    EXPECT_TRUE(heard_long);
    EXPECT_TRUE(heard_short);
}

// Through the whole program: the title screen ends with the title tune, and
// a student who signs in again is greeted with the greeting tune.
TEST(TunesInTheProgram, TitleAndGreeting) {
    scenario::Setup setup;
    setup.records = scenario::records_file(scenario::students({{"Ann", "Lee"}}));
    setup.keys = "Space \"y\" Esc \"y\"";
    const scenario::Result r = scenario::run(setup);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<trace::Tone> tones = trace::sounded(r.trace);

    const Written& title = tune_named("title_tune");
    const std::size_t title_at = find_tune(tones, expected_notes(title, title.frequencies.size()));
    ASSERT_LT(title_at, tones.size()) << "the title tune as written";
    scenario::TextEvent notice;
    ASSERT_TRUE(r.find_text("(Press any key to continue.)", &notice));
    EXPECT_LT(tones[title_at].line, notice.line);

    const Written& greeting = tune_named("greeting_tune");
    const std::size_t greeting_at = find_tune(tones, expected_notes(greeting, greeting.frequencies.size()));
    ASSERT_LT(greeting_at, tones.size()) << "the greeting tune as written";
    scenario::TextEvent hello;
    ASSERT_TRUE(r.find_text("Hello again", &hello));
    EXPECT_GT(tones[greeting_at].line, hello.line);
}

} // namespace
