// SPDX-License-Identifier: GPL-3.0-or-later
// Inside the platform layer only: the key script reader of the headless
// backend, and the bits of state that start() and stop() reset.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pc::detail {

// One step of a key script: a byte for the keyboard, or a pause of virtual
// milliseconds before the next byte becomes available.
struct ScriptItem {
    bool is_wait = false;
    int byte = 0;
    uint64_t wait_ms = 0;

    bool operator==(const ScriptItem&) const = default;
};

// Reads a key script token by token, either from text known in full or from
// a file descriptor (a pipe or terminal: reading blocks until more arrives).
//
// Tokens are separated by white space. "quoted text" gives its characters
// (\" and \\ inside); the key names (Enter, Esc, Backspace, Tab, Space, Up,
// Down, Left, Right, Home, End, PgUp, PgDn, Ins, Del, F1..F10, Alt-F9) give
// their one or two bytes; byte:N gives one byte 0..255; wait:MS a pause; a
// ';' starts a comment that runs to the end of the line.
class KeyScriptReader {
public:
    // A script that never ends a token or a line (a device such as
    // /dev/zero, say) is refused with its line number rather than read on
    // into all the memory there is.
    static constexpr size_t TOKEN_LIMIT = 4096;
    static constexpr size_t LINE_LIMIT = 1 << 20;

    explicit KeyScriptReader(std::string text);
    explicit KeyScriptReader(int fd);

    enum class Result { items, end, bad };

    // Appends the items of the next token. `end` when the script is used up;
    // `bad` with a message naming the token and its line in *error.
    Result next(std::vector<ScriptItem>& out, std::string* error);

private:
    int peek();   // next character, or -1 at the end
    int take();
    bool fill();  // reads more from the descriptor; false at its end or on an error
    Result refuse(int line, const std::string& why, std::string* error);

    std::string buffer_;
    size_t pos_ = 0;
    int fd_ = -1;
    bool eof_ = false;
    int line_ = 1;
    size_t line_length_ = 0;
    int read_error_ = 0;
};

// Parses a whole script. False with a message in *error at the first bad token.
bool parse_key_script(const std::string& text, std::vector<ScriptItem>& items, std::string* error);


// Console: the partial line written so far is traced as a line of its own
// (before a key read, at clrscr and at exit); reset empties the text screen.
void flush_console_line();
void reset_console();

// Speaker: forget the last frequency passed on (a new backend starts silent).
void reset_speaker();

} // namespace pc::detail
