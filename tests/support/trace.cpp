// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/trace.h"

#include <cctype>
#include <cstdlib>

namespace trace {

namespace {

// The fields of one line; an event of kind "" when it does not start with a time.
Event read_line(const std::string& line, std::size_t number) {
    Event e;
    e.line = number;
    std::size_t pos = 0;
    while (pos < line.size() && std::isdigit(static_cast<unsigned char>(line[pos]))) ++pos;
    // A line counts as an event only when it starts with at least one digit followed by a space;
    // "abc" or a bare "12" keeps kind "", and its time stays 0.
    if (pos == 0 || pos >= line.size() || line[pos] != ' ') return e;
    e.ms = std::atoll(line.substr(0, pos).c_str());
    // The kind runs to the next space or to the end of the line: "52 silence" gives kind "silence"
    // with rest "", while "52 key 13" gives kind "key" with rest "13".
    const std::size_t kind_end = line.find(' ', pos + 1);
    e.kind = line.substr(pos + 1, kind_end == std::string::npos ? std::string::npos : kind_end - pos - 1);
    if (kind_end != std::string::npos) e.rest = line.substr(kind_end + 1);

    if (e.kind == "text") {
        const char* p = e.rest.c_str();
        char* end = nullptr;
        // Each strtol starts where the previous one stopped. "319 423 63 \"Yes!\"" gives x 319, y
        // 423 and colour 63, and the quoted part is left for the unquoting below.
        e.x = static_cast<int>(std::strtol(p, &end, 10));
        e.y = static_cast<int>(std::strtol(end, &end, 10));
        e.colour = static_cast<int>(std::strtol(end, &end, 10));
    } else if (e.kind == "tone" || e.kind == "key" || e.kind == "exit") {
        e.value = std::atoi(e.rest.c_str());
    }
    if (e.kind == "text" || e.kind == "print") {
        const std::size_t quote = e.rest.find('"');
        // The string is taken from the first quote in rest, so text and print events both get
        // their string, whatever fields come before it.
        if (quote != std::string::npos) e.text = unquote(e.rest.substr(quote));
    }
    return e;
}

} // namespace

std::ostream& operator<<(std::ostream& out, const Event& e) { return out << e.written(); }

std::vector<Event> parse(const std::string& text) {
    std::vector<Event> events;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        // The index passed is the number of events so far, so events[i].line == i holds. A
        // trailing newline adds no empty event, because pos then reaches the text's size; an empty
        // line within the text still becomes an event of kind "".
        events.push_back(read_line(text.substr(pos, end - pos), events.size()));
        pos = end + 1;
    }
    return events;
}

std::string unquote(const std::string& quoted) {
    std::string text;
    // The loop starts at 1 to skip the opening quote and stops at the first unescaped quote.
    // Without a closing quote it runs to the end of the string.
    for (std::size_t i = 1; i < quoted.size(); ++i) {
        const char c = quoted[i];
        if (c == '"') break;
        if (c == '\\' && i + 1 < quoted.size()) {
            const char next = quoted[++i];
            if (next == 'x' && i + 2 < quoted.size()) {
                text += static_cast<char>(std::strtol(quoted.substr(i + 1, 2).c_str(), nullptr, 16));
                i += 2;
            } else {
                text += next;
            }
            continue;
        }
        text += c;
    }
    return text;
}

std::vector<Event> of_kind(const std::vector<Event>& events, const std::string& kind) {
    std::vector<Event> out;
    for (const Event& e : events)
        if (e.kind == kind) out.push_back(e);
    return out;
}

std::vector<Event> texts(const std::vector<Event>& events) { return of_kind(events, "text"); }

std::vector<std::string> text_strings(const std::vector<Event>& events) {
    std::vector<std::string> out;
    for (const Event& e : texts(events)) out.push_back(e.text);
    return out;
}

std::vector<Event> speaker(const std::vector<Event>& events) {
    std::vector<Event> out;
    for (const Event& e : events)
        if (e.kind == "tone" || e.kind == "silence") out.push_back(e);
    return out;
}

std::vector<Tone> sounded(const std::vector<Event>& events) {
    std::vector<Tone> out;
    bool on = false;
    for (const Event& e : speaker(events)) {
        // Every speaker event ends the tone that is sounding. A tone at 12 followed by a silence
        // at 52 gets length 40, while the last tone with nothing after it keeps length 0 and ended
        // false.
        if (on) {
            out.back().length = e.ms - out.back().start;
            out.back().ended = true;
        }
        on = e.kind == "tone";
        if (on) out.push_back({e.line, e.ms, e.value, 0, false});
    }
    return out;
}

std::vector<int> frequencies(const std::vector<Tone>& tones) {
    std::vector<int> out;
    for (const Tone& t : tones) out.push_back(t.frequency);
    return out;
}

std::vector<Event> since_last_clear(const std::vector<Event>& events) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < events.size(); ++i)
        if (events[i].kind == "clear") start = i + 1;
    return {events.begin() + static_cast<long>(start), events.end()};
}

std::size_t find(const std::vector<Event>& events, const std::string& what, std::size_t from) {
    for (std::size_t i = from; i < events.size(); ++i)
        if (events[i].what() == what) return i;
    return events.size();
}

std::size_t count(const std::vector<Event>& events, const std::string& what, std::size_t from, std::size_t to) {
    std::size_t n = 0;
    // The loop checks both bounds, so the default `to` of SIZE_MAX simply means up to the end.
    for (std::size_t i = from; i < to && i < events.size(); ++i)
        if (events[i].what() == what) ++n;
    return n;
}

const Event* last_of(const std::vector<Event>& events, const std::string& kind) {
    // The test i-- > 0 walks down to index 0 without the unsigned index wrapping around.
    for (std::size_t i = events.size(); i-- > 0;)
        if (events[i].kind == kind) return &events[i];
    return nullptr;
}

int keys_read(const std::vector<Event>& events) { return static_cast<int>(of_kind(events, "key").size()); }

bool waits_for_key(const std::string& text) {
    // A last line without its newline may still be being written, so it is not taken as a wait.
    if (text.empty() || text.back() != '\n') return false;
    const std::vector<Event> events = parse(text);
    return !events.empty() && events.back().kind == "wait-key";
}

bool waits_after_keys(const std::string& text, int count) {
    return keys_read(parse(text)) == count && waits_for_key(text);
}

} // namespace trace
