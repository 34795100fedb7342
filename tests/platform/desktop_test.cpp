// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop backend: keys and typed text as keyboard bytes, the 4:3
// picture in the window, the speaker's square wave, and whole runs in a
// window under a virtual X server with the sound written to a file.
#include "kit/sound.h"
#include "platform/backend.h"
#include "platform/speech.h"
#include "platform/console.h"
#include "platform/desktop/desktop.h"
#include "platform/desktop/tone.h"
#include "platform/device.h"
#include "platform/graphics.h"
#include "platform/speaker_clock.h"
#include "support/subprocess.h"
#include "support/test_paths.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace pc::detail;

namespace {

// The program's own window opened on `adapter`, read aloud on with `speech`.
::testing::AssertionResult window_started(int adapter, bool speech = false) {
    pc::Settings settings;
    settings.headless = false;
    settings.adapter = adapter;
    settings.speech = speech;
    std::string error;
    if (pc::start(settings, &error)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << error;
}

// ---- Keys ----------------------------------------------------------------

TEST(DesktopKeys, KeyPressesGiveTheirBytes) {
    struct Case {
        SDL_Scancode key;
        uint16_t mods;
        std::vector<int> bytes;
        bool fullscreen;
        bool drop_text;
    };
    const uint16_t NUM = KMOD_NUM;
    const Case cases[] = {
        {SDL_SCANCODE_RETURN, 0, {13}, false, false},
        {SDL_SCANCODE_KP_ENTER, NUM, {13}, false, false},
        {SDL_SCANCODE_BACKSPACE, 0, {8}, false, false},
        {SDL_SCANCODE_ESCAPE, 0, {27}, false, false},
        {SDL_SCANCODE_TAB, 0, {9}, false, false},
        {SDL_SCANCODE_UP, 0, {0, 72}, false, false},
        {SDL_SCANCODE_DOWN, NUM, {0, 80}, false, false},
        {SDL_SCANCODE_LEFT, 0, {0, 75}, false, false},
        {SDL_SCANCODE_RIGHT, 0, {0, 77}, false, false},
        {SDL_SCANCODE_HOME, 0, {0, 71}, false, false},
        {SDL_SCANCODE_PAGEUP, 0, {0, 73}, false, false},
        {SDL_SCANCODE_END, 0, {0, 79}, false, false},
        {SDL_SCANCODE_PAGEDOWN, 0, {0, 81}, false, false},
        {SDL_SCANCODE_INSERT, 0, {0, 82}, false, false},
        {SDL_SCANCODE_DELETE, 0, {0, 83}, false, false},
        {SDL_SCANCODE_F1, 0, {0, 59}, false, false},
        {SDL_SCANCODE_F10, 0, {0, 68}, false, false},
        {SDL_SCANCODE_F9, KMOD_LALT, {0, 112}, false, false},
        {SDL_SCANCODE_F9, KMOD_RALT | NUM, {0, 112}, false, false},
        {SDL_SCANCODE_F1, KMOD_LSHIFT, {0, 84}, false, false},
        {SDL_SCANCODE_F1, KMOD_LCTRL, {0, 94}, false, false},
        // Alt+Enter switches full screen and is not a key of the program.
        {SDL_SCANCODE_RETURN, KMOD_LALT, {}, true, false},
        {SDL_SCANCODE_KP_ENTER, KMOD_RALT, {}, true, false},
        // The key pad: digits come as typed text with Num Lock on; with it
        // off (or Shift held) the keys are the extended keys under the digits.
        {SDL_SCANCODE_KP_8, NUM, {}, false, false},
        {SDL_SCANCODE_KP_8, 0, {0, 72}, false, true},
        {SDL_SCANCODE_KP_8, NUM | KMOD_LSHIFT, {0, 72}, false, true},
        {SDL_SCANCODE_KP_2, 0, {0, 80}, false, true},
        {SDL_SCANCODE_KP_4, 0, {0, 75}, false, true},
        {SDL_SCANCODE_KP_6, 0, {0, 77}, false, true},
        {SDL_SCANCODE_KP_7, 0, {0, 71}, false, true},
        {SDL_SCANCODE_KP_9, 0, {0, 73}, false, true},
        {SDL_SCANCODE_KP_1, 0, {0, 79}, false, true},
        {SDL_SCANCODE_KP_3, 0, {0, 81}, false, true},
        {SDL_SCANCODE_KP_0, 0, {0, 82}, false, true},
        {SDL_SCANCODE_KP_PERIOD, 0, {0, 83}, false, true},
        {SDL_SCANCODE_KP_5, 0, {}, false, true},
        {SDL_SCANCODE_KP_0, NUM, {}, false, false},
        // Keys with characters come as typed text only.
        {SDL_SCANCODE_A, 0, {}, false, false},
        {SDL_SCANCODE_SPACE, 0, {}, false, false},
        {SDL_SCANCODE_1, KMOD_LSHIFT, {}, false, false},
    };
    for (const Case& c : cases) {
        const KeyBytes k = translate_key(c.key, c.mods);
        std::vector<int> got(k.bytes, k.bytes + k.count);
        const std::string what = std::string(SDL_GetScancodeName(c.key)) + " mods " + std::to_string(c.mods);
        EXPECT_EQ(got, c.bytes) << what;
        EXPECT_EQ(k.toggle_fullscreen, c.fullscreen) << what;
        EXPECT_EQ(k.drop_next_text, c.drop_text) << what;
    }
}

TEST(DesktopKeys, TypedTextInThePcCharacterSet) {
    struct Case {
        const char* utf8;
        std::string bytes;
    };
    const Case cases[] = {
        {"a", "a"},
        {"Az 09+-*/.", "Az 09+-*/."},
        {"\xC3\xA9", "\x82"},                  // e acute
        {"\xC3\xBC", "\x81"},                  // u diaeresis
        {"\xC3\x84", "\x8E"},                  // A diaeresis
        {"\xC3\x9F", "\xE1"},                  // sharp s
        {"\xC2\xBD", "\xAB"},                  // one half
        {"\xC3\xB1", "\xA4"},                  // n tilde
        {"\xC2\xA0", "\xFF"},                  // no-break space
        {"\xE2\x82\xAC", ""},                  // euro sign: not in the set
        {"\xC3\xB5", ""},                      // o tilde: not in the set
        {"\xF0\x9F\x98\x80", ""},              // emoji
        {"a\xE2\x82\xAC" "b\xC3\xA9", "ab\x82"},
        {"\xFF" "a\xC3", "a"},                 // broken UTF-8 is dropped
    };
    for (const Case& c : cases) EXPECT_EQ(text_to_bytes(c.utf8), c.bytes) << c.utf8;
}

// ---- Picture -------------------------------------------------------------

TEST(DesktopPicture, EveryAdapterFillsA4By3Picture) {
    struct Case {
        int screen_width;
        SDL_Point picture;
    };
    const Case cases[] = {
        {640, {640, 480}},     // VGA, EGA (350 lines), CGA's 640-pixel mode
        {320, {640, 480}},     // CGA's 320-pixel mode
        {720, {720, 540}},     // Hercules
        {1024, {1024, 768}},   // 8514
    };
    for (const Case& c : cases) {
        const SDL_Point p = picture_size(c.screen_width);
        EXPECT_EQ(p.x, c.picture.x) << c.screen_width;
        EXPECT_EQ(p.y, c.picture.y) << c.screen_width;
    }
}

// Resized, the window keeps every pixel of the screen one size: the picture
// is the largest whole multiple that fits, with bars around it, while that
// shows at least two thirds of what the window could; otherwise (a laptop's
// screen) and in a window smaller than the picture, the largest rectangle of
// its shape, scaled sharply.
TEST(DesktopPicture, TheLargestWholeMultipleCentredInTheWindow) {
    struct Case {
        int w, h, picture_w, picture_h;
        SDL_Rect r;
    };
    const Case cases[] = {
        {640, 480, 640, 480, {0, 0, 640, 480}},
        {1280, 960, 640, 480, {0, 0, 1280, 960}},
        {960, 720, 640, 480, {160, 120, 640, 480}},      // one and a half: once, with bars all round
        {1279, 960, 640, 480, {0, 0, 1279, 959}},        // a pixel short of twice: scaled
        {1024, 768, 640, 480, {0, 0, 1024, 768}},         // once would leave 3/8 unused: scaled
        {1366, 768, 640, 480, {171, 0, 1024, 768}},       // a laptop's screen
        {1600, 900, 640, 480, {200, 0, 1200, 900}},
        {1280, 1024, 640, 480, {0, 32, 1280, 960}},       // twice fills 15/16: whole
        {1000, 600, 640, 480, {180, 60, 640, 480}},      // wide window
        {800, 1200, 640, 480, {80, 360, 640, 480}},      // tall window
        {1920, 1080, 640, 480, {320, 60, 1280, 960}},    // full screen on the commonest screen
        {2560, 1440, 640, 480, {320, 0, 1920, 1440}},
        {1440, 1080, 720, 540, {0, 0, 1440, 1080}},      // Hercules, twice
        {1366, 768, 1024, 768, {171, 0, 1024, 768}},     // 8514
        // Smaller than the picture: the largest rectangle of its shape.
        {500, 400, 640, 480, {0, 12, 500, 375}},
        {320, 240, 640, 480, {0, 0, 320, 240}},
        {400, 240, 640, 480, {40, 0, 320, 240}},
    };
    for (const Case& c : cases) {
        const SDL_Rect r = picture_rect(c.w, c.h, c.picture_w, c.picture_h);
        const std::string what = std::to_string(c.picture_w) + " in " + std::to_string(c.w) + "x" + std::to_string(c.h);
        EXPECT_EQ(r.x, c.r.x) << what;
        EXPECT_EQ(r.y, c.r.y) << what;
        EXPECT_EQ(r.w, c.r.w) << what;
        EXPECT_EQ(r.h, c.r.h) << what;
    }
}

TEST(DesktopPicture, WindowOpensAtTheLargestWholeMultipleThatFitsTheWorkArea) {
    struct Case {
        int picture_w, picture_h, area_w, area_h, frame_w, frame_h;
        int w, h;
    };
    const Case cases[] = {
        // Work areas of common screens, without a frame (no window manager).
        {640, 480, 1920, 1080, 0, 0, 1280, 960},
        {640, 480, 1366, 768, 0, 0, 1024, 768},     // once is too small: scaled to the height
        {640, 480, 1280, 800, 0, 0, 1066, 800},
        {640, 480, 1600, 900, 0, 0, 1200, 900},
        {640, 480, 800, 600, 0, 0, 640, 480},
        {640, 480, 1280, 1024, 0, 0, 1280, 960},
        {640, 480, 2560, 1440, 0, 0, 1920, 1440},
        {640, 480, 3840, 2160, 0, 0, 2560, 1920},
        // A top panel and a title bar: 1080 less 27 less 37 still holds twice.
        {640, 480, 1920, 1053, 2, 39, 1280, 960},
        // A frame that takes the last row or column: twice no longer fits,
        // and once would be too small: the room's largest 4:3, scaled.
        {640, 480, 1920, 1001, 2, 41, 1280, 960},
        {640, 480, 1920, 1000, 2, 41, 1278, 959},
        {640, 480, 1282, 1100, 2, 41, 1280, 960},
        {640, 480, 1281, 1100, 2, 41, 1279, 959},
        {720, 540, 1920, 1080, 0, 0, 1440, 1080},    // Hercules
        {1024, 768, 1366, 768, 0, 0, 1024, 768},     // 8514
        // A work area smaller than the picture: the largest 4:3 that fits.
        {1024, 768, 800, 600, 0, 0, 800, 600},
        {640, 480, 800, 480, 0, 30, 600, 450},
        {640, 480, 600, 800, 0, 0, 600, 450},
    };
    for (const Case& c : cases) {
        const SDL_Point size = opening_window_size(c.picture_w, c.picture_h, c.area_w, c.area_h, c.frame_w, c.frame_h);
        const std::string what = std::to_string(c.picture_w) + " on " + std::to_string(c.area_w) + "x" +
                                 std::to_string(c.area_h) + " framed " + std::to_string(c.frame_w) + "x" +
                                 std::to_string(c.frame_h);
        EXPECT_EQ(size.x, c.w) << what;
        EXPECT_EQ(size.y, c.h) << what;
    }
}

// The first row of a picture scaled by the sharp scaler.
std::vector<uint32_t> scaled_row(const std::vector<uint32_t>& source, int source_w, int source_h, int dest_w,
                                 int dest_h) {
    std::vector<uint32_t> scaled(static_cast<size_t>(dest_w) * static_cast<size_t>(dest_h));
    SharpScaler scaler;
    scaler.scale(source.data(), source_w, source_h, scaled.data(), dest_w, dest_h);
    // Every row is the same as the first: the pictures here are columns.
    for (int y = 1; y < dest_h; y += 37)
        EXPECT_TRUE(std::equal(scaled.begin(), scaled.begin() + dest_w, scaled.begin() + static_cast<ptrdiff_t>(y) * dest_w))
            << "row " << y;
    return std::vector<uint32_t>(scaled.begin(), scaled.begin() + dest_w);
}

// Sharp scaling on the sizes a laptop gives: an edge between two colours
// blends in one scaled column at most, wherever it stands (plain smoothing
// spreads it over two or three), and a line one pixel wide never fades
// below half its brightness; at a whole multiple nothing blends.
TEST(DesktopPicture, SharpScalingBlendsOnlyWhereTwoPixelsMeet) {
    struct Case {
        int source_w, source_h, dest_w, dest_h;
        int most_blended;   // scaled columns of an edge that are neither colour, at most
    };
    const Case cases[] = {
        {640, 480, 1024, 768, 1},    // 1366x768
        {640, 480, 1200, 900, 1},    // 1600x900
        {640, 350, 1024, 768, 1},    // EGA's 350 lines in the same picture
        {320, 200, 1200, 900, 1},    // CGA
        {640, 480, 1280, 960, 0},    // a whole multiple: blocks, nothing blended
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.source_w) + "x" + std::to_string(c.source_h) + " to " +
                     std::to_string(c.dest_w) + "x" + std::to_string(c.dest_h));
        for (int at = c.source_w / 2 - 5; at <= c.source_w / 2 + 5; ++at) {
            std::vector<uint32_t> edge(static_cast<size_t>(c.source_w * c.source_h));
            std::vector<uint32_t> line(edge.size());
            for (int y = 0; y < c.source_h; ++y)
                for (int x = 0; x < c.source_w; ++x) {
                    edge[static_cast<size_t>(y * c.source_w + x)] = x < at ? 0x000000 : 0xffffff;
                    line[static_cast<size_t>(y * c.source_w + x)] = x == at ? 0xffffff : 0x000000;
                }
            const std::vector<uint32_t> e = scaled_row(edge, c.source_w, c.source_h, c.dest_w, c.dest_h);
            EXPECT_LE(std::count_if(e.begin(), e.end(), [](uint32_t p) { return p != 0 && p != 0xffffff; }),
                      c.most_blended)
                << "edge at " << at;
            EXPECT_TRUE(std::is_sorted(e.begin(), e.end())) << "edge at " << at;
            const std::vector<uint32_t> l = scaled_row(line, c.source_w, c.source_h, c.dest_w, c.dest_h);
            EXPECT_GE(*std::max_element(l.begin(), l.end()) & 0xff, 0x80u) << "line at " << at;
        }
    }
}

// Smaller than the picture, and sizes down to one pixel: no pixel is read
// outside the source, and a one-colour picture stays that colour.
TEST(DesktopPicture, SharpScalingAnySizeReadsOnlyThePicture) {
    const std::vector<uint32_t> grey(640 * 350, 0x808080);
    for (const SDL_Point size : {SDL_Point{1, 1}, SDL_Point{2, 3}, SDL_Point{500, 375}, SDL_Point{641, 481},
                                 SDL_Point{3840, 2160}}) {
        std::vector<uint32_t> scaled(static_cast<size_t>(size.x * size.y), 0);
        SharpScaler scaler;
        scaler.scale(grey.data(), 640, 350, scaled.data(), size.x, size.y);
        EXPECT_TRUE(std::all_of(scaled.begin(), scaled.end(), [](uint32_t p) { return p == 0x808080; }))
            << size.x << "x" << size.y;
    }
}

// ---- Speaker -------------------------------------------------------------

struct ToneFound {
    int tones = 0;          // stretches of sound separated by silence
    int samples = 0;        // length of the first
    double hertz = 0;       // its frequency, from the spacing of its zero crossings
};

ToneFound find_tones(const std::vector<int16_t>& s, int rate) {
    ToneFound f;
    size_t i = 0;
    while (i < s.size()) {
        if (s[i] == 0) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < s.size() && s[end] != 0) ++end;
        if (++f.tones == 1) {
            f.samples = static_cast<int>(end - i);
            std::vector<size_t> crossings;
            for (size_t k = i; k + 1 < end; ++k)
                if ((s[k] > 0) != (s[k + 1] > 0)) crossings.push_back(k);
            if (crossings.size() >= 2)
                f.hertz = (crossings.size() - 1) / 2.0 /
                          (static_cast<double>(crossings.back() - crossings.front()) / rate);
        }
        i = end;
    }
    return f;
}

// The device asks for blocks at its own rhythm; a tone still lasts exactly
// as long as the program kept it on, at exactly its frequency.
TEST(DesktopSpeaker, ToneLastsItsTimeAtItsFrequency) {
    struct Case {
        const char* rhythm;
        std::vector<int> block_gaps_us;   // time between requests, repeated
        int stall_us;                     // the sound thread held up once, just before the tone
        int frequency;
        int expected_tones;
        int tolerance_samples;
    };
    const Case cases[] = {
        {"steady", {10000}, 0, 880, 1, 2},
        {"late and uneven", {10000, 14000, 11000, 16000, 10500}, 0, 880, 1, 2},
        {"early", {9000}, 0, 880, 1, 3 * 48},
        {"held up past the whole tone", {10000}, 300000, 880, 1, 2},
        {"held up during the tone", {10000}, 25000, 880, 1, 2},
        {"low note", {10000}, 0, 107, 1, 2},
        {"high note", {12000}, 0, 2000, 1, 2},
        {"18 Hz is silent", {10000}, 0, 18, 0, 0},
        {"16 Hz is silent", {10000}, 0, 16, 0, 0},
    };
    const int rate = 48000;
    const int block = 480;
    for (const Case& c : cases) {
        ToneTrack track(rate);
        std::vector<int16_t> samples;
        int64_t now = 0;
        size_t gap = 0;
        bool on = false, off = false, stalled = false;
        // The program: tone on at 1000 ms, off 40 ms later.
        while (now < 2000000) {
            if (!on && now >= 1000000) {
                track.change(1000000, c.frequency);
                on = true;
            }
            if (!off && now >= 1040000) {
                track.change(1040000, 0);
                off = true;
            }
            std::vector<int16_t> out(block);
            track.render(out.data(), block, now);
            samples.insert(samples.end(), out.begin(), out.end());
            now += c.block_gaps_us[gap++ % c.block_gaps_us.size()];
            if (!stalled && now >= 995000) {
                now += c.stall_us;
                stalled = true;
            }
        }
        const ToneFound f = find_tones(samples, rate);
        ASSERT_EQ(f.tones, c.expected_tones) << c.rhythm;
        if (c.expected_tones == 0) continue;
        EXPECT_NEAR(f.samples, 40 * rate / 1000, c.tolerance_samples) << c.rhythm;
        EXPECT_NEAR(f.hertz, c.frequency, c.frequency * 0.01) << c.rhythm;
        EXPECT_TRUE(track.idle()) << c.rhythm;
    }
}

// ---- Whole runs in a window ------------------------------------------------

// Child side: started by the window test below through the test program
// itself, under the virtual X server.
std::string child_dir;

void child_window_closed() {
    std::ofstream(child_dir + "/closed") << "closed\n";
    pc::end_program(0);
}

TEST(DesktopChild, DISABLED_DrawBeepAndWaitForTheClose) {
    const char* dir = std::getenv("TALLYBROOK_DESKTOP_CHILD");
    ASSERT_NE(dir, nullptr);
    child_dir = dir;
    ASSERT_TRUE(window_started(gfx::EGA));
    int driver = gfx::DETECT;
    int mode = 0;
    gfx::initgraph(&driver, &mode, "");
    gfx::setfillstyle(gfx::SOLID_FILL, gfx::BLUE);
    gfx::bar(0, 0, 319, 174);
    gfx::setfillstyle(gfx::SOLID_FILL, gfx::LIGHTRED);
    gfx::bar(320, 175, 639, 349);
    beep(880, 40);
    pc::on_window_close(&child_window_closed);
    {
        std::ofstream(child_dir + "/ready.part") << getpid() << "\n";
    }
    fs::rename(child_dir + "/ready.part", child_dir + "/ready");
    pc::getch();          // the window's close ends the program from here
    pc::end_program(4);   // a key came instead
}

// Types the characters as the window's text events, all at once.
void type_in_window(const char* text) {
    for (const char* p = text; *p; ++p) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        e.text.text[0] = *p;
        SDL_PushEvent(&e);
    }
}

std::string keys_waiting() {
    std::string got;
    while (pc::kbhit()) got += static_cast<char>(pc::getch());
    return got;
}

// Twenty keys typed at once: the buffer keeps fifteen and beeps for the rest.
// Then three keys are typed before a question is put and two after it.
TEST(DesktopChild, DISABLED_FullBufferAndKeysTypedBeforeAQuestion) {
    const char* dir = std::getenv("TALLYBROOK_DESKTOP_CHILD");
    ASSERT_NE(dir, nullptr);
    ASSERT_TRUE(window_started(gfx::VGA));
    type_in_window("abcdefghijklmnopqrst");
    const std::string first = keys_waiting();
    type_in_window("uvw");
    pc::flush_keys();
    type_in_window("xy");
    const std::string second = keys_waiting();
    pc::delay(300);   // the beep reaches the sound device
    std::ofstream(std::string(dir) + "/keys.txt") << first << "|" << second;
    pc::end_program(0);
}

// A key as the window system gives it: pressed, repeated while held (each
// repeat with its text again, as for a real key), released.
void hold_key(SDL_Scancode scancode, const char* text, int repeats) {
    SDL_Event e{};
    for (int i = 0; i <= repeats; ++i) {
        e = SDL_Event{};
        e.type = SDL_KEYDOWN;
        e.key.state = SDL_PRESSED;
        e.key.repeat = i > 0;
        e.key.keysym.scancode = scancode;
        e.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
        SDL_PushEvent(&e);
        if (text != nullptr) {
            e = SDL_Event{};
            e.type = SDL_TEXTINPUT;
            std::snprintf(e.text.text, sizeof e.text.text, "%s", text);
            SDL_PushEvent(&e);
        }
    }
    e = SDL_Event{};
    e.type = SDL_KEYUP;
    e.key.state = SDL_RELEASED;
    e.key.keysym.scancode = scancode;
    SDL_PushEvent(&e);
}

// Held keys act once: Esc held through twenty repeats, a letter through
// five, then the same letter and Esc pressed again are new keys.
TEST(DesktopChild, DISABLED_HeldKeysActOnce) {
    const char* dir = std::getenv("TALLYBROOK_DESKTOP_CHILD");
    ASSERT_NE(dir, nullptr);
    ASSERT_TRUE(window_started(gfx::VGA));
    hold_key(SDL_SCANCODE_ESCAPE, nullptr, 20);
    hold_key(SDL_SCANCODE_A, "a", 5);
    hold_key(SDL_SCANCODE_A, "a", 0);
    hold_key(SDL_SCANCODE_ESCAPE, nullptr, 3);
    hold_key(SDL_SCANCODE_1, "1", 2);
    std::ofstream(std::string(dir) + "/keys.txt") << keys_waiting();
    pc::end_program(0);
}

// A beep, a silence long enough for the sound device to be closed, and a
// second beep that opens it again.
TEST(DesktopChild, DISABLED_BeepsAroundALongSilence) {
    ASSERT_TRUE(window_started(gfx::VGA));
    int driver = gfx::DETECT;
    int mode = 0;
    gfx::initgraph(&driver, &mode, "");
    beep(880, 40);
    // Twice the two seconds after which the device closes: the close comes
    // in this silence also when the sound thread is held up on a busy machine.
    pc::delay(4000);
    beep(440, 60);
    pc::delay(300);   // the beep reaches the sound device
    pc::end_program(0);
}

// Read aloud: a long sentence, cut off after a moment by a short one; then
// the program waits long enough for the long one to have ended on its own.
TEST(DesktopChild, DISABLED_SaysASentenceAndCutsItOff) {
    ASSERT_TRUE(window_started(gfx::VGA, true));
    pc::say("Tom has 12 crayons. Mia has 7 crayons. How many crayons do they have together? "
            "Type the answer, and press Enter.");
    pc::delay(600);
    pc::say("Goodbye");
    pc::delay(6000);
    pc::end_program(0);
}

// One word problem said to its end (bench/speech_figures.sh records it).
TEST(DesktopChild, DISABLED_SaysAWordProblem) {
    ASSERT_TRUE(window_started(gfx::VGA, true));
    pc::say("Tom has 12 crayons. Mia has 7 crayons. How many crayons do they have together?");
    pc::delay(8000);
    pc::end_program(0);
}

struct Bitmap {
    int width = 0, height = 0;
    std::vector<uint32_t> rgb;
    uint32_t at(int x, int y) const { return rgb[static_cast<size_t>(y) * width + x]; }
};

Bitmap load_bitmap(const fs::path& path) {
    Bitmap b;
    SDL_Surface* loaded = SDL_LoadBMP(path.c_str());
    if (!loaded) return b;
    SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGB888, 0);
    SDL_FreeSurface(loaded);
    if (!s) return b;
    b.width = s->w;
    b.height = s->h;
    b.rgb.resize(static_cast<size_t>(b.width) * b.height);
    for (int y = 0; y < b.height; ++y) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < b.width; ++x) b.rgb[static_cast<size_t>(y) * b.width + x] = row[x] & 0xFFFFFF;
    }
    SDL_FreeSurface(s);
    return b;
}

// Where a point of the emulated screen lands in the window (its centre).
SDL_Point in_window(const Bitmap& b, int screen_w, int screen_h, int x, int y) {
    const SDL_Point picture = picture_size(screen_w);
    const SDL_Rect r = picture_rect(b.width, b.height, picture.x, picture.y);
    return SDL_Point{r.x + (2 * x + 1) * r.w / (2 * screen_w), r.y + (2 * y + 1) * r.h / (2 * screen_h)};
}

uint32_t palette_colour(int adapter, int colour) {
    Screen s;
    s.adapter = adapter;
    s.width = 1;
    s.height = 1;
    s.graphics = true;
    s.pixels.assign(1, static_cast<uint8_t>(colour));
    std::vector<uint32_t> rgb;
    int w = 0, h = 0;
    render_rgb(s, rgb, w, h);
    return rgb.empty() ? 0xDEADBEEF : rgb[0] & 0xFFFFFF;
}

std::vector<int16_t> read_samples(const fs::path& path) {
    const std::string bytes = test_support::read_text(path);
    std::vector<int16_t> s(bytes.size() / 2);
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<int16_t>(static_cast<uint8_t>(bytes[2 * i]) | (static_cast<uint8_t>(bytes[2 * i + 1]) << 8));
    return s;
}

// The sample rate the backend reports in its log ("audio disk 48000 ...").
int logged_rate(const fs::path& log) {
    const std::string text = test_support::read_text(log);
    const size_t at = text.find("audio disk ");
    return at == std::string::npos ? 0 : std::atoi(text.c_str() + at + 11);
}

// How long the backend kept the speaker at `frequency`, by its own clock
// ("speaker HZ US" lines of its log); -1 when it never did.
int64_t logged_tone_us(const fs::path& log, int frequency) {
    std::istringstream in(test_support::read_text(log));
    std::string word;
    int64_t on = -1;
    while (in >> word) {
        if (word != "speaker") continue;
        int hz = 0;
        long long us = 0;
        in >> hz >> us;
        if (hz == frequency) on = us;
        else if (on >= 0) return us - on;
    }
    return -1;
}

// The sound file holds one tone of `frequency` exactly as long as the
// backend kept the speaker on, which is about `ms` or longer (the program may
// be woken late on a busy machine; the clocks it reads differ by under 1 ms).
void expect_one_tone(const fs::path& dir, int frequency, int ms) {
    const int rate = logged_rate(dir / "desktop.log");
    ASSERT_GT(rate, 0) << test_support::read_text(dir / "desktop.log");
    const int64_t on_us = logged_tone_us(dir / "desktop.log", frequency);
    EXPECT_GE(on_us, ms * 1000 - 1000) << test_support::read_text(dir / "desktop.log");
    const ToneFound f = find_tones(read_samples(dir / "audio.raw"), rate);
    EXPECT_EQ(f.tones, 1);
    EXPECT_NEAR(f.samples * 1000000.0 / rate, static_cast<double>(on_us), 1500.0);
    EXPECT_NEAR(f.hertz, frequency, frequency * 0.01);
}

std::vector<std::pair<std::string, std::string>> window_environment(const fs::path& dir) {
    return {
        {"SDL_AUDIODRIVER", "disk"},
        {"SDL_DISKAUDIOFILE", (dir / "audio.raw").string()},
        {"TALLYBROOK_DESKTOP_LOG", (dir / "desktop.log").string()},
        {"TALLYBROOK_WINDOW_DUMP", (dir / "window.bmp").string()},
        // The window system's libraries keep memory to the end of the process.
        {"ASAN_OPTIONS", "detect_leaks=0"},
    };
}

// Starts a command under a virtual X server of its own (the screen
// xvfb-run gives), which picks a free display itself, so that tests run side
// by side. The server ends with the command, whose exit status is the
// runner's; a server that does not start is status 125, its words in
// server.txt.
pid_t start_in_window(const std::vector<std::string>& command, const fs::path& dir,
                      const std::vector<std::pair<std::string, std::string>>& env) {
    static const char* const script =
        "Xvfb -displayfd 1 -nolisten tcp -screen 0 1280x1024x24 >display.txt 2>server.txt & x=$!\n"
        "i=0\n"
        "until grep -q . display.txt; do\n"
        "  i=$((i + 1))\n"
        "  if [ $i -gt 1200 ] || ! kill -0 $x 2>/dev/null; then kill $x 2>/dev/null; exit 125; fi\n"
        "  sleep 0.05\n"
        "done\n"
        "DISPLAY=:$(cat display.txt) \"$@\"; s=$?\n"
        "kill $x; wait $x; exit $s\n";
    std::vector<std::string> args = {"sh", "-c", script, "sh"};
    args.insert(args.end(), command.begin(), command.end());
    return test_support::spawn(args, dir, env, dir / "out.txt", dir / "err.txt");
}

// Waits until `file` holds `text`; false, with the exit status in *status,
// when the process ends first. The limit is a safety net, not a measurement.
bool wait_for_text(const fs::path& file, const std::string& text, pid_t runner, int* status) {
    for (int i = 0; i < 2400; ++i) {
        if (test_support::read_text(file).find(text) != std::string::npos) return true;
        int raw = 0;
        if (waitpid(runner, &raw, WNOHANG) == runner) {
            *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
            return test_support::read_text(file).find(text) != std::string::npos;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// The program's process id, from the backend's log.
pid_t logged_pid(const fs::path& dir) {
    const std::string log = test_support::read_text(dir / "desktop.log");
    const size_t at = log.find("pid ");
    return at == std::string::npos ? -1 : std::atoi(log.c_str() + at + 4);
}

// Closes the program's window as the window system does: its process is
// asked to stop.
void close_window(const fs::path& dir) {
    const pid_t pid = logged_pid(dir);
    ASSERT_GT(pid, 0) << test_support::read_text(dir / "desktop.log");
    kill(pid, SIGTERM);
}

std::string outputs(const fs::path& dir) {
    return test_support::read_text(dir / "out.txt") + test_support::read_text(dir / "err.txt") +
           test_support::read_text(dir / "desktop.log");
}

// The backend on its own: an EGA screen of two coloured quarters, a
// beep(880, 40), then the window is closed while a key is awaited.
TEST(DesktopWindow, ShowsTheScreenSoundsTheSpeakerAndCallsTheCloseHandler) {
    const fs::path dir = test_support::fresh_dir("desktop_backend_run");
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    auto env = window_environment(dir);
    env.push_back({"TALLYBROOK_DESKTOP_CHILD", dir.string()});
    const pid_t runner = start_in_window(
        {self, "--gtest_also_run_disabled_tests", "--gtest_filter=DesktopChild.DISABLED_DrawBeepAndWaitForTheClose"},
        dir, env);
    ASSERT_GT(runner, 0);
    int status = -1;
    ASSERT_TRUE(wait_for_text(dir / "ready", "\n", runner, &status)) << "status " << status << "\n" << outputs(dir);
    const pid_t child = std::atoi(test_support::read_text(dir / "ready").c_str());
    ASSERT_GT(child, 0);
    // The window system asks the program to close (as a window manager does).
    kill(child, SIGTERM);
    EXPECT_EQ(test_support::wait_status(runner), 0) << outputs(dir);
    EXPECT_TRUE(fs::exists(dir / "closed"));

    expect_one_tone(dir, 880, 40);

    const Bitmap window = load_bitmap(dir / "window.bmp");
    ASSERT_GT(window.width, 0) << SDL_GetError();
    // The 640x350 screen fills a 4:3 picture: each quarter shows in its
    // quarter of the picture, the top half exactly as tall as the bottom.
    struct Point { int x, y, colour; };
    const Point points[] = {
        {160, 87, gfx::BLUE}, {480, 262, gfx::LIGHTRED}, {480, 87, gfx::BLACK}, {160, 262, gfx::BLACK},
        {2, 172, gfx::BLUE}, {317, 2, gfx::BLUE}, {322, 177, gfx::LIGHTRED}, {637, 347, gfx::LIGHTRED},
        {2, 177, gfx::BLACK}, {322, 172, gfx::BLACK},
    };
    for (const Point& p : points) {
        const SDL_Point w = in_window(window, 640, 350, p.x, p.y);
        EXPECT_EQ(window.at(w.x, w.y), palette_colour(gfx::EGA, p.colour))
            << "screen " << p.x << "," << p.y << " window " << w.x << "," << w.y;
    }
    // The window opened at a whole multiple of the picture, which fills it.
    EXPECT_EQ(window.width % 640, 0) << window.width;
    EXPECT_EQ(window.width * 3, window.height * 4) << window.width << "x" << window.height;
}

// While the speaker is silent the sound device is closed, so a waiting
// program costs nothing; the next beep opens it again and sounds whole.
// The stretches of sound in the samples: [first, last] sample of each run
// with no silence of `gap` samples or more inside.
std::vector<std::pair<size_t, size_t>> sounding_runs(const std::vector<int16_t>& s, size_t gap) {
    std::vector<std::pair<size_t, size_t>> runs;
    for (size_t i = 0; i < s.size(); ++i) {
        if (std::abs(s[i]) < 64) continue;
        if (!runs.empty() && i - runs.back().second < gap) runs.back().second = i;
        else runs.push_back({i, i});
    }
    return runs;
}

// With speech on the voice reaches the same sound device as the tones, and
// the next sentence cuts off the one being said.
TEST(DesktopWindow, SpeechIsHeardAndTheNextSentenceCutsItOff) {
    const fs::path dir = test_support::fresh_dir("desktop_speech");
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const pid_t runner = start_in_window(
        {self, "--gtest_also_run_disabled_tests", "--gtest_filter=DesktopChild.DISABLED_SaysASentenceAndCutsItOff"},
        dir, window_environment(dir));
    ASSERT_GT(runner, 0);
    ASSERT_EQ(test_support::wait_status(runner), 0) << outputs(dir);
    const std::string log = test_support::read_text(dir / "desktop.log");
    ASSERT_NE(log.find("speech espeak-ng "), std::string::npos) << log;
    EXPECT_NE(log.find("speech first-sample "), std::string::npos) << log;
    const int rate = logged_rate(dir / "desktop.log");
    ASSERT_GT(rate, 0) << log;
    const std::vector<int16_t> samples = read_samples(dir / "audio.raw");
    // Words are apart by less than half a second; the two sentences by more
    // (the long one is cut off in the middle of a word).
    const auto runs = sounding_runs(samples, static_cast<size_t>(rate) / 2);
    ASSERT_FALSE(runs.empty()) << "no speech reached the sound device\n" << log;
    int peak = 0;
    for (int16_t v : samples) peak = std::max(peak, std::abs(static_cast<int>(v)));
    EXPECT_GT(peak, 1000);
    EXPECT_LT(peak, 32767) << "clipped";
    // All that was heard, from the first word to the end of "Goodbye", is far
    // shorter than the long sentence said to its end (over five seconds).
    const double heard_s = static_cast<double>(runs.back().second - runs.front().first) / rate;
    EXPECT_LT(heard_s, 3.5) << runs.size() << " runs";
    EXPECT_GT(heard_s, 0.3);
    EXPECT_EQ(test_support::read_text(dir / "err.txt").find("espeak-ng"), std::string::npos);
}

// Without the library the program says so once and goes on silently.
// Read aloud in the program's language: the window speaks with espeak-ng's
// voice for it.
TEST(DesktopWindow, ReadAloudSpeaksWithTheLanguagesVoice) {
    const fs::path dir = test_support::fresh_dir("desktop_language_voice");
    ASSERT_EQ(test_support::run({TALLYBROOK_BIN, "--new-records"}, dir).status, 0);
    const pid_t runner = start_in_window({TALLYBROOK_BIN, "--speech", "--language", "es"}, dir, window_environment(dir));
    ASSERT_GT(runner, 0);
    int status = -1;
    ASSERT_TRUE(wait_for_text(dir / "desktop.log", "speech voice ", runner, &status))
        << "status " << status << "\n" << outputs(dir);
    ASSERT_NO_FATAL_FAILURE(close_window(dir));
    EXPECT_EQ(test_support::wait_status(runner), 0) << outputs(dir);
    const std::string log = test_support::read_text(dir / "desktop.log");
    EXPECT_NE(log.find("speech voice es\n"), std::string::npos) << log;
}

TEST(DesktopWindow, WithoutTheSpeechLibraryOneMessageAndSilence) {
    const fs::path dir = test_support::fresh_dir("desktop_no_speech");
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    auto env = window_environment(dir);
    env.push_back({"TALLYBROOK_SPEECH_LIBRARY", "libtallybrook-no-such-voice.so.1"});
    const pid_t runner = start_in_window(
        {self, "--gtest_also_run_disabled_tests", "--gtest_filter=DesktopChild.DISABLED_SaysASentenceAndCutsItOff"},
        dir, env);
    ASSERT_GT(runner, 0);
    ASSERT_EQ(test_support::wait_status(runner), 0) << outputs(dir);
    const std::string err = test_support::read_text(dir / "err.txt");
    const std::string message = "tallybrook: read aloud needs espeak-ng";
    const size_t at = err.find(message);
    ASSERT_NE(at, std::string::npos) << err;
    EXPECT_EQ(err.find(message, at + 1), std::string::npos) << "said once\n" << err;
    EXPECT_NE(err.find("the program goes on without speech"), std::string::npos) << err;
    const std::vector<int16_t> samples = read_samples(dir / "audio.raw");
    EXPECT_TRUE(sounding_runs(samples, 1).empty());
}

TEST(DesktopWindow, TheSoundDeviceClosesInSilenceAndOpensForTheNextBeep) {
    const fs::path dir = test_support::fresh_dir("desktop_sound_closes");
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const pid_t runner = start_in_window(
        {self, "--gtest_also_run_disabled_tests", "--gtest_filter=DesktopChild.DISABLED_BeepsAroundALongSilence"},
        dir, window_environment(dir));
    ASSERT_GT(runner, 0);
    ASSERT_EQ(test_support::wait_status(runner), 0) << outputs(dir);
    const std::string log = test_support::read_text(dir / "desktop.log");
    const size_t first = log.find("speaker 880 "), closed = log.find("audio closed "),
                 second = log.find("speaker 440 ");
    ASSERT_NE(closed, std::string::npos) << log;
    EXPECT_LT(first, closed) << log;
    EXPECT_LT(closed, second) << log;
    // The sound file, written afresh by the device opened again, holds the
    // second beep whole.
    expect_one_tone(dir, 440, 60);
}

// The program itself, started where no records file is: the message in the
// window and one beep of 280 Hz for 40 ms. Closing the window during the
// pause that follows ends the failed start with status 1 and writes no
// records file.
TEST(DesktopWindow, ProgramShowsTheMissingRecordsMessageAndWritesNothingOnClose) {
    const fs::path dir = test_support::fresh_dir("desktop_program_run");
    const pid_t runner = start_in_window({TALLYBROOK_BIN}, dir, window_environment(dir));
    ASSERT_GT(runner, 0);
    int status = -1;
    ASSERT_TRUE(wait_for_text(dir / "desktop.log", "speaker 0 ", runner, &status))
        << "status " << status << "\n" << outputs(dir);
    // Close the window: the window system asks the program's process to stop.
    ASSERT_NO_FATAL_FAILURE(close_window(dir));
    EXPECT_EQ(test_support::wait_status(runner), 1) << outputs(dir);
    EXPECT_FALSE(fs::exists(dir / "TLYBRECS.DAT"));

    expect_one_tone(dir, 280, 40);

    // "Cannot open records file..." in the 8x8 font at (106, 188) of the VGA
    // screen: lit pixels there and nowhere else.
    const Bitmap window = load_bitmap(dir / "window.bmp");
    ASSERT_GT(window.width, 0) << SDL_GetError();
    const SDL_Point top_left = in_window(window, 640, 480, 106 - 1, 188 - 1);
    const SDL_Point bottom_right = in_window(window, 640, 480, 106 + 27 * 8, 188 + 8);
    int inside = 0, outside = 0;
    for (int y = 0; y < window.height; ++y)
        for (int x = 0; x < window.width; ++x) {
            if (window.at(x, y) == 0) continue;
            const bool in_box = x >= top_left.x && x <= bottom_right.x && y >= top_left.y && y <= bottom_right.y;
            ++(in_box ? inside : outside);
        }
    EXPECT_GT(inside, 27 * 8);   // at least a few pixels a letter
    EXPECT_EQ(outside, 0);
}

// A virtual X server of our own, with one screen ("1920x1080x24"); it picks
// a free display and names it in *display.
pid_t start_x_server(const fs::path& dir, const std::string& screen, std::string* display) {
    const pid_t server = test_support::spawn({"Xvfb", "-displayfd", "1", "-nolisten", "tcp", "-screen", "0", screen},
                                             dir, {}, dir / "display.txt", dir / "server.txt");
    int status = -1;
    if (server <= 0 || !wait_for_text(dir / "display.txt", "\n", server, &status)) return -1;
    *display = ":" + std::to_string(std::atoi(test_support::read_text(dir / "display.txt").c_str()));
    return server;
}

// What an X client tells about the display's windows: the output of the
// command (xwininfo, xprop) run on it.
std::string ask_x(const std::vector<std::string>& command, const fs::path& dir, const std::string& display) {
    return test_support::run(command, dir, {{"DISPLAY", display}}).out;
}

// The menu entry's StartupWMClass.
std::string menu_entry_window_class() {
    const std::string entry =
        test_support::read_text(fs::path(TALLYBROOK_SOURCE_DIR) / "data" / "org.tallybrook.tallybrook.desktop");
    const size_t at = entry.find("\nStartupWMClass=");
    if (at == std::string::npos) return "";
    const size_t from = at + 16;
    return entry.substr(from, entry.find('\n', from) - from);
}

// On screens of common sizes (no window manager, so the work area is the
// whole screen and the window has no frame) the program's window opens at
// the largest whole multiple of the picture (on a laptop's screen, where once
// would be too small, at the screen's height), shows the icon made from its
// title screen, and carries the class that the menu entry names, by which
// the desktop links the window to the entry.
TEST(DesktopWindow, OpensAtItsSizeWithItsIconAndItsMenuEntrysClass) {
    struct Case {
        const char* screen;
        int width, height;
    };
    const Case cases[] = {{"1920x1080x24", 1280, 960}, {"1366x768x24", 1024, 768}};
    const std::string window_class = menu_entry_window_class();
    ASSERT_EQ(window_class, "org.tallybrook.tallybrook");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        const fs::path dir = test_support::fresh_dir("desktop_opening_size");
        ASSERT_EQ(test_support::run({TALLYBROOK_BIN, "--new-records"}, dir).status, 0);
        std::string display;
        const pid_t server = start_x_server(dir, c.screen, &display);
        ASSERT_GT(server, 0) << test_support::read_text(dir / "server.txt");
        auto env = window_environment(dir);
        env.push_back({"DISPLAY", display});
        const pid_t program = test_support::spawn({TALLYBROOK_BIN}, dir, env, dir / "out.txt", dir / "err.txt");
        int status = -1;
        const bool waiting = program > 0 && wait_for_text(dir / "desktop.log", "wait-key", program, &status);
        std::string tree, properties;
        if (waiting) {
            tree = ask_x({"xwininfo", "-root", "-tree"}, dir, display);
            const size_t named = tree.find("\"Tallybrook 1+2\"");
            const size_t id = tree.rfind("0x", named);
            if (named != std::string::npos && id != std::string::npos)
                properties = ask_x({"xprop", "-id", tree.substr(id, tree.find(' ', id) - id), "WM_CLASS"}, dir, display);
            kill(program, SIGTERM);
            EXPECT_EQ(test_support::wait_status(program), 0) << outputs(dir);
        }
        kill(server, SIGTERM);
        test_support::wait_status(server);
        ASSERT_TRUE(waiting) << "status " << status << "\n" << outputs(dir);

        const std::string log = test_support::read_text(dir / "desktop.log");
        const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
        EXPECT_NE(log.find("window " + std::to_string(c.width) + " " + std::to_string(c.height) + " frame 0 0\n"),
                  std::string::npos) << log;
        EXPECT_NE(tree.find("\"Tallybrook 1+2\": (\"" + window_class + "\" \"" + window_class + "\")  " + size),
                  std::string::npos) << tree;
        EXPECT_EQ(properties, "WM_CLASS(STRING) = \"" + window_class + "\", \"" + window_class + "\"\n");
        EXPECT_NE(log.find("icons/64x64/apps/tallybrook.png"), std::string::npos) << log;
        const Bitmap window = load_bitmap(dir / "window.bmp");
        EXPECT_EQ(window.width, c.width);
        EXPECT_EQ(window.height, c.height);
    }
}

// The program running with its records read (here: the title screen has
// played its first note): closing the window saves them (a new file takes the
// old one's place) and ends with status 0.
TEST(DesktopWindow, ClosingTheWindowSavesTheRecords) {
    const fs::path dir = test_support::fresh_dir("desktop_program_close");
    ASSERT_EQ(test_support::run({TALLYBROOK_BIN, "--new-records"}, dir).status, 0);
    const fs::path file = dir / "TLYBRECS.DAT";
    const std::string before = test_support::read_text(file);
    struct stat old_file{};
    ASSERT_EQ(stat(file.c_str(), &old_file), 0);

    const pid_t runner = start_in_window({TALLYBROOK_BIN}, dir, window_environment(dir));
    ASSERT_GT(runner, 0);
    int status = -1;
    ASSERT_TRUE(wait_for_text(dir / "desktop.log", "speaker 0 ", runner, &status))
        << "status " << status << "\n" << outputs(dir);
    ASSERT_NO_FATAL_FAILURE(close_window(dir));
    EXPECT_EQ(test_support::wait_status(runner), 0) << outputs(dir);

    struct stat new_file{};
    ASSERT_EQ(stat(file.c_str(), &new_file), 0);
    EXPECT_NE(new_file.st_ino, old_file.st_ino) << "the records were not written again";
    EXPECT_EQ(test_support::read_text(file), before);
    int entries = 0;
    for (const fs::directory_entry& e : fs::directory_iterator(dir))
        if (e.path().filename().string().rfind("TLYBRECS", 0) == 0) ++entries;
    EXPECT_EQ(entries, 1) << "a temporary file was left";
}

// --trace in the window: the same events as a headless run writes, on the
// real clock, flushed before each key read and ended by the exit.
TEST(DesktopWindow, TraceOfARunInTheWindow) {
    const fs::path dir = test_support::fresh_dir("desktop_trace");
    ASSERT_EQ(test_support::run({TALLYBROOK_BIN, "--new-records"}, dir).status, 0);
    const fs::path trace = dir / "trace.txt";
    const pid_t runner = start_in_window({TALLYBROOK_BIN, "--mute", "--trace", trace.string()}, dir,
                                         window_environment(dir));
    ASSERT_GT(runner, 0);
    int status = -1;
    ASSERT_TRUE(wait_for_text(trace, " wait-key\n", runner, &status))
        << "status " << status << "\n" << outputs(dir);
    ASSERT_NO_FATAL_FAILURE(close_window(dir));
    EXPECT_EQ(test_support::wait_status(runner), 0) << outputs(dir);

    const std::string text = test_support::read_text(trace);
    EXPECT_NE(text.find(" mode graphics\n"), std::string::npos) << text;
    EXPECT_NE(text.find(" text "), std::string::npos) << text;
    EXPECT_NE(text.find(" tone "), std::string::npos) << text;
    ASSERT_GE(text.size(), 7u);
    EXPECT_EQ(text.substr(text.size() - 7), "exit 0\n") << text;
    // Every line is stamped with the run's clock, which never goes back.
    std::istringstream lines(text);
    long long last = 0;
    for (std::string line; std::getline(lines, line);) {
        const long long t = std::atoll(line.c_str());
        EXPECT_GE(t, last) << line;
        last = t;
    }
}

TEST(DesktopWindow, KeysTypedBeforeAQuestionAreDroppedAndAFullBufferBeeps) {
    const fs::path dir = test_support::fresh_dir("desktop_key_buffer");
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    auto env = window_environment(dir);
    env.push_back({"TALLYBROOK_DESKTOP_CHILD", dir.string()});
    const pid_t runner = start_in_window(
        {self, "--gtest_also_run_disabled_tests",
         "--gtest_filter=DesktopChild.DISABLED_FullBufferAndKeysTypedBeforeAQuestion"},
        dir, env);
    ASSERT_GT(runner, 0);
    ASSERT_EQ(test_support::wait_status(runner), 0) << outputs(dir);
    EXPECT_EQ(test_support::read_text(dir / "keys.txt"), "abcdefghijklmno|xy");

    // One beep for the five keys refused at once.
    const std::string log = test_support::read_text(dir / "desktop.log");
    size_t refused = 0;
    for (size_t at = log.find("keys-full "); at != std::string::npos; at = log.find("keys-full ", at + 1)) ++refused;
    EXPECT_EQ(refused, 5u) << log;
    const int rate = logged_rate(dir / "desktop.log");
    ASSERT_GT(rate, 0) << log;
    const ToneFound f = find_tones(read_samples(dir / "audio.raw"), rate);
    EXPECT_EQ(f.tones, 1);
    EXPECT_NEAR(f.hertz, FULL_BUFFER_BEEP_HZ, FULL_BUFFER_BEEP_HZ * 0.01);
    EXPECT_NEAR(f.samples * 1000.0 / rate, FULL_BUFFER_BEEP_MS, 1.0);
}

TEST(DesktopWindow, AHeldKeyIsOneKey) {
    const fs::path dir = test_support::fresh_dir("desktop_held_keys");
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    auto env = window_environment(dir);
    env.push_back({"TALLYBROOK_DESKTOP_CHILD", dir.string()});
    const pid_t runner = start_in_window(
        {self, "--gtest_also_run_disabled_tests", "--gtest_filter=DesktopChild.DISABLED_HeldKeysActOnce"}, dir, env);
    ASSERT_GT(runner, 0);
    ASSERT_EQ(test_support::wait_status(runner), 0) << outputs(dir);
    EXPECT_EQ(test_support::read_text(dir / "keys.txt"), "\x1b" "aa\x1b" "1");
}

bool records_written_again(const fs::path& file, const struct stat& old_file) {
    struct stat new_file{};
    return stat(file.c_str(), &new_file) == 0 && new_file.st_ino != old_file.st_ino;
}

// Ends of a run in a window other than the exit question, with the records
// read and the program waiting for a key on its title screen: a hang-up
// saves them as closing the window does, and so does a close with the sound
// system's "dummy" driver (whose device must not be closed), each with
// status 0. The title screen's animation takes about ten seconds of real
// time, so each end is a test of its own.
void expect_end_saves_the_records(const char* name, int signal, const char* audio_driver) {
    const fs::path dir = test_support::fresh_dir(name);
    ASSERT_EQ(test_support::run({TALLYBROOK_BIN, "--new-records"}, dir).status, 0);
    struct stat old_file{};
    ASSERT_EQ(stat((dir / "TLYBRECS.DAT").c_str(), &old_file), 0);
    auto env = window_environment(dir);
    env[0].second = audio_driver;
    const pid_t runner = start_in_window({TALLYBROOK_BIN}, dir, env);
    ASSERT_GT(runner, 0);
    int status = -1;
    ASSERT_TRUE(wait_for_text(dir / "desktop.log", "wait-key", runner, &status))
        << "status " << status << "\n" << outputs(dir);
    ASSERT_GT(logged_pid(dir), 0);
    kill(logged_pid(dir), signal);
    EXPECT_EQ(test_support::wait_status(runner), 0) << outputs(dir);
    EXPECT_TRUE(records_written_again(dir / "TLYBRECS.DAT", old_file));
}

TEST(DesktopWindow, HangUpSavesAndEndsCleanly) {
    expect_end_saves_the_records("desktop_program_hang_up", SIGHUP, "disk");
}

TEST(DesktopWindow, WindowClosedWithTheDummySoundDriverSavesAndEndsCleanly) {
    expect_end_saves_the_records("desktop_program_dummy_sound", SIGTERM, "dummy");
}

// The window system goes away (its server ends): the records are saved
// before the process ends.
TEST(DesktopWindow, LosingTheWindowSystemSavesTheRecords) {
    const fs::path dir = test_support::fresh_dir("desktop_lost_display");
    ASSERT_EQ(test_support::run({TALLYBROOK_BIN, "--new-records"}, dir).status, 0);
    struct stat old_file{};
    ASSERT_EQ(stat((dir / "TLYBRECS.DAT").c_str(), &old_file), 0);

    // A server of our own, which picks a free display and names it.
    const pid_t server = test_support::spawn({"Xvfb", "-displayfd", "1", "-nolisten", "tcp"}, dir, {},
                                             dir / "display.txt", dir / "server.txt");
    ASSERT_GT(server, 0);
    int status = -1;
    ASSERT_TRUE(wait_for_text(dir / "display.txt", "\n", server, &status)) << test_support::read_text(dir / "server.txt");
    auto env = window_environment(dir);
    env.push_back({"DISPLAY", ":" + std::to_string(std::atoi(test_support::read_text(dir / "display.txt").c_str()))});
    const pid_t program = test_support::spawn({TALLYBROOK_BIN}, dir, env, dir / "out.txt", dir / "err.txt");
    ASSERT_GT(program, 0);
    const bool waiting = wait_for_text(dir / "desktop.log", "wait-key", program, &status);
    kill(server, SIGKILL);
    test_support::wait_status(server);
    ASSERT_TRUE(waiting) << "status " << status << "\n" << outputs(dir);
    test_support::wait_status(program);
    EXPECT_TRUE(records_written_again(dir / "TLYBRECS.DAT", old_file)) << outputs(dir);
}

} // namespace
