// SPDX-License-Identifier: GPL-3.0-or-later
// Starting and leaving graphics: detection, modes, errors, settings reset,
// the work kept (outlines, text strokes) forgotten, and the events the
// graphics library reports for the trace.
#include "graphics_fixture.h"
#include "platform/graphics/context.h"
#include "platform/trace.h"

#include <cstring>
#include <memory>

using namespace gfx;
using graphics_test::GraphicsScreen;

namespace {

std::vector<std::string>* recorded_events = nullptr;

// A trace line without its time.
void record_event(const char* stamped) {
    const char* space = std::strchr(stamped, ' ');
    if (recorded_events) recorded_events->push_back(space ? space + 1 : stamped);
}

// Keeps the events the graphics library sends to the trace.
class RecordingBackend final : public pc::detail::Backend {
public:
    explicit RecordingBackend(std::vector<std::string>* events) {
        recorded_events = events;
        pc::detail::set_trace_sink(&record_event);
    }
    ~RecordingBackend() override {
        pc::detail::set_trace_sink(nullptr);
        recorded_events = nullptr;
    }
    int read_key() override { return 27; }
    bool key_waiting() override { return false; }
    void speaker(int) override {}
    uint64_t now_ms() override { return 0; }
    void sleep_until_ms(uint64_t) override {}
    long time_of_day() override { return 0; }
    void present() override {}
    int finish(int status) override { return status; }
};

class GraphicsModes : public GraphicsScreen {
protected:
    void TearDown() override {
        pc::detail::set_backend(nullptr);
        GraphicsScreen::TearDown();
    }
};

TEST_F(GraphicsModes, DetectionReportsTheAdapterOfTheSettings) {
    struct Row { int adapter, max_x, max_y, mode; };
    const Row rows[] = {
        {CGA, 639, 199, 4},   {MCGA, 639, 479, 5}, {EGA, 639, 349, 1},     {EGA64, 639, 199, 1},
        {EGAMONO, 639, 349, 3}, {IBM8514, 1023, 767, 1}, {HERCMONO, 719, 347, 0},
        {ATT400, 639, 399, 5}, {VGA, 639, 479, 2},  {PC3270, 719, 349, 0},
    };
    for (const Row& r : rows) {
        pc::detail::screen().adapter = r.adapter;
        int driver = DETECT, mode = -1;
        initgraph(&driver, &mode, "");
        EXPECT_EQ(graphresult(), grOk);
        EXPECT_EQ(driver, r.adapter);
        EXPECT_EQ(mode, r.mode);
        EXPECT_EQ(getgraphmode(), r.mode);
        EXPECT_EQ(getmaxx(), r.max_x);
        EXPECT_EQ(getmaxy(), r.max_y);
        EXPECT_TRUE(pc::detail::screen().graphics);
        // The library's first colour is the brightest the screen has.
        EXPECT_EQ(getcolor(), pc::detail::adapter_is_two_colour(r.adapter) ? 1 : 15);
        closegraph();
        EXPECT_FALSE(pc::detail::screen().graphics);
    }
}

TEST_F(GraphicsModes, NoAdapterIsAnErrorWithItsText) {
    for (int adapter : {0, 11, -3}) {
        pc::detail::screen().adapter = adapter;
        int driver = DETECT, mode = 0;
        initgraph(&driver, &mode, "");
        int r = graphresult();
        EXPECT_EQ(r, grNotDetected);
        EXPECT_EQ(graphresult(), grOk);  // read once, then cleared
        EXPECT_FALSE(pc::detail::screen().graphics);
        EXPECT_STRNE(grapherrormsg(r), grapherrormsg(grOk));
    }
    EXPECT_STREQ(grapherrormsg(grOk), "No error");
    for (int code = grIOerror; code <= grOk; ++code) EXPECT_GT(std::strlen(grapherrormsg(code)), 0u);
}

TEST_F(GraphicsModes, RegisteringDriversAndTheFontSucceeds) {
    for (int d : {CGA, HERCMONO, EGA, IBM8514}) EXPECT_GE(registerdriver(d), 0) << d;
    EXPECT_GE(registerfont(TRIPLEX_FONT), 0);
    EXPECT_EQ(graphresult(), grOk);
}

TEST_F(GraphicsModes, SetgraphmodeClearsAndResetsTheSettings) {
    start(VGA);
    setcolor(60);
    setfillstyle(HATCH_FILL, 58);
    setlinestyle(DASHED_LINE, 0, THICK_WIDTH);
    settextstyle(TRIPLEX_FONT, HORIZ_DIR, 7);
    settextjustify(CENTER_TEXT, CENTER_TEXT);
    moveto(100, 100);
    bar(0, 0, 50, 50);
    restorecrtmode();
    EXPECT_FALSE(pc::detail::screen().graphics);
    uint64_t version = pc::detail::screen().version;
    setgraphmode(getgraphmode());
    EXPECT_TRUE(pc::detail::screen().graphics);
    EXPECT_GT(pc::detail::screen().version, version);
    EXPECT_TRUE(lit_box().empty());
    EXPECT_EQ(getcolor(), 15);
    FillSettings fill{};
    getfillsettings(&fill);
    EXPECT_EQ(fill.pattern, SOLID_FILL);
    EXPECT_EQ(fill.color, 15);
    LineSettings line_settings{};
    getlinesettings(&line_settings);
    EXPECT_EQ(line_settings.linestyle, SOLID_LINE);
    EXPECT_EQ(line_settings.thickness, NORM_WIDTH);
    TextSettings text{};
    gettextsettings(&text);
    EXPECT_EQ(text.font, DEFAULT_FONT);
    EXPECT_EQ(text.charsize, 1);
    EXPECT_EQ(text.horiz, LEFT_TEXT);
    EXPECT_EQ(text.vert, TOP_TEXT);
    EXPECT_EQ(getx(), 0);
    setgraphmode(99);
    EXPECT_EQ(graphresult(), grInvalidMode);
}

// Draws what the library keeps work for: a circle (its outline), a stroked
// text twice (its strokes, and before that the note that it was seen) and
// an arc (the rounding table). Fails unless all of it was kept, so that the
// tests below cannot pass by keeping nothing in the first place.
void keep_some_work() {
    circle(200, 150, 40);
    arc(300, 150, 10, 200, 30);
    settextstyle(TRIPLEX_FONT, HORIZ_DIR, 4);
    outtextxy(100, 300, "Well done");
    outtextxy(100, 340, "Well done");
    outtextxy(100, 380, "Try again");
    const gfx::detail::KeptCount kept = gfx::detail::kept_count(gfx::detail::context());
    EXPECT_GE(kept.outlines, 1);
    EXPECT_GE(kept.texts, 1);
    EXPECT_GE(kept.texts_seen, 2);
    EXPECT_GT(kept.arc_offsets, 0u);
}

void expect_nothing_kept(const char* after) {
    const gfx::detail::KeptCount kept = gfx::detail::kept_count(gfx::detail::context());
    EXPECT_EQ(kept.outlines, 0) << after;
    EXPECT_EQ(kept.texts, 0) << after;
    EXPECT_EQ(kept.texts_seen, 0) << after;
    EXPECT_EQ(kept.arc_offsets, 0u) << after;
}

// Whatever one session of the graphics kept is gone once they close, once
// they start again without closing, and once a mode starts again.
TEST_F(GraphicsModes, StartingAndClosingForgetTheKeptWork) {
    start(VGA);
    keep_some_work();
    closegraph();
    expect_nothing_kept("closegraph");

    start(VGA);
    expect_nothing_kept("initgraph after closegraph");
    keep_some_work();
    start(CGA);
    expect_nothing_kept("initgraph without closegraph");

    keep_some_work();
    setgraphmode(getgraphmode());
    expect_nothing_kept("setgraphmode");
}

// A text drawn once before closegraph and once after is drawn once in each
// session, so it is not kept: the note that it was seen went too. Its
// pixels are those of a text drawn for the first time.
TEST_F(GraphicsModes, ATextSeenBeforeClosingIsNewAfterwards) {
    start(VGA);
    settextstyle(TRIPLEX_FONT, HORIZ_DIR, 4);
    setcolor(YELLOW);
    outtextxy(120, 200, "Count the apples");
    const std::vector<uint8_t> first = pixels();
    closegraph();

    start(VGA);
    settextstyle(TRIPLEX_FONT, HORIZ_DIR, 4);
    setcolor(YELLOW);
    outtextxy(120, 200, "Count the apples");
    EXPECT_EQ(gfx::detail::kept_count(gfx::detail::context()).texts, 0);
    EXPECT_EQ(pixels(), first);
}

TEST_F(GraphicsModes, EventsForTheTrace) {
    std::vector<std::string> events;
    pc::detail::set_backend(std::make_unique<RecordingBackend>(&events));
    start(EGA);
    setcolor(63);
    outtextxy(10, 20, "Hi \"you\"");
    settextstyle(TRIPLEX_FONT, HORIZ_DIR, 0);
    setcolor(0);
    outtextxy(-5, 300, "a\\b");
    cleardevice();
    clearviewport();
    restorecrtmode();
    outtextxy(1, 2, "not in graphics");
    restorecrtmode();  // already showing text: nothing changes
    setgraphmode(getgraphmode());
    setcolor(58);
    outtextxy(3, 4, "\x82t\xE9");
    closegraph();
    const std::vector<std::string> expected = {
        "mode graphics",
        "text 10 20 63 \"Hi \\\"you\\\"\"",
        "text -5 300 0 \"a\\\\b\"",
        "clear",
        "clear",
        "mode text",
        "mode graphics",
        "text 3 4 58 \"\\x82t\\xE9\"",
        "mode text",
    };
    EXPECT_EQ(events, expected);
}

TEST_F(GraphicsModes, EveryDrawingChangesTheVersion) {
    start(VGA);
    std::vector<void (*)()> draws = {
        [] { line(1, 1, 5, 5); },        [] { lineto(9, 9); },
        [] { rectangle(1, 1, 5, 5); },   [] { bar(1, 1, 5, 5); },
        [] { bar3d(1, 1, 5, 5, 0, 1); }, [] { circle(50, 50, 5); },
        [] { arc(50, 50, 0, 90, 5); },   [] { pieslice(50, 50, 0, 90, 5); },
        [] { putpixel(3, 3, 4); },       [] { outtextxy(5, 5, "x"); },
        [] { cleardevice(); },           [] { clearviewport(); },
        [] {
            unsigned char image[4 + 4] = {2, 0, 2, 0, 1, 2, 3, 4};
            putimage(0, 0, image, COPY_PUT);
        },
    };
    for (size_t i = 0; i < draws.size(); ++i) {
        uint64_t before = pc::detail::screen().version;
        draws[i]();
        EXPECT_GT(pc::detail::screen().version, before) << "drawing " << i;
    }
}

} // namespace
