// SPDX-License-Identifier: GPL-3.0-or-later
// The graphics library's settings and modes: starting and closing the
// graphics, the adapters and their modes, errors, colours and styles. The
// library draws into the indexed framebuffer of the emulated screen.
#include "platform/graphics.h"

#include "platform/device.h"
#include "platform/graphics/context.h"
#include "platform/trace.h"

#include <cstring>

namespace gfx {

namespace detail {

using pc::detail::Screen;
using pc::detail::screen;

namespace {

// Highest graphics mode of each driver, indexed by driver number.
constexpr int highest_mode[] = {0, 4, 5, 1, 1, 3, 1, 0, 5, 2, 0};
constexpr int DRIVER_COUNT = 10;

// Line patterns: bit 15 is the first pixel of a line.
constexpr uint16_t line_patterns[] = {
    0xFFFF,  // SOLID_LINE
    0xCCCC,  // DOTTED_LINE: two on, two off
    0xFC78,  // CENTER_LINE: long and short dashes
    0xF8F8,  // DASHED_LINE: five on, three off
};
constexpr int USERBIT_LINE = 4;

// Fill patterns 0 to 11: eight rows from the top, bit 7 is the left column.
constexpr uint8_t fill_patterns[12][8] = {
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},  // empty: background
    {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},  // solid
    {0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00},  // horizontal lines
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // light slashes
    {0x07, 0x0E, 0x1C, 0x38, 0x70, 0xE0, 0xC1, 0x83},  // thick slashes
    {0xE0, 0x70, 0x38, 0x1C, 0x0E, 0x07, 0x83, 0xC1},  // thick backslashes
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // light backslashes
    {0xFF, 0x88, 0x88, 0x88, 0xFF, 0x88, 0x88, 0x88},  // light hatch
    {0xC3, 0xE7, 0x7E, 0x3C, 0x3C, 0x7E, 0xE7, 0xC3},  // heavy cross hatch
    {0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33},  // interleaving lines
    {0x80, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00},  // wide dots
    {0xAA, 0x00, 0x55, 0x00, 0xAA, 0x00, 0x55, 0x00},  // close dots
};

uint16_t line_pattern(const Settings& s) {
    return s.line_style == USERBIT_LINE ? static_cast<uint16_t>(s.user_pattern) : line_patterns[s.line_style];
}

void reset_settings(Context& g) {
    g.settings = Settings{};
    g.settings.colour = max_colour();
    g.settings.fill_colour = max_colour();
}

void clear_pixels() {
    Screen& s = screen();
    s.pixels.assign(static_cast<size_t>(s.width) * s.height, 0);
}

void to_text_screen() {
    Screen& s = screen();
    std::memset(s.text, ' ', sizeof s.text);
    s.cursor_row = 0;
    s.cursor_col = 0;
    if (s.graphics) {
        s.graphics = false;
        pc::detail::trace("mode text");
    }
    changed();
}

// A graphics mode starts afresh: a clear screen, the settings as they start
// and no work kept from before.
void to_graphics_screen(Context& g) {
    Screen& s = screen();
    pc::detail::Size size = pc::detail::adapter_size(s.adapter);
    s.width = size.width;
    s.height = size.height;
    s.graphics = true;
    clear_pixels();
    reset_settings(g);
    forget_kept(g);
    changed();
    pc::detail::trace("mode graphics");
}

} // namespace

Context& context() {
    static Context g;
    return g;
}

void forget_kept(Context& g) {
    for (Outline& o : g.outlines) o = Outline{};
    g.next_outline = 0;
    for (TextStrokes& t : g.texts) t = TextStrokes{};
    g.next_text = 0;
    for (uint64_t& key : g.texts_seen) key = 0;
    g.next_seen = 0;
    g.arc_offsets = std::vector<ArcOffset>{};
}

KeptCount kept_count(const Context& g) {
    KeptCount n{0, 0, 0, g.arc_offsets.capacity()};
    for (const Outline& o : g.outlines) n.outlines += o.r >= 0 || !o.points.empty();
    for (const TextStrokes& t : g.texts) n.texts += t.style.font != -1 || !t.vertices.empty();
    for (uint64_t key : g.texts_seen) n.texts_seen += key != 0;
    return n;
}

bool two_colour() { return pc::detail::adapter_is_two_colour(screen().adapter); }
int max_colour() { return two_colour() ? 1 : 15; }

// Colour numbers are taken by their low four bits on 16-colour screens; on
// two-colour screens every non-zero number is the foreground.
uint8_t ink(int colour) {
    if (two_colour()) return colour != 0 ? 1 : 0;
    return static_cast<uint8_t>(colour & 15);
}

void changed() { ++screen().version; }

Canvas screen_canvas() {
    Screen& s = screen();
    Canvas c;
    if (s.width > 0 && s.height > 0 && s.pixels.size() == static_cast<size_t>(s.width) * s.height) {
        c.px = s.pixels.data();
        c.w = s.width;
        c.h = s.height;
    }
    return c;
}

Pen pen_of(const Settings& s) { return Pen{ink(s.colour), line_pattern(s), s.thickness == THICK_WIDTH}; }

Filler filler_of(const Settings& s) {
    return Filler{ink(s.fill_colour), fill_patterns[s.fill_pattern], s.fill_pattern == SOLID_FILL,
                  s.fill_pattern == EMPTY_FILL};
}

} // namespace detail

using detail::Context;
using detail::context;
using detail::settings;
using pc::detail::Screen;
using pc::detail::screen;

// --- Set-up ----------------------------------------------------------------------

int registerdriver(int driver) {
    if (driver < 1 || driver > detail::DRIVER_COUNT) {
        context().result = grInvalidDriver;
        return grInvalidDriver;
    }
    return driver;
}

int registerfont(int font) {
    if (font != DEFAULT_FONT && font != TRIPLEX_FONT) {
        context().result = grInvalidFontNum;
        return grInvalidFontNum;
    }
    return font;
}

void initgraph(int* driver, int* mode, const char*) {
    Context& g = context();
    Screen& s = screen();
    int d = driver ? *driver : DETECT;
    if (d == DETECT) {
        d = s.adapter;
        if (d < 1 || d > detail::DRIVER_COUNT) {
            g.result = grNotDetected;
            if (driver) *driver = grNotDetected;
            return;
        }
        if (mode) *mode = detail::highest_mode[d];
    } else if (d < 1 || d > detail::DRIVER_COUNT) {
        g.result = grInvalidDriver;
        if (driver) *driver = grInvalidDriver;
        return;
    } else if (mode && (*mode < 0 || *mode > detail::highest_mode[d])) {
        g.result = grInvalidMode;
        return;
    }
    if (driver) *driver = d;
    s.adapter = d;
    g.driver = d;
    g.mode = mode ? *mode : detail::highest_mode[d];
    g.initialised = true;
    g.result = grOk;
    detail::to_graphics_screen(g);
}

int graphresult() {
    int r = context().result;
    context().result = grOk;
    return r;
}

const char* grapherrormsg(int code) {
    switch (code) {
    case grOk: return "No error";
    case grNoInitGraph: return "Graphics not started";
    case grNotDetected: return "No graphics adapter found";
    case grFileNotFound: return "Driver file not found";
    case grInvalidDriver: return "Not a known graphics driver";
    case grNoLoadMem: return "Not enough memory for the driver";
    case grNoScanMem: return "Not enough memory to fill";
    case grNoFloodMem: return "Not enough memory to flood fill";
    case grFontNotFound: return "Font file not found";
    case grNoFontMem: return "Not enough memory for the font";
    case grInvalidMode: return "Not a mode of this driver";
    case grError: return "Graphics error";
    case grIOerror: return "Graphics input or output error";
    case grInvalidFont: return "Not a usable font";
    case grInvalidFontNum: return "Not a known font number";
    default: return "Unknown graphics error";
    }
}

int getmaxx() { return screen().width - 1; }
int getmaxy() { return screen().height - 1; }
int getgraphmode() { return context().mode; }

void setgraphmode(int mode) {
    Context& g = context();
    if (!g.initialised) {
        g.result = grNoInitGraph;
        return;
    }
    if (mode < 0 || mode > detail::highest_mode[g.driver]) {
        g.result = grInvalidMode;
        return;
    }
    g.mode = mode;
    detail::to_graphics_screen(g);
}

void restorecrtmode() { detail::to_text_screen(); }

// The settings stay readable until the graphics start again, as before;
// the work kept goes now, with the screen's pixels.
void closegraph() {
    Context& g = context();
    g.initialised = false;
    detail::forget_kept(g);
    detail::to_text_screen();
    screen().pixels.clear();
}

void cleardevice() {
    cleartextboxes();
    detail::clear_pixels();
    settings().cp_x = settings().cp_y = 0;
    detail::changed();
    pc::detail::trace("clear");
}

void clearviewport() { cleardevice(); }

// --- Colours and styles ------------------------------------------------------------

void setcolor(int color) { settings().colour = color; }
int getcolor() { return settings().colour; }

void setfillstyle(int pattern, int color) {
    if (pattern < EMPTY_FILL || pattern > CLOSE_DOT_FILL) {
        context().result = grError;
        return;
    }
    settings().fill_pattern = pattern;
    settings().fill_colour = color;
}

void getfillsettings(FillSettings* out) {
    if (out) *out = {settings().fill_pattern, settings().fill_colour};
}

void setlinestyle(int style, unsigned pattern, int thickness) {
    if (style < SOLID_LINE || style > detail::USERBIT_LINE ||
        (thickness != NORM_WIDTH && thickness != THICK_WIDTH)) {
        context().result = grError;
        return;
    }
    // The pattern is sixteen pixels long; higher bits mean nothing.
    settings().line_style = style;
    settings().user_pattern = pattern & 0xFFFF;
    settings().thickness = thickness;
}

void getlinesettings(LineSettings* out) {
    if (!out) return;
    const detail::Settings& s = settings();
    *out = {s.line_style, detail::line_pattern(s), s.thickness};
}

} // namespace gfx
