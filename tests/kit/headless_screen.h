// Test support: the headless backend on a chosen adapter with the session
// set up as start-up leaves it, and readers for the trace and the screen.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/backend.h"
#include "platform/graphics.h"
#include "shell/session_state.h"
#include "shell/startup.h"

namespace kit_test {

// Starts the headless backend on the adapter with the key script, and sets
// the session up as start-up does (graphics settings, pauses, units).
inline void start_screen(int adapter, const std::string& keys = "") {
    pc::Settings settings;
    settings.headless = true;
    settings.adapter = adapter;
    settings.keys_text = keys;
    settings.trace_to_memory = true;
    std::string error;
    ASSERT_TRUE(pc::start(settings, &error)) << error;
    session = SessionState{};
    init_graphics();
    session.start_color_mode = session.color_mode;
    session.speed_factor = 100.0;
    session.problems_per_set = 4;
    session.unit_x = static_cast<int16_t>(session.max_x / 10);
    session.unit_y = static_cast<int16_t>(session.max_y / 12);
    gfx::settextjustify(gfx::CENTER_TEXT, gfx::CENTER_TEXT);
    gfx::setcolor(session.fg_color);
    pc::clear_trace();
}

// Fixture that stops the backend after each test.
class HeadlessTest : public ::testing::Test {
protected:
    void TearDown() override { pc::stop(); }
};

struct Event {
    unsigned long long t = 0;
    std::string kind;   // "tone", "silence", "text", "key", ...
    std::string args;   // the rest of the line
};

inline std::vector<Event> trace_events() {
    std::vector<Event> events;
    std::istringstream in(pc::trace_text());
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        Event e;
        fields >> e.t >> e.kind;
        std::getline(fields, e.args);
        if (!e.args.empty() && e.args[0] == ' ') e.args.erase(0, 1);
        events.push_back(e);
    }
    return events;
}

// A text event: the point, colour and string of one outtextxy.
struct TextDraw {
    unsigned long long t = 0;
    int x = 0, y = 0, colour = 0;
    std::string text;
};

inline std::vector<TextDraw> text_draws() {
    std::vector<TextDraw> out;
    for (const Event& e : trace_events()) {
        if (e.kind != "text") continue;
        TextDraw d;
        d.t = e.t;
        std::istringstream fields(e.args);
        fields >> d.x >> d.y >> d.colour;
        std::string rest;
        std::getline(fields, rest);
        size_t open = rest.find('"');
        size_t close = rest.rfind('"');
        if (open != std::string::npos && close > open) d.text = rest.substr(open + 1, close - open - 1);
        out.push_back(d);
    }
    return out;
}

// A tone with its start and length in virtual milliseconds.
struct Tone {
    unsigned long long start = 0;
    int frequency = 0;
    unsigned long long length = 0;
};

inline std::vector<Tone> tones() {
    std::vector<Tone> out;
    bool on = false;
    for (const Event& e : trace_events()) {
        if (e.kind != "tone" && e.kind != "silence") continue;
        if (on) out.back().length = e.t - out.back().start;
        on = e.kind == "tone";
        if (on) out.push_back({e.t, std::atoi(e.args.c_str()), 0});
    }
    return out;
}

inline std::vector<int> tone_frequencies() {
    std::vector<int> out;
    for (const Tone& t : tones()) out.push_back(t.frequency);
    return out;
}

// A pause of wait_ms(ms) lasts a whole number of clock ticks counted from
// the tick in progress: up to one tick shorter than its tick count.
inline ::testing::AssertionResult lasts_ticks(unsigned long long actual, int ticks, double ms) {
    const double tick = 1000 / 18.2;
    const double low = (ticks - 1) * tick, high = ticks * tick + 1;
    if (actual + 0.0 >= low && actual + 0.0 <= high) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual << " ms is not a pause of " << ms << " ms (" << ticks
                                         << " ticks: " << low << " to " << high << ")";
}

inline ::testing::AssertionResult lasts_pause(unsigned long long actual, double ms) {
    return lasts_ticks(actual, static_cast<int>(ms / 1000 * 18.2), ms);
}

// The whole screen, one colour index per pixel.
inline std::vector<unsigned> snapshot() {
    std::vector<unsigned> pixels;
    int w = gfx::getmaxx() + 1, h = gfx::getmaxy() + 1;
    pixels.reserve(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) pixels.push_back(gfx::getpixel(x, y));
    return pixels;
}

// Lit pixels (any non-zero colour) in a rectangle, both corners included.
inline int lit_in(int x1, int y1, int x2, int y2, int colour = -1) {
    int n = 0;
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x) {
            unsigned p = gfx::getpixel(x, y);
            if (colour < 0 ? p != 0 : p == static_cast<unsigned>(colour)) ++n;
        }
    return n;
}

// The colour index a colour number shows as on the running adapter.
inline unsigned shown_colour(int colour) {
    bool two_colour = session.graph_driver == gfx::CGA || session.graph_driver == gfx::HERCMONO ||
                      session.graph_driver == gfx::EGAMONO;
    if (two_colour) return colour != 0 ? 1u : 0u;
    return static_cast<unsigned>(colour) & 15u;
}

// The vertical size of a circle of radius 100 as the library draws it on
// the running adapter, over 100: its correction for the pixel shape.
inline double vertical_scale() {
    const int cx = 320, cy = gfx::getmaxy() / 2;
    int colour = gfx::getcolor();
    gfx::setcolor(15);
    gfx::circle(cx, cy, 100);
    int top = cy;
    while (top > 0 && gfx::getpixel(cx, top - 1) == 0) --top;
    --top;
    gfx::cleardevice();
    gfx::setcolor(colour);
    return (cy - top) / 100.0;
}

} // namespace kit_test
