// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/key_queue.h"

namespace pc::detail {

bool KeyQueue::push(const uint8_t* bytes, int count) {
    // A count other than 1 or 2 keeps nothing but still reports success, so the caller treats it
    // as accepted.
    if (count < 1 || count > 2) return true;   // nothing to keep
    if (static_cast<int>(keys_.size()) >= CAPACITY) return false;
    Key k{{bytes[0], count == 2 ? bytes[1] : uint8_t{0}}, count};
    keys_.push_back(k);
    return true;
}

int KeyQueue::pop() {
    // The owed scan code is given out before any queued key, so no other key comes between the two
    // bytes of an extended key.
    if (owed_) {
        owed_ = false;
        return owed_byte_;
    }
    if (keys_.empty()) return -1;
    const Key k = keys_.front();
    keys_.pop_front();
    if (k.count == 2) {
        owed_ = true;
        owed_byte_ = k.bytes[1];
    }
    return k.bytes[0];
}

} // namespace pc::detail
