// SPDX-License-Identifier: GPL-3.0-or-later
// The key script reader of the headless backend.
#include "platform/console.h"
#include "platform/device.h"
#include "platform/headless.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <unistd.h>

namespace pc::detail {

namespace {

// One entry of the name table. word_items emits `first`, then `second` only when it is 0 or more,
// so "Enter" gives the single byte KEY_ENTER and "Up" gives 0 followed by SCAN_UP.
struct KeyName {
    const char* name;
    int first;    // the byte, or 0 for an extended key
    int second;   // scan code of an extended key, -1 for none
};

constexpr KeyName key_names[] = {
    {"Enter", KEY_ENTER, -1},     {"Esc", KEY_ESC, -1},
    {"Backspace", KEY_BACKSPACE, -1}, {"Tab", KEY_TAB, -1},
    {"Space", KEY_SPACE, -1},
    {"Up", 0, SCAN_UP},           {"Down", 0, SCAN_DOWN},
    {"Left", 0, SCAN_LEFT},       {"Right", 0, SCAN_RIGHT},
    {"Home", 0, SCAN_HOME},       {"End", 0, SCAN_END},
    {"PgUp", 0, SCAN_PGUP},       {"PgDn", 0, SCAN_PGDN},
    {"Ins", 0, SCAN_INS},         {"Del", 0, SCAN_DEL},
    {"F1", 0, SCAN_F1},           {"F2", 0, SCAN_F2},
    {"F3", 0, SCAN_F3},           {"F4", 0, SCAN_F4},
    {"F5", 0, SCAN_F5},           {"F6", 0, SCAN_F6},
    {"F7", 0, SCAN_F7},           {"F8", 0, SCAN_F8},
    {"F9", 0, SCAN_F9},           {"F10", 0, SCAN_F10},
    {"Alt-F9", 0, SCAN_ALT_F9},
};

// Only the six ASCII white-space characters count here. A byte above 127 is never white space, so
// it becomes part of a token.
bool is_space(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// A decimal number of at most `max_digits` digits; false for anything else.
bool parse_decimal(const std::string& digits, size_t max_digits, uint64_t& value) {
    // The digit cap keeps the value from overflowing: eleven digits reach at most 99,999,999,999,
    // far below the uint64_t limit. For byte: the cap of three still lets 999 through, which the
    // caller refuses with its own n > 255 check.
    if (digits.empty() || digits.size() > max_digits) return false;
    value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    return true;
}

// Items of a token that is not quoted text; false when it means nothing.
bool word_items(const std::string& word, std::vector<ScriptItem>& out) {
    // Names must match exactly, case included: "enter" finds no entry, falls through to the prefix
    // checks and is refused.
    for (const KeyName& k : key_names) {
        if (word == k.name) {
            out.push_back({false, k.first, 0});
            if (k.second >= 0) out.push_back({false, k.second, 0});
            return true;
        }
    }
    uint64_t n = 0;
    // rfind(prefix, 0) == 0 tests for a prefix. A bare "byte:" leaves empty digits and is refused,
    // while "byte:007" gives 7 and "byte:256" is refused.
    if (word.rfind("byte:", 0) == 0) {
        if (!parse_decimal(word.substr(5), 3, n) || n > 255) return false;
        out.push_back({false, static_cast<int>(n), 0});
        return true;
    }
    if (word.rfind("wait:", 0) == 0) {
        // Up to eleven digits: over three years, far beyond any session.
        if (!parse_decimal(word.substr(5), 11, n)) return false;
        // wait:0 is accepted as a pause of zero milliseconds.
        out.push_back({true, 0, n});
        return true;
    }
    return false;
}

std::string bad_token(int line, const std::string& token) {
    return "key script line " + std::to_string(line) + ": bad token " + quote(token.c_str());
}

} // namespace

// The text is all there is: eof_ starts true, so fill never touches the descriptor, and peek
// returns -1 once pos_ passes the text.
KeyScriptReader::KeyScriptReader(std::string text) : buffer_(std::move(text)), eof_(true) {}

KeyScriptReader::KeyScriptReader(int fd) : fd_(fd) {}

// Called from peek only once every buffered character has been taken. Erasing up to pos_ therefore
// empties the buffer, and it holds no more than one chunk afterwards.
bool KeyScriptReader::fill() {
    if (eof_) return false;
    // Keep the buffer small: drop what has been read.
    buffer_.erase(0, pos_);
    pos_ = 0;
    char chunk[4096];
    for (;;) {
        // Wait until there is something to read (a FIFO opened without
        // waiting for its writer reads as ended until the writer comes).
        pollfd ready{fd_, POLLIN, 0};
        // Any poll failure other than EINTR is kept in read_error_, and the script ends. next then
        // reports it as "cannot read" rather than as a plain end.
        if (::poll(&ready, 1, -1) < 0) {
            if (errno != EINTR) {
                read_error_ = errno;
                eof_ = true;
                return false;
            }
            if (stop_requested()) window_closed();
            continue;
        }
        ssize_t n = ::read(fd_, chunk, sizeof chunk);
        // A descriptor in non-blocking mode can still say it has nothing after poll; the loop
        // polls again.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) continue;
        if (n > 0) {
            buffer_.append(chunk, static_cast<size_t>(n));
            return true;
        }
        if (n < 0 && errno == EINTR) {
            // Asked to stop while waiting for keys: as when a window is closed.
            if (stop_requested()) window_closed();
            continue;
        }
        // Zero bytes read is the end of the input. A negative count also keeps errno, so the
        // failure reaches the caller.
        if (n < 0) read_error_ = errno;
        eof_ = true;
        return false;
    }
}

int KeyScriptReader::peek() {
    // The character is widened through unsigned char, so a byte 0xFF reads as 255 and is never
    // mistaken for the -1 of the end.
    if (pos_ >= buffer_.size() && !fill()) return -1;
    return static_cast<unsigned char>(buffer_[pos_]);
}

int KeyScriptReader::take() {
    int c = peek();
    if (c >= 0) {
        ++pos_;
        ++line_length_;
        // The newline itself is counted first, then the count restarts for the next line.
        if (c == '\n') {
            ++line_;
            line_length_ = 0;
        }
    }
    return c;
}

KeyScriptReader::Result KeyScriptReader::refuse(int line, const std::string& why, std::string* error) {
    if (error) *error = "key script line " + std::to_string(line) + ": " + why;
    return Result::bad;
}

KeyScriptReader::Result KeyScriptReader::next(std::vector<ScriptItem>& out, std::string* error) {
    // White space and comments.
    for (;;) {
        // The check runs on every pass, so a line of nothing but white space past the limit is
        // refused too.
        if (line_length_ > LINE_LIMIT) return refuse(line_, "line longer than " + std::to_string(LINE_LIMIT) + " characters", error);
        int c = peek();
        if (c < 0) {
            if (read_error_ != 0) return refuse(line_, std::string("cannot read: ") + std::strerror(read_error_), error);
            return Result::end;
        }
        if (is_space(c)) {
            take();
        } else if (c == ';') {
            // The comment stops before its newline without taking it; the next pass of the outer
            // loop takes the newline as white space.
            while (c >= 0 && c != '\n') {
                if (line_length_ > LINE_LIMIT)
                    return refuse(line_, "line longer than " + std::to_string(LINE_LIMIT) + " characters", error);
                take();
                c = peek();
            }
        } else {
            break;
        }
    }

    // The line is kept from the token's start, so a quoted text that runs over newlines is
    // reported at the line where it began.
    const int line = line_;
    std::string token;
    // `token` keeps the raw text, quotes included, for error messages; `chars` keeps the decoded
    // bytes. For example, "a\"b" gives the three bytes a, " and b.
    if (peek() == '"') {
        // Quoted text ends at its closing quote; what follows starts a new token.
        token += static_cast<char>(take());
        std::string chars;
        for (;;) {
            int c = take();
            if (c < 0) {
                if (error) *error = bad_token(line, token);
                return Result::bad;
            }
            if (token.size() >= TOKEN_LIMIT) return refuse(line, "token longer than " + std::to_string(TOKEN_LIMIT) + " characters", error);
            token += static_cast<char>(c);
            if (c == '"') break;
            if (c == '\\') {
                int e = take();
                if (e >= 0) token += static_cast<char>(e);
                if (e != '"' && e != '\\') {
                    if (error) *error = bad_token(line, token);
                    return Result::bad;
                }
                c = e;
            }
            chars += static_cast<char>(c);
        }
        // An empty "" returns items while appending nothing.
        for (unsigned char c : chars) out.push_back({false, c, 0});
        return Result::items;
    }

    // A ';' right after a word ends it and starts a comment, so "Enter;x" gives Enter.
    for (int c = peek(); c >= 0 && !is_space(c) && c != ';'; c = peek()) {
        if (token.size() >= TOKEN_LIMIT) return refuse(line, "token longer than " + std::to_string(TOKEN_LIMIT) + " characters", error);
        token += static_cast<char>(take());
    }
    if (!word_items(token, out)) {
        if (error) *error = bad_token(line, token);
        return Result::bad;
    }
    return Result::items;
}

// Items from the tokens before a bad one stay appended to `items` when this returns false.
bool parse_key_script(const std::string& text, std::vector<ScriptItem>& items, std::string* error) {
    KeyScriptReader reader(text);
    for (;;) {
        switch (reader.next(items, error)) {
        case KeyScriptReader::Result::items: break;
        case KeyScriptReader::Result::end: return true;
        case KeyScriptReader::Result::bad: return false;
        }
    }
}

} // namespace pc::detail
