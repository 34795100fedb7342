// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a headless trace: one event a line, "TIME KIND REST", as the
// headless backend writes it (TIME in virtual milliseconds since the start).
//
//   12 tone 880                  the speaker sounds 880 Hz
//   52 silence                   the speaker stops
//   52 text 319 423 63 "Yes!"    a text drawn at (319, 423) in colour 63
//   52 print "Press any key"     a line on the text screen
//   52 clear                     the screen cleared
//   52 mode text                 the text screen shown ("mode graphics": back)
//   52 wait-key                  the program waits for a key
//   1052 key 13                  a key read (its byte)
//   1052 exit 0                  the program ends with its status
//
// Strings are quoted with \" \\ and \xNN; the reader gives them unquoted.
//
//   const std::vector<trace::Event> events = trace::parse(pc::trace_text());
//   for (const trace::Tone& t : trace::sounded(events)) ...
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace trace {

struct Event {
    std::size_t line = 0;    // the event's line in the trace, counted from 0
    long long ms = 0;        // virtual milliseconds
    std::string kind;        // "text", "tone", "silence", "key", "wait-key", ...; "" for a line unread
    std::string rest;        // what follows the kind, as written ("" when nothing does)
    int x = 0, y = 0, colour = 0;  // where a text is drawn, and in which colour
    std::string text;        // the string of a text or print, unquoted
    int value = 0;           // the number of a tone, key or exit

    // The event as written after its time: "key 27", "mode text", "clear".
    std::string what() const { return rest.empty() ? kind : kind + " " + rest; }
    // The whole line as the trace holds it: "1052 key 27".
    std::string written() const { return std::to_string(ms) + " " + what(); }
};

// The line as the trace holds it, for messages.
std::ostream& operator<<(std::ostream& out, const Event& e);

// Every line of the trace text, in order: events[i].line == i.
std::vector<Event> parse(const std::string& text);

// A quoted string as the trace writes it, from its opening quote on, unquoted.
std::string unquote(const std::string& quoted);

// The events of one kind, in order.
std::vector<Event> of_kind(const std::vector<Event>& events, const std::string& kind);

// The texts drawn, in order.
std::vector<Event> texts(const std::vector<Event>& events);
// Their strings.
std::vector<std::string> text_strings(const std::vector<Event>& events);

// The speaker's events: tones and silences.
std::vector<Event> speaker(const std::vector<Event>& events);

// A tone of the speaker: it sounds from its event until the next speaker
// event (a silence or another tone); one with none after it has not ended.
struct Tone {
    std::size_t line = 0;    // the trace line of the tone
    long long start = 0;     // ms
    int frequency = 0;
    long long length = 0;    // ms; 0 while it has not ended
    bool ended = false;
};
std::vector<Tone> sounded(const std::vector<Event>& events);
std::vector<int> frequencies(const std::vector<Tone>& tones);

// The events after the last screen clear (all of them when there was none).
std::vector<Event> since_last_clear(const std::vector<Event>& events);

// Index of the first event at or after `from` that is written as `what`
// ("clear", "key 27"); events.size() when there is none.
std::size_t find(const std::vector<Event>& events, const std::string& what, std::size_t from = 0);
// How many events from index `from` up to (not including) `to` are written as `what`.
std::size_t count(const std::vector<Event>& events, const std::string& what, std::size_t from = 0,
                  std::size_t to = SIZE_MAX);

// The last event of a kind; nullptr when there is none.
const Event* last_of(const std::vector<Event>& events, const std::string& kind);

// How many keys were read.
int keys_read(const std::vector<Event>& events);

// Whether the trace, as far as it is written, ends with the program waiting
// for a key (its last line written whole).
bool waits_for_key(const std::string& text);
// And whether it waits there after reading `count` keys.
bool waits_after_keys(const std::string& text, int count);

} // namespace trace
