// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/headless.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>
#include <vector>

namespace {

using pc::detail::ScriptItem;

// Builds the item for one key byte: the first field false marks a key and the byte goes in the
// second, while pause below sets the first field and carries the length in milliseconds in the
// third.
ScriptItem key(int b) { return {false, b, 0}; }
ScriptItem pause(uint64_t ms) { return {true, 0, ms}; }

// Pairs a script text with the exact list of items parse_key_script must give for it.
struct GoodScript {
    const char* text;
    std::vector<ScriptItem> items;
};

TEST(KeyScript, TokensGiveTheirBytes) {
    // Quoted text gives one key per character, with backslash escaping a quote or a backslash, and
    // spaces and semicolons inside quotes are keys. Named and extended keys give 0 then the scan
    // code, byte: takes up to three decimal digits, and a semicolon starts a comment up to the end
    // of the line, even right after a token.
    const GoodScript cases[] = {
        {"", {}},
        {"\"ab\"", {key('a'), key('b')}},
        {R"("a\"b\\")", {key('a'), key('"'), key('b'), key('\\')}},
        {"\"a b;c\"", {key('a'), key(' '), key('b'), key(';'), key('c')}},
        {"\"x\"\"y\" \"\"", {key('x'), key('y')}},
        {"Enter Esc Backspace Tab Space", {key(13), key(27), key(8), key(9), key(32)}},
        {"Up Down Left Right", {key(0), key(72), key(0), key(80), key(0), key(75), key(0), key(77)}},
        {"Home End PgUp PgDn Ins Del",
         {key(0), key(71), key(0), key(79), key(0), key(73), key(0), key(81), key(0), key(82), key(0), key(83)}},
        {"F1 F5 F10 Alt-F9", {key(0), key(59), key(0), key(63), key(0), key(68), key(0), key(112)}},
        {"byte:0 byte:255 byte:007", {key(0), key(255), key(7)}},
        {"wait:250 \"x\" wait:0", {pause(250), key('x'), pause(0)}},
        {"; a comment \"not keys\" Bogus\nEnter ; more\n\tEsc", {key(13), key(27)}},
        {"Enter;right after\nEsc", {key(13), key(27)}},
        {"\r\n  Space  \r\n", {key(32)}},
    };
    // Each case parses into a fresh vector, so items left from an earlier case cannot leak into
    // the comparison.
    for (const GoodScript& c : cases) {
        std::vector<ScriptItem> items;
        std::string error;
        EXPECT_TRUE(pc::detail::parse_key_script(c.text, items, &error)) << c.text << ": " << error;
        EXPECT_EQ(items, c.items) << c.text;
    }
}

// Pairs a script text with the exact error text the parser must report.
struct BadScript {
    const char* text;
    const char* message;
};

TEST(KeyScript, BadTokenIsNamedWithItsLine) {
    // Names are case-sensitive, byte: needs one to three digits worth at most 255, and wait: needs
    // whole digits that do not overflow. A token touching a quote is refused whole, and after an
    // unknown escape the reported token stops at that escape. A quoted string may cross a line and
    // still counts toward the line number.
    const BadScript cases[] = {
        {"Enter\n  Entr", R"(key script line 2: bad token "Entr")"},
        {"enter", R"(key script line 1: bad token "enter")"},
        {"F11", R"(key script line 1: bad token "F11")"},
        {"Alt-F10", R"(key script line 1: bad token "Alt-F10")"},
        {"byte:256", R"(key script line 1: bad token "byte:256")"},
        {"byte:-1", R"(key script line 1: bad token "byte:-1")"},
        {"byte:", R"(key script line 1: bad token "byte:")"},
        {"byte:1x", R"(key script line 1: bad token "byte:1x")"},
        {"byte:0001", R"(key script line 1: bad token "byte:0001")"},
        {"wait:", R"(key script line 1: bad token "wait:")"},
        {"wait:1.5", R"(key script line 1: bad token "wait:1.5")"},
        {"wait:999999999999", R"(key script line 1: bad token "wait:999999999999")"},
        {"Enter\"x\"", R"(key script line 1: bad token "Enter\"x\"")"},
        {"\"open", R"(key script line 1: bad token "\"open")"},
        {R"("a\nb")", R"(key script line 1: bad token "\"a\\n")"},
        {"; \"quoted\" in a comment\n\"two\nlines\" Bogus", R"(key script line 3: bad token "Bogus")"},
    };
    for (const BadScript& c : cases) {
        std::vector<ScriptItem> items;
        std::string error;
        EXPECT_FALSE(pc::detail::parse_key_script(c.text, items, &error)) << c.text;
        EXPECT_EQ(error, c.message) << c.text;
    }
}

// From a pipe, each token is read as it is asked for: the keys before a bad
// token are given before the bad token is even seen, and a token split
// across two writes is read whole.
TEST(KeyScript, PipeIsReadTokenByToken) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pc::detail::KeyScriptReader reader(fds[0]);
    std::vector<ScriptItem> items;
    std::string error;

    // Without a space or line end after it, "Ent" is not yet a whole token, so next gives only the
    // 'a' before it without waiting.
    ASSERT_EQ(write(fds[1], "\"a\" Ent", 7), 7);
    ASSERT_EQ(reader.next(items, &error), pc::detail::KeyScriptReader::Result::items);
    EXPECT_EQ(items, std::vector<ScriptItem>{key('a')});

    ASSERT_EQ(write(fds[1], "er\nBogus", 8), 8);
    close(fds[1]);
    items.clear();
    // The batch stops before the bad token, so Enter is given and the error comes only on the next
    // call.
    ASSERT_EQ(reader.next(items, &error), pc::detail::KeyScriptReader::Result::items);
    EXPECT_EQ(items, std::vector<ScriptItem>{key(13)});
    EXPECT_EQ(reader.next(items, &error), pc::detail::KeyScriptReader::Result::bad);
    EXPECT_EQ(error, R"(key script line 2: bad token "Bogus")");
    close(fds[0]);
}

// A script that never ends a token or a line is refused with its line
// number instead of being read into all the memory there is.
TEST(KeyScript, EndlessTokensAndLinesAreRefused) {
    std::string many_keys;
    while (many_keys.size() <= pc::detail::KeyScriptReader::LINE_LIMIT) many_keys += "Space ";
    struct Case { const char* what; std::string text; std::string message; };
    const Case cases[] = {
        {"word", std::string(5000, 'x'), "key script line 1: token longer than 4096 characters"},
        {"quoted text", "Enter\n\"" + std::string(5000, 'a') + "\"", "key script line 2: token longer than 4096 characters"},
        {"line of keys", "Enter\n" + many_keys, "key script line 2: line longer than 1048576 characters"},
        {"comment", "; " + std::string(2 << 20, 'c'), "key script line 1: line longer than 1048576 characters"},
    };
    for (const Case& c : cases) {
        std::vector<ScriptItem> items;
        std::string error;
        EXPECT_FALSE(pc::detail::parse_key_script(c.text, items, &error)) << c.what;
        EXPECT_EQ(error, c.message) << c.what;
    }
    // Just inside the limits.
    std::vector<ScriptItem> items;
    std::string error;
    // 4094 letters plus the two quotes make a token of exactly 4096 characters, the longest
    // allowed.
    EXPECT_TRUE(pc::detail::parse_key_script("\"" + std::string(4094, 'a') + "\"", items, &error)) << error;
    EXPECT_EQ(items.size(), 4094u);
}

} // namespace
