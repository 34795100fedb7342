// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kit/sound.h"
#include "platform/backend.h"
#include "platform/speaker_clock.h"
#include "support/records_fixture.h"
#include "support/screen_fixture.h"
#include "support/trace.h"

namespace {

using records_fixture::ticks_at;
using trace::Event;

// Runs the headless backend with the trace kept in memory.
class SoundTest : public screen::HeadlessTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(start(""));
        pc::wait_for_tick(pc::clock_ticks() + 3);   // away from time 0
        pc::clear_trace();
    }

    // Speaker events of the trace since the last clear: tones and silences.
    static std::vector<Event> speaker_events() { return trace::speaker(screen::trace_events()); }
};

// One sounding note: its frequency and its length in clock ticks.
struct Note {
    int frequency;
    long long ticks;
    bool operator==(const Note&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Note& n) {
    return out << n.frequency << " Hz for " << n.ticks << " ticks";
}

// The notes heard, from the speaker events: a tone lasts until the next event.
std::vector<Note> heard_notes(const std::vector<Event>& events) {
    std::vector<Note> notes;
    for (const trace::Tone& t : trace::sounded(events))
        if (t.ended) notes.push_back({t.frequency, ticks_at(t.start + t.length) - ticks_at(t.start)});
    return notes;
}

TEST_F(SoundTest, BeepSoundsAtItsFrequencyForItsLength) {
    struct Case { int frequency, ms; bool heard; };
    const Case cases[] = {
        {880, 40, true},
        {280, 40, true},
        {19, 40, true},
        {18, 40, false},    // the speaker ignores 18 Hz and less ...
        {16, 40, false},    // ... but the beep still lasts its time
        {0, 250, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frequency);
        pc::clear_trace();
        const unsigned long long start = pc::now_ms();
        beep(c.frequency, c.ms);
        EXPECT_EQ(pc::now_ms() - start, static_cast<unsigned long long>(c.ms));
        const std::vector<Event> events = speaker_events();
        if (c.heard) {
            ASSERT_EQ(events.size(), 2u);
            EXPECT_EQ(events[0].kind, "tone");
            EXPECT_EQ(std::stoi(events[0].rest), c.frequency);
            EXPECT_EQ(events[1].kind, "silence");
            EXPECT_EQ(events[1].ms - events[0].ms, c.ms);
        } else {
            for (const Event& e : events) EXPECT_NE(e.kind, "tone");
        }
    }
}

// Pauses are whole clock ticks: ms / 1000 x 18.2, truncated.
TEST_F(SoundTest, WaitIsCountedInTicks) {
    struct Case { double ms; int ticks; };
    const Case cases[] = {{0, 0}, {50, 0}, {55, 1}, {100, 1}, {500, 9}, {3000, 54}, {5000, 91}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ms);
        const int32_t before = pc::clock_ticks();
        wait_ms(c.ms);
        EXPECT_EQ(pc::clock_ticks() - before, c.ticks);
    }
}

// A note of duration d lasts d / 700 x 18.2 ticks, truncated, and its
// frequency is truncated to whole hertz.
TEST_F(SoundTest, NoteLengthsInTicks) {
    struct Case { double frequency, duration; Note heard; };
    const Case cases[] = {
        {440, 90, {440, 2}},    {440, 135, {440, 3}}, {261.6, 180, {261, 4}},
        {523.3, 270, {523, 7}}, {440, 360, {440, 9}}, {1400.8, 540, {1400, 14}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.duration);
        pc::clear_trace();
        play_tune(&c.frequency, &c.duration, 1);
        const std::vector<Note> notes = heard_notes(speaker_events());
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_EQ(notes[0], c.heard);
    }
}

// A rest keeps the speaker off for its length and cuts off the note before
// it; the next note starts right after. The speaker is off at the end.
TEST_F(SoundTest, RestsAndTheEndOfATune) {
    const double frequencies[] = {261.6, 0, 523.3, 523.3};
    const double durations[] = {90, 135, 180, 540};
    const int32_t start = pc::clock_ticks();
    play_tune(frequencies, durations, 4);
    const std::vector<Event> events = speaker_events();
    const std::vector<Note> expected = {{261, 2}, {523, 4}, {523, 14}};
    EXPECT_EQ(heard_notes(events), expected);
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events[1].kind, "silence");
    EXPECT_EQ(ticks_at(events[2].ms) - ticks_at(events[1].ms), 3);
    EXPECT_EQ(events.back().kind, "silence");
    EXPECT_EQ(pc::clock_ticks() - start, 2 + 3 + 4 + 14);

    pc::clear_trace();
    play_tune(frequencies, durations, 0);
    for (const Event& e : speaker_events()) EXPECT_NE(e.kind, "tone");
}

// Playing the first n notes of a tune plays exactly notes 1 to n of its list.
TEST_F(SoundTest, PartOfATune) {
    struct Case { const TuneTable* tune; int count; };
    const Case cases[] = {{&praise_tune_long, 24}, {&climb_tune, 8}, {&title_tune, 40}, {&greeting_tune, 15}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        pc::clear_trace();
        const int32_t start = pc::clock_ticks();
        play_tune(c.tune->frequencies, c.tune->durations, c.count);
        std::vector<Note> expected;
        long long total = 0;
        for (int i = 0; i < c.count; ++i) {
            const auto ticks = static_cast<long long>(c.tune->durations[i] / 700 * 18.2);
            total += ticks;
            if (c.tune->frequencies[i] > 0 && ticks > 0)
                expected.push_back({static_cast<int>(c.tune->frequencies[i]), ticks});
        }
        // A note of length 0 sounds for no time at all.
        std::vector<Note> heard = heard_notes(speaker_events());
        std::erase_if(heard, [](const Note& n) { return n.ticks == 0; });
        EXPECT_EQ(heard, expected);
        EXPECT_EQ(pc::clock_ticks() - start, total);
    }
}

// The tunes' lengths and the notes that differ from the rest of their tune.
TEST(TuneData, LengthsAndMarkedNotes) {
    struct Length { const TuneTable* tune; int count; };
    const Length lengths[] = {
        {&praise_tune_short, 7}, {&praise_tune_long, 50}, {&greeting_tune, 15}, {&climb_tune, 16},
        {&set_end_tune, 7},      {&all_right_tune, 15},   {&title_tune, 40},
    };
    for (const Length& l : lengths) EXPECT_EQ(l.tune->count, l.count);

    struct Mark { const TuneTable* tune; int note; double frequency, duration; };  // note counted from 1
    const Mark marks[] = {
        {&praise_tune_long, 1, 349.2, 90},    {&praise_tune_long, 24, 0, 180},
        {&praise_tune_long, 25, 466.2, 90},   {&praise_tune_long, 47, 932.3, 180},
        {&praise_tune_long, 49, 1400.8, 540}, {&praise_tune_long, 50, 0, 180},
        {&title_tune, 6, 523.3, 90},          {&title_tune, 7, 587.3, 360},
        {&title_tune, 14, 523.3, 90},         {&title_tune, 15, 587.3, 360},
        {&title_tune, 16, 0, 0},              {&title_tune, 17, 659.3, 135},
        {&title_tune, 40, 1321.3, 360},       {&set_end_tune, 1, 261.6, 270},
        {&all_right_tune, 4, 0, 135},         {&all_right_tune, 10, 370, 90},
        {&greeting_tune, 5, 523.3, 360},      {&climb_tune, 16, 523.3, 180},
    };
    for (const Mark& m : marks) {
        SCOPED_TRACE(m.note);
        EXPECT_DOUBLE_EQ(m.tune->frequencies[m.note - 1], m.frequency);
        EXPECT_DOUBLE_EQ(m.tune->durations[m.note - 1], m.duration);
    }
}

}  // namespace
