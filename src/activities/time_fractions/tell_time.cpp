// SPDX-License-Identifier: GPL-3.0-or-later
// Telling the time: a clock shows a time on the hour or at a quarter hour
// and the child types the hours and the minutes; the clock demonstration
// that walks through every hour and quarter hour; the offer to see it.
#include "activities/time_fractions/clock.h"
#include "activities/time_fractions/time_fractions.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "kit/animation.h"
#include "kit/entry.h"
#include "kit/screen.h"
#include "kit/sound.h"
#include "kit/spoken.h"
#include "language/language.h"
#include "platform/speech.h"
#include "platform/console.h"
#include "platform/graphics.h"
#include "platform/speaker_clock.h"
#include "shell/session_state.h"

namespace {

// The word of an hour, 1 to 12, as the time in words says it; "" for
// another number.
const char* hour_word(int hour) {
    switch (hour) {
    // TRANSLATORS: an hour as the time in words says it, in the patterns of the quarter
    // hours ("{1} O'clock", "{1}-fifteen").
    case 1: return tr_context("hour", "One");
    case 2: return tr_context("hour", "Two");
    case 3: return tr_context("hour", "Three");
    case 4: return tr_context("hour", "Four");
    case 5: return tr_context("hour", "Five");
    case 6: return tr_context("hour", "Six");
    case 7: return tr_context("hour", "Seven");
    case 8: return tr_context("hour", "Eight");
    case 9: return tr_context("hour", "Nine");
    case 10: return tr_context("hour", "Ten");
    case 11: return tr_context("hour", "Eleven");
    case 12: return tr_context("hour", "Twelve");
    default: return "";
    }
}

// The time in words at each quarter of the hour: {1} is the hour's word, {2}
// the next hour's, for a language that says a time as before the next hour.
const char* const time_patterns[4] = {
    // TRANSLATORS: a time in words, written beside the clock (in half the screen's width)
    // and read aloud: {1} is the hour's word ("Seven"); {2}, the next hour's word ("Eight"),
    // is there for a language that says a time as before the next hour (English does not).
    N_("{1} O'clock"),
    // TRANSLATORS: a time in words: {1} is the hour's word; {2}, the next hour's, is there for
    // a language that needs it.
    N_("{1}-fifteen"),
    // TRANSLATORS: a time in words: {1} is the hour's word; {2}, the next hour's, is there for
    // a language that needs it (half before the next hour).
    N_("{1}-thirty"),
    // TRANSLATORS: a time in words: {1} is the hour's word; {2}, the next hour's, is there for
    // a language that needs it (a quarter to the next hour).
    N_("{1}-forty-five"),
};

// The time in words, written and said: room for a language's longer words.
constexpr size_t TIME_WORDS_SIZE = 64;

using gfx::CENTER_TEXT;

// What telling the time says aloud; the praise says the time in words as
// it is shown ("Seven-forty-five").
enum TellTimeSpoken {
    SAY_WHAT_TIME, SAY_MINUTES, SAY_DEMO_QUESTION, SAY_HOUR_AGAIN, SAY_MINUTES_AGAIN, SAY_RIGHT_TIME,
    SAY_DEMO_FIRST,
};
const char* const tell_time_spoken[] = {
    N_("What time is it? Type the hour."),
    N_("Now type the minutes."),
    // TRANSLATORS: read aloud; the keys stay y and n.
    N_("See the clock demo? Press y for yes, or n for no."),
    N_("Try again. Type the hour."),
    N_("Try again. Type the minutes."),
    // TRANSLATORS: read aloud: {1} is the time in words ("Seven-fifteen").
    N_("It is {1}."),
    // TRANSLATORS: read aloud: {1} is the time in words ("One O'clock").
    N_("{1}. Press the space bar for the next time, or Esc to stop."),
};

// The minutes asked again after a wrong try: said each time, as the hour is.
void ask_minutes_again() { ask_spoken(tr(tell_time_spoken[SAY_MINUTES_AGAIN])); }

constexpr int CLOCK_RADIUS = 150;
constexpr int TUNE_NOTES_FOR_TIME = 24;
constexpr int KEY_ESC = 27;

int clock_x() { return session.max_x / 4; }
int clock_y() { return session.max_y / 2; }

// One problem's screen points, from this screen's units.
struct TimeScreen {
    int hour_x, hour_y;      // the hour entry point
    int minute_x, minute_y;  // the minute entry point
};

TimeScreen time_screen() {
    const int ux = session.unit_x;
    const int uy = session.unit_y;
    return {ux * 8 + ux / 6, uy * 5, ux * 10 - ux / 4, uy * 5};
}

void draw_answer_boxes() {
    const int ux = session.unit_x;
    const int uy = session.unit_y;
    gfx::setlinestyle(gfx::SOLID_LINE, 0, gfx::THICK_WIDTH);
    gfx::rectangle(ux * 7 + ux / 2, uy * 4, ux * 9 - ux / 4, uy * 6 + uy / 4);
    gfx::rectangle(ux * 9 + ux / 8, uy * 4, ux * 10 + ux / 2 - ux / 8, uy * 6 + uy / 4);
}

// Blinks the question mark at the point, then reads up to three characters
// there. The boxes are drawn again afterwards when asked.
void ask_at(int x, int y, char* entry, bool redraw_boxes) {
    blink_cursor_until_key(x, y, pc::WANT_NUMBER);
    read_number_entry(x, y, 0, 2, entry);
    if (redraw_boxes) draw_answer_boxes();
}

// The time in words, e.g. "Seven-forty-five". Hours and kinds outside the
// tables give an empty text rather than reading past them.
void time_in_words(char (&words)[TIME_WORDS_SIZE], int hour, int time_kind) {
    words[0] = 0;
    if (hour < 1 || hour > 12 || time_kind < 0 || time_kind > 3) return;
    compose_spoken(words, sizeof words, tr(time_patterns[time_kind]), hour_word(hour), hour_word(hour % 12 + 1));
}

// "00" on the hour, otherwise the minutes in decimal.
void right_minutes_text(char (&text)[12], int time_kind) {
    if (time_kind == 0) {
        std::snprintf(text, sizeof text, "00");
    } else {
        std::snprintf(text, sizeof text, "%d", 15 * time_kind);
    }
}

void praise_start(const TimeScreen& s, const char* typed_minutes, const char* words) {
    ++session.set_right;
    draw_bold_text(s.minute_x, s.minute_y, 0, typed_minutes);
    beep(880, 40);
    set_text_scale(5);
    draw_bold_text(session.unit_x * 9, session.unit_y * 8, 0, words);
}

// The time in words and "Yes!", as the short praise shows them.
void say_short_praise(const char* words) {
    if (!pc::speech_on()) return;
    char sentence[SPOKEN_SIZE];
    // TRANSLATORS: read aloud as a right time is praised: {1} is the time in words.
    compose_spoken(sentence, sizeof sentence, tr("{1}! Yes!"), words);
    pc::say(sentence);
}

// Hours and minutes both right at once: the words, a cheer stepping across
// the screen, the smiling face and the start of the long praise tune.
void full_praise(const TimeScreen& s, const char* typed_minutes, const char* words) {
    praise_start(s, typed_minutes, words);
    const int colour = pc::rand() % 6 + 57;
    set_color_if_color(colour);
    const int repeats = pc::rand() % 3 + 1;
    char said[TIME_WORDS_SIZE + 16];
    // TRANSLATORS: read aloud before the cheer as a right time is praised: {1} is the time in
    // words.
    compose_spoken(said, sizeof said, tr("{1}!"), words);
    cheer_marquee(session.unit_x * 6, session.unit_y * 11, 5, "pick", repeats, said);
    draw_clock_smile(clock_x(), clock_y(), CLOCK_RADIUS);
    gfx::setcolor(session.fg_color);
    play_tune(praise_tune_long.frequencies, praise_tune_long.durations, TUNE_NOTES_FOR_TIME);
    wait_ms(session.speed_factor * 20);
}

// Right, but not both at the first try: the words and a coloured "Yes!".
void short_praise(const TimeScreen& s, const char* typed_minutes, const char* words, int colour) {
    praise_start(s, typed_minutes, words);
    set_color_if_color(colour);
    draw_bold_text(session.unit_x * 9, session.unit_y * 11, 0, tr("Yes!"));
    say_short_praise(words);
    gfx::setcolor(session.fg_color);
    beep(1280, 40);
    wait_ms(session.speed_factor * 20);
}

// Two wrong minutes: the typed minutes give way to the right ones.
// The right time in words, and the space bar: after two wrong tries.
void wait_space_bar_at_right_time(const char* words) {
    char sentence[SPOKEN_SIZE];
    compose_spoken(sentence, sizeof sentence, tr(tell_time_spoken[SAY_RIGHT_TIME]), words);
    wait_space_bar(3, sentence);
}

void show_right_minutes(const TimeScreen& s, const char* typed_minutes, int time_kind, const char* words) {
    beep(187, 40);
    gfx::setcolor(0);
    draw_bold_text(s.minute_x, s.minute_y, 0, typed_minutes);
    gfx::setcolor(session.fg_color);
    char minutes[12];
    right_minutes_text(minutes, time_kind);
    draw_bold_text(s.minute_x, s.minute_y, 0, minutes);
    wait_space_bar_at_right_time(words);
}

// The digital time and the words of one step of the demonstration, drawn
// in the current colour.
void draw_demo_texts(const char* digital, const char* words) {
    const int x = session.max_x / 4 * 3;
    set_text_scale(7);
    gfx::outtextxy(x, session.max_y / 12 * 5, digital);
    set_text_scale(4);
    gfx::outtextxy(x, session.max_y / 12 * 7, words);
}

// Shows one time of the demonstration and reads a key. False on Esc, which
// leaves the time on the screen; otherwise the texts are erased.
// `first`: the demonstration's first time, said with what the keys do.
bool show_demo_time(int hour, int minutes, bool first) {
    char digital[24];
    char words[TIME_WORDS_SIZE];
    if (minutes == 0) {
        std::snprintf(digital, sizeof digital, "%d:00", hour);
    } else {
        std::snprintf(digital, sizeof digital, "%d:%d", hour, minutes);
    }
    time_in_words(words, hour, minutes / 15);
    draw_demo_texts(digital, words);
    if (first)
        ask_spoken(tr(tell_time_spoken[SAY_DEMO_FIRST]), words);
    else
        pc::say(words);
    pc::expect_keys(pc::WANT_ANY | pc::WANT_ESC);
    if (pc::getch() == KEY_ESC) return false;
    gfx::setcolor(0);
    draw_demo_texts(digital, words);
    gfx::setcolor(session.fg_color);
    return true;
}

} // namespace

void run_tell_time(int hour, int time_kind) {
    gfx::clearviewport();
    pc::srand(static_cast<unsigned>(pc::time_of_day()));
    session.unit_x = static_cast<int16_t>(session.max_x / 12);
    session.unit_y = static_cast<int16_t>(session.max_y / 12);
    draw_title_tab(3);
    set_text_scale(4);

    const int cx = clock_x();
    const int cy = clock_y();
    const int minutes = 15 * time_kind;
    draw_clock_face(cx, cy, CLOCK_RADIUS, 4);
    draw_hour_hand(1, cx, cy, CLOCK_RADIUS, hour, minutes);
    draw_minute_hand(1, cx, cy, CLOCK_RADIUS, 3 * time_kind);

    gfx::settextjustify(CENTER_TEXT, CENTER_TEXT);
    gfx::outtextxy(session.unit_x * 9, session.unit_y * 2, tr("Tell the Time"));
    set_text_scale(8);
    draw_bold_text(session.unit_x * 9, session.unit_y * 5 - session.unit_y / 6, 0, ":");
    draw_answer_boxes();

    const TimeScreen s = time_screen();
    char words[TIME_WORDS_SIZE];
    time_in_words(words, hour, time_kind);
    // One buffer for every entry of the problem: hour, then minutes.
    char entry[5] = {};

    ask_spoken(tr(tell_time_spoken[SAY_WHAT_TIME]));
    ask_at(s.hour_x, s.hour_y, entry, true);
    if (typed_number(entry) == hour) {
        draw_bold_text(s.hour_x, s.hour_y, 0, entry);
        beep(880, 40);
        ask_spoken(tr(tell_time_spoken[SAY_MINUTES]));
        // Minutes right at once must be written with two digits.
        ask_at(s.minute_x, s.minute_y, entry, true);
        if (typed_number(entry) == minutes && std::strlen(entry) == 2) {
            full_praise(s, entry, words);
        } else {
            beep(187, 40);
            ask_minutes_again();
            ask_at(s.minute_x, s.minute_y, entry, true);
            if (typed_number(entry) == minutes && std::strlen(entry) == 2) {
                short_praise(s, entry, words, pc::rand() % 6 + 57);
            } else {
                show_right_minutes(s, entry, time_kind, words);
            }
        }
    } else {
        beep(187, 40);
        ask_spoken(tr(tell_time_spoken[SAY_HOUR_AGAIN]));
        ask_at(s.hour_x, s.hour_y, entry, true);
        if (typed_number(entry) == hour) {
            draw_bold_text(s.hour_x, s.hour_y, 0, entry);
            beep(880, 40);
            ask_spoken(tr(tell_time_spoken[SAY_MINUTES]));
            // After a second-try hour one digit will do for the minutes.
            ask_at(s.minute_x, s.minute_y, entry, false);
            if (typed_number(entry) == minutes && std::strlen(entry) < 3) {
                short_praise(s, entry, words, pc::rand() % 7 + 57);
            } else {
                beep(187, 40);
                ask_minutes_again();
                ask_at(s.minute_x, s.minute_y, entry, false);
                if (typed_number(entry) == minutes && std::strlen(entry) < 3) {
                    short_praise(s, entry, words, pc::rand() % 7 + 57);
                } else {
                    show_right_minutes(s, entry, time_kind, words);
                }
            }
        } else {
            // Two wrong hours: the right time is shown and the minutes not asked.
            beep(187, 40);
            gfx::setcolor(0);
            draw_bold_text(s.hour_x, s.hour_y, 0, entry);
            gfx::setcolor(session.fg_color);
            char hour_text[12];
            std::snprintf(hour_text, sizeof hour_text, "%d", hour);
            draw_bold_text(s.hour_x, s.hour_y, 0, hour_text);
            char minutes_text[12];
            right_minutes_text(minutes_text, time_kind);
            draw_bold_text(s.minute_x, s.minute_y, 0, minutes_text);
            wait_space_bar_at_right_time(words);
        }
    }

    session.unit_x = static_cast<int16_t>(session.max_x / 10);
    session.unit_y = static_cast<int16_t>(session.max_y / 12);
}

void run_clock_demo() {
    gfx::clearviewport();
    draw_title_tab(3);
    const int cx = clock_x();
    const int cy = clock_y();
    gfx::settextjustify(gfx::RIGHT_TEXT, CENTER_TEXT);
    // The face sets the justification back to centre for its numerals, so
    // the times and words stand centred on their points, clear of the clock.
    draw_clock_face(cx, cy, CLOCK_RADIUS, 4);
    draw_minute_hand(1, cx, cy, CLOCK_RADIUS, 12);

    set_text_scale(3);
    // TRANSLATORS: the clock demonstration's prompt, in the lower right part of the screen.
    gfx::outtextxy(session.max_x / 3 * 2, session.max_y / 12 * 11, tr("Press space-bar or Esc"));

    for (int h = 1; h <= 11; ++h) {
        draw_hour_hand(1, cx, cy, CLOCK_RADIUS, h, 0);
        beep(h * 40 + 440, 40);
        if (!show_demo_time(h, 0, h == 1)) return;
        draw_hour_hand(0, cx, cy, CLOCK_RADIUS, h, 0);
    }
    draw_minute_hand(0, cx, cy, CLOCK_RADIUS, 12);

    for (int h = 1; h <= 12; ++h) {
        for (int p = 0; p <= 9; p += 3) {
            draw_minute_hand(1, cx, cy, CLOCK_RADIUS, p);
            draw_hour_hand(1, cx, cy, CLOCK_RADIUS, h, 5 * p);
            beep(h * 40 + 440, 40);
            if (!show_demo_time(h, 5 * p, false)) return;
            draw_hour_hand(0, cx, cy, CLOCK_RADIUS, h, 5 * p);
            draw_minute_hand(0, cx, cy, CLOCK_RADIUS, p);
        }
    }
}

void offer_clock_demo() {
    const int16_t max_x = session.max_x;
    const int16_t max_y = session.max_y;
    gfx::clearviewport();
    draw_framed_panel(max_x / 4, max_y / 10 * 3, max_x / 4 * 3, max_y / 10 * 8, gfx::INTERLEAVE_FILL, 59);
    set_text_scale(4);
    gfx::settextjustify(CENTER_TEXT, CENTER_TEXT);
    // TRANSLATORS: in a panel half the screen's width.
    gfx::outtextxy(max_x / 2, max_y / 10 * 4 + max_y / 20, tr("See Clock Demo?"));
    // TRANSLATORS: the keys stay y and n.
    gfx::outtextxy(max_x / 2, max_y / 5 * 3, tr("y = yes    n = no"));
    ask_spoken(tr(tell_time_spoken[SAY_DEMO_QUESTION]));
    pc::expect_keys(pc::WANT_YES_NO);
    const int key = pc::getch();
    if (key == 'y' || key == 'Y') run_clock_demo();
}
