// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "headless_screen.h"
#include "kit/entry.h"
#include "kit/screen.h"
#include "platform/console.h"
#include "platform/device.h"
#include "platform/key_queue.h"

using namespace kit_test;

namespace {

class KitEntry : public HeadlessTest {};

enum Kind { CENTERED, RIGHT, NUMBER };

void run(Kind kind, int x, int y, int limit, char* buffer) {
    switch (kind) {
    case CENTERED: read_line_centered(x, y, 0, limit, buffer); break;
    case RIGHT: read_line_right(x, y, 0, limit, buffer); break;
    case NUMBER: read_number_entry(x, y, 0, limit, buffer); break;
    }
}

// Double beeps: a 187 Hz tone followed at once by a 107 Hz tone.
int double_beeps() {
    std::vector<int> f = tone_frequencies();
    int n = 0;
    for (size_t i = 0; i + 1 < f.size(); ++i)
        if (f[i] == 187 && f[i + 1] == 107) ++n;
    return n;
}

TEST(KitTypedNumber, LeadingDigitsAsA16BitNumber) {
    struct Case {
        const char* text;
        int value;
    };
    const Case cases[] = {
        {"12", 12}, {"03", 3},   {"00", 0},     {"7a", 7},          {"a7", 0},
        {"", 0},    {" 5", 0},   {"4 ", 4},     {"40000", -25536},  {"123456789", -13035},
    };
    for (const Case& c : cases) EXPECT_EQ(typed_number(c.text), c.value) << '"' << c.text << '"';
}

// What an entry stores for a key script, the way it ended and the refusals
// it beeped. The buffer starts with `initial` and is compared byte by byte
// up to limit + 2.
TEST_F(KitEntry, StoresKeysUpToTheLimit) {
    struct Case {
        const char* name;
        Kind kind;
        int limit;
        const char* initial;
        const char* keys;
        std::string stored;       // limit + 2 bytes expected
        int refusals;             // double beeps
        bool key_left;            // the script's last key "x" is left unread
    };
    using namespace std::string_literals;
    const Case cases[] = {
        {"one digit and Enter", NUMBER, 1, "", "\"5\" Enter", "5\0\0"s, 0, false},
        {"limit ends the entry", NUMBER, 1, "", "\"56\" \"x\"", "56\0"s, 0, true},
        {"Backspace first", NUMBER, 2, "42", "Backspace Enter", "42\0\0"s, 0, false},
        {"Backspace leaves a space", CENTERED, 3, "", "\"12\" Backspace Enter", "1 \0\0\0"s, 0, false},
        {"Backspace then overwrite", CENTERED, 3, "", "\"12\" Backspace \"3\" Enter", "13\0\0\0"s, 0, false},
        {"Enter on an empty entry", NUMBER, 2, "", "Enter", "\0\0\0\0"s, 0, false},
        {"first key overwrites", CENTERED, 3, "old", "\"n\" Enter", "n\0d\0\0"s, 0, false},
        {"letters refused", NUMBER, 2, "", "\"ABC\" Enter", "\0\0\0\0"s, 3, false},
        {"letters taken by a line", CENTERED, 2, "", "\"Ab\" Enter", "Ab\0\0"s, 0, false},
        {"byte 200 refused", NUMBER, 2, "", "byte:200 \"7\" Enter", "7\0\0\0"s, 1, false},
        {"arrow: 0 stored, scan refused", NUMBER, 2, "", "Up \"4\" Enter", "\0" "4\0\0"s, 1, false},
        {"F1 to F6", NUMBER, 11, "", "F1 F2 F3 F4 F5 F6 \"x\"", "\0;\0<\0=\0>\0?\0@\0"s, 0, true},
        {"Esc stored in a number", NUMBER, 2, "", "Esc Enter", "\x1b\0\0\0"s, 0, false},
        {"right entry by the limit", RIGHT, 0, "", "\"9\" \"x\"", "9\0"s, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A last key "#" tells what the entry left unread.
        start_screen(gfx::VGA, std::string(c.keys) + " \"#\"");
        std::vector<char> buffer(static_cast<size_t>(c.limit) + 2, 0);
        std::memcpy(buffer.data(), c.initial, std::strlen(c.initial) + 1);
        set_text_scale(5);
        run(c.kind, 320, 240, c.limit, buffer.data());
        EXPECT_EQ(std::string(buffer.data(), buffer.size()), c.stored);
        EXPECT_EQ(double_beeps(), c.refusals);
        EXPECT_EQ(pc::getch(), c.key_left ? 'x' : '#');
        pc::stop();
    }
}

// After Enter the text is no longer on the screen; when the limit ends the
// entry it stays drawn. The state left: centre/centre (right/centre after a
// right entry ended by Enter), fg_color, the entry's text size.
TEST_F(KitEntry, ScreenAndStateAfterTheEntry) {
    struct Case {
        Kind kind;
        const char* keys;
        int limit;
        bool text_stays;
        int horiz;
    };
    const Case cases[] = {
        {CENTERED, "\"73\" Enter", 2, false, gfx::CENTER_TEXT},
        {CENTERED, "\"73\"", 1, true, gfx::CENTER_TEXT},
        {NUMBER, "\"73\" Enter", 2, false, gfx::CENTER_TEXT},
        {NUMBER, "\"73\"", 1, true, gfx::CENTER_TEXT},
        {RIGHT, "\"73\" Enter", 2, false, gfx::RIGHT_TEXT},
        {RIGHT, "\"73\"", 1, true, gfx::CENTER_TEXT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " keys " << c.keys);
        start_screen(gfx::VGA, c.keys);
        gfx::setcolor(5);
        char buffer[8] = {};
        set_text_scale(6);
        run(c.kind, 320, 240, c.limit, buffer);
        EXPECT_STREQ(buffer, "73");
        int lit = lit_in(200, 180, 440, 300);
        if (c.text_stays) {
            EXPECT_GT(lit, 0);
        } else {
            EXPECT_EQ(lit, 0);
        }
        gfx::TextSettings ts{};
        gfx::gettextsettings(&ts);
        EXPECT_EQ(ts.horiz, c.horiz);
        EXPECT_EQ(ts.vert, gfx::CENTER_TEXT);
        EXPECT_EQ(ts.font, gfx::TRIPLEX_FONT);
        EXPECT_EQ(ts.charsize, 0);
        EXPECT_EQ(gfx::getcolor(), session.fg_color);
        pc::stop();
    }
}

// No key sequence may make an entry write outside a buffer of limit + 2
// bytes. The buffers are allocated to exactly that size so that the
// address checker of the sanitizer build catches any stray byte.
TEST_F(KitEntry, LongKeySequencesStayInsideTheBuffer) {
    std::mt19937 draw(20240613);
    for (Kind kind : {CENTERED, RIGHT, NUMBER}) {
        for (int limit = 0; limit <= 9; ++limit) {
            for (int round = 0; round < 4; ++round) {
                SCOPED_TRACE(testing::Message() << "kind " << kind << " limit " << limit << " round " << round);
                std::string keys;
                for (int n = 0; n < 300; ++n) {
                    int choice = static_cast<int>(draw() % 10);
                    int byte;
                    if (choice < 4)
                        byte = 8;  // Backspace
                    else if (choice == 4)
                        byte = 0;  // start of an extended key
                    else
                        byte = static_cast<int>(draw() % 256);
                    if (byte == 13) byte = 8;
                    keys += "byte:" + std::to_string(byte) + " ";
                }
                // Enough accepted keys to end any entry by its limit.
                for (int n = 0; n <= limit; ++n) keys += "\"1\" ";
                start_screen(gfx::VGA, keys);
                std::unique_ptr<char[]> buffer(new char[static_cast<size_t>(limit) + 2]);
                std::memset(buffer.get(), 0, static_cast<size_t>(limit) + 2);
                set_text_scale(4);
                run(kind, 320, 240, limit, buffer.get());
                EXPECT_EQ(buffer[static_cast<size_t>(limit) + 1], 0);
                pc::stop();
            }
        }
    }
}

// "56" is refused with the double beep and the message, and the child types
// again into the same buffer; one character or an empty text is accepted.
TEST_F(KitEntry, OneDigitOnly) {
    struct Case {
        const char* initial;
        const char* keys;
        const char* result;
        int refusals;
    };
    const Case cases[] = {
        {"56", "\"7\" Enter", "7", 1},
        {"56", "\"00\" \"3\" Enter", "3", 2},
        {"5", "", "5", 0},
        {"", "", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.initial << " then " << c.keys);
        start_screen(gfx::VGA, c.keys);
        char buffer[4] = {};
        std::strcpy(buffer, c.initial);
        set_text_scale(6);
        read_one_digit(buffer, 300, 200, 6);
        EXPECT_STREQ(buffer, c.result);
        EXPECT_EQ(double_beeps(), c.refusals);
        int messages = 0;
        for (const TextDraw& d : text_draws())
            if (d.text == "Enter one digit only!") {
                ++messages;
                EXPECT_EQ(d.x, 319);
                EXPECT_EQ(d.y, 423);
            }
        EXPECT_EQ(messages, c.refusals);
        pc::stop();
    }
}

// With a key already waiting nothing is drawn and no time passes; otherwise
// the question mark blinks on and off until the key comes, and the key is
// left waiting.
TEST_F(KitEntry, BlinkingQuestionMark) {
    struct Case {
        const char* keys;
        unsigned long long key_time;  // when the key arrives
        bool right;
    };
    const Case cases[] = {
        {"\"3\"", 0, false}, {"wait:2300 \"3\"", 2300, false}, {"wait:1200 \"3\"", 1200, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        start_screen(gfx::VGA, c.keys);
        set_text_scale(5);
        gfx::settextjustify(gfx::CENTER_TEXT, gfx::CENTER_TEXT);
        unsigned long long t0 = pc::now_ms();
        if (c.right)
            blink_cursor_right(400, 240, pc::WANT_NUMBER);
        else
            blink_cursor_until_key(400, 240, pc::WANT_NUMBER);
        unsigned long long t1 = pc::now_ms();
        std::vector<TextDraw> draws = text_draws();
        ASSERT_TRUE(pc::kbhit());
        EXPECT_EQ(pc::getch(), '3');
        if (c.key_time == 0) {
            EXPECT_TRUE(draws.empty());
            EXPECT_EQ(t1, t0);
            continue;
        }
        ASSERT_GE(draws.size(), 4u);
        ASSERT_EQ(draws.size() % 2, 0u);
        for (size_t i = 0; i < draws.size(); ++i) {
            EXPECT_EQ(draws[i].text, "?");
            EXPECT_EQ(draws[i].x, 400);
            EXPECT_EQ(draws[i].colour, i % 2 == 0 ? 63 : 0) << i;
        }
        // The key is tested before each "on" phase: the last one came
        // before the key, and the blinking stopped within one more second.
        EXPECT_LT(draws[draws.size() - 2].ms, t0 + c.key_time);
        EXPECT_LT(t1, t0 + c.key_time + 1000);
        // Half a second on, half a second off, in whole clock ticks.
        EXPECT_TRUE(lasts_pause(draws[1].ms - draws[0].ms, 500));
        EXPECT_GE(t1, t0 + c.key_time);
        gfx::TextSettings ts{};
        gfx::gettextsettings(&ts);
        EXPECT_EQ(ts.horiz, gfx::CENTER_TEXT);
        EXPECT_EQ(gfx::getcolor(), 63);
        pc::stop();
    }
}

// A keyboard whose keys arrive in real time, on a clock that jumps: `ahead`
// was typed while the program was busy before the question (during the
// praise of the one before, say); `answer` is typed once the question is up,
// that is once the program has dropped the keys typed before it.
class RealTimeKeyboard final : public pc::detail::Backend {
public:
    RealTimeKeyboard(const std::string& ahead, std::string answer) : answer_(std::move(answer)) {
        for (char c : ahead) keys_.push(static_cast<uint8_t>(c));
    }
    int read_key() override {
        type_answer_once_asked();
        const int byte = keys_.pop();
        return byte < 0 ? 27 : byte;
    }
    bool key_waiting() override {
        type_answer_once_asked();
        return !keys_.empty();
    }
    void drop_typed_keys() override {
        keys_.drop_waiting();
        asked_ = true;
    }
    void speaker(int) override {}
    uint64_t now_ms() override { return now_; }
    void sleep_until_ms(uint64_t t) override { now_ = t > now_ ? t : now_; }
    long time_of_day() override { return 36000; }
    void present() override {}
    int finish(int status) override { return status; }

private:
    void type_answer_once_asked() {
        if (!asked_) return;
        for (char c : answer_) keys_.push(static_cast<uint8_t>(c));
        answer_.clear();
    }
    pc::detail::KeyQueue keys_;
    std::string answer_;
    bool asked_ = false;
    uint64_t now_ = 0;
};

// Keys pressed before a question (two Enters during "Yes!", a digit during a
// tune) do not answer it: the entry reads only what was typed after the
// question mark began to blink.
TEST_F(KitEntry, KeysTypedBeforeAQuestionDoNotAnswerIt) {
    struct Case {
        const char* ahead;
        const char* answer;
        Kind kind;
    };
    const Case cases[] = {
        {"\r\r", "12\r", NUMBER},
        {"9", "7\r", NUMBER},
        {"\r", "15\r", RIGHT},
        {"", "4\r", CENTERED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ahead);
        start_screen(gfx::VGA);
        pc::detail::set_backend(std::make_unique<RealTimeKeyboard>(c.ahead, c.answer));
        char buffer[8] = "";
        if (c.kind == RIGHT)
            blink_cursor_right(400, 240, pc::WANT_NUMBER);
        else
            blink_cursor_until_key(400, 240, pc::WANT_NUMBER);
        run(c.kind, 400, 240, 3, buffer);
        std::string expected = c.answer;
        expected.pop_back();
        EXPECT_EQ(std::string(buffer), expected);
        EXPECT_FALSE(pc::kbhit());
        pc::stop();
    }
}

// The box at the bottom, "Press space-bar" in light red on colour screens,
// two beeps half a second apart, and any key goes on.
TEST_F(KitEntry, SpaceBarPrompt) {
    for (int adapter : {gfx::VGA, gfx::HERCMONO}) {
        SCOPED_TRACE(testing::Message() << "adapter " << adapter);
        start_screen(adapter, "\"q\" \"z\"");
        wait_space_bar(3);
        std::vector<TextDraw> draws = text_draws();
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_EQ(draws[0].text, "Press space-bar");
        EXPECT_EQ(draws[0].x, session.max_x / 2);
        EXPECT_EQ(draws[0].y, session.max_y - session.max_y / 14);
        EXPECT_EQ(draws[0].colour, session.color_mode == 1 ? 60 : session.fg_color);
        std::vector<Tone> t = tones();
        ASSERT_EQ(t.size(), 2u);
        EXPECT_EQ(t[0].frequency, 880);
        EXPECT_EQ(t[0].length, 80u);
        EXPECT_EQ(t[1].frequency, 1400);
        EXPECT_TRUE(lasts_pause(t[1].start - (t[0].start + 80), 500));
        EXPECT_EQ(pc::getch(), 'z') << "one key is taken";
        // The box outline stands below the text and the text fits inside it.
        int x1 = session.max_x / 3, x2 = session.max_x / 3 * 2;
        int y1 = session.max_y / 10 * 9 + session.max_y / 50, y2 = session.max_y - session.max_y / 50;
        EXPECT_NE(gfx::getpixel(x1, (y1 + y2) / 2), 0u);
        EXPECT_NE(gfx::getpixel(x2, (y1 + y2) / 2), 0u);
        EXPECT_EQ(gfx::getcolor(), session.fg_color);
        set_text_scale(3);
        EXPECT_LT(gfx::textwidth("Press space-bar"), x2 - x1);
        pc::stop();
    }
}

} // namespace
