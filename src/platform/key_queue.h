// SPDX-License-Identifier: GPL-3.0-or-later
// Inside the platform layer: the keyboard buffer of a backend whose keys
// arrive in real time (the desktop window, a web page).
//
// It holds 15 keys, as the PC's keyboard buffer did; an extended key (the 0
// byte and its scan code) is one key. A key that finds the buffer full is
// refused, and the backend sounds a short beep for it. Reading takes a key
// out of the buffer at its first byte; the scan code of an extended key then
// waits for the next read on its own.
//
// `drop_waiting` is how a real-time backend implements
// Backend::drop_typed_keys: the keys typed before it are gone, but the scan
// code owed by an extended key already half read still comes, so that no
// later key is ever taken for one.
#pragma once

#include <cstdint>
#include <deque>

namespace pc::detail {

class KeyQueue {
public:
    static constexpr int CAPACITY = 15;

    // One key of one or two bytes; false when the buffer is full.
    bool push(const uint8_t* bytes, int count);
    bool push(uint8_t byte) { return push(&byte, 1); }

    bool empty() const { return !owed_ && keys_.empty(); }
    int pop();   // the next byte; -1 when there is none
    void drop_waiting() { keys_.clear(); }

private:
    struct Key {
        uint8_t bytes[2];
        int count;
    };
    std::deque<Key> keys_;
    bool owed_ = false;
    uint8_t owed_byte_ = 0;
};

} // namespace pc::detail
