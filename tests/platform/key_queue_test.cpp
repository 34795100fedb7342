// SPDX-License-Identifier: GPL-3.0-or-later
// The keyboard buffer of the real-time backends: 15 keys, an extended key as
// one, and dropping the keys typed ahead.
#include "platform/key_queue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using pc::detail::KeyQueue;

namespace {

std::vector<int> drain(KeyQueue& q) {
    std::vector<int> out;
    while (!q.empty()) out.push_back(q.pop());
    return out;
}

TEST(KeyQueue, HoldsFifteenKeysAndRefusesTheSixteenth) {
    KeyQueue q;
    for (int i = 0; i < KeyQueue::CAPACITY; ++i) EXPECT_TRUE(q.push(static_cast<uint8_t>('a' + i))) << i;
    EXPECT_FALSE(q.push('z'));
    const std::vector<int> got = drain(q);
    ASSERT_EQ(got.size(), 15u);
    EXPECT_EQ(got.front(), 'a');
    EXPECT_EQ(got.back(), 'a' + 14);
    EXPECT_EQ(q.pop(), -1);
    // Reading makes room again.
    EXPECT_TRUE(q.push('z'));
}

TEST(KeyQueue, AnExtendedKeyIsOneKeyOfTwoBytes) {
    KeyQueue q;
    const uint8_t up[2] = {0, 72};
    for (int i = 0; i < KeyQueue::CAPACITY; ++i) ASSERT_TRUE(q.push(up, 2)) << i;
    EXPECT_FALSE(q.push('x'));
    // The first byte takes the key out of the buffer: one more fits while
    // its scan code waits to be read.
    EXPECT_EQ(q.pop(), 0);
    EXPECT_TRUE(q.push('x'));
    EXPECT_EQ(q.pop(), 72);
    std::vector<int> got = drain(q);
    ASSERT_EQ(got.size(), 2u * 14 + 1);
    EXPECT_EQ(got.back(), 'x');
}

TEST(KeyQueue, DroppingKeepsOnlyTheScanCodeOfAKeyHalfRead) {
    struct Case {
        const char* what;
        int read_before;            // bytes read before the drop
        std::vector<int> after;     // what is read after it
    };
    const Case cases[] = {
        {"nothing read", 0, {}},
        {"a whole key read", 1, {}},
        {"an extended key half read", 2, {80}},
    };
    for (const Case& c : cases) {
        KeyQueue q;
        const uint8_t down[2] = {0, 80};
        q.push('5');
        q.push(down, 2);
        q.push(13);
        for (int i = 0; i < c.read_before; ++i) q.pop();
        q.drop_waiting();
        EXPECT_EQ(drain(q), c.after) << c.what;
        // Keys typed after the drop come as usual.
        q.push('7');
        EXPECT_EQ(drain(q), std::vector<int>{'7'}) << c.what;
    }
}

} // namespace
