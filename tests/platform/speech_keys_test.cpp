// SPDX-License-Identifier: GPL-3.0-or-later
// Read aloud and the keys: a key the program reads cuts off what is being
// said (the child has answered, or wants to go on), whatever the key; the
// repeat key says the question again instead and is never read by a screen;
// with read aloud off the voice is never told anything.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/device.h"
#include "platform/speech.h"

namespace {

// A backend with a voice that writes down what it was asked, in order, and
// keys typed from a list.
class ListeningBackend final : public pc::detail::Backend {
public:
    ListeningBackend(std::vector<int> keys, std::vector<std::string>* heard) : keys_(std::move(keys)), heard_(heard) {}
    int read_key() override {
        const int key = next_ < keys_.size() ? keys_[next_++] : pc::KEY_ESC;
        heard_->push_back("key " + std::to_string(key));
        return key;
    }
    bool key_waiting() override { return next_ < keys_.size(); }
    void speaker(int) override {}
    uint64_t now_ms() override { return 0; }
    void sleep_until_ms(uint64_t) override {}
    long time_of_day() override { return 0; }
    void present() override {}
    int finish(int status) override { return status; }
    void speak(const char* text) override { heard_->push_back(std::string("say ") + text); }
    void stop_speaking() override { heard_->push_back("stop"); }

private:
    std::vector<int> keys_;
    size_t next_ = 0;
    std::vector<std::string>* heard_;
};

class SpeechKeys : public ::testing::Test {
protected:
    void TearDown() override {
        pc::detail::set_speech(false);
        pc::detail::set_backend(nullptr);
    }
};

TEST_F(SpeechKeys, EveryKeyReadCutsOffTheSentence) {
    struct Case {
        const char* what;
        std::vector<int> typed;
        int reads;                         // getch() calls
        std::vector<int> read;             // what they give
        std::vector<std::string> heard;    // the voice's and the keyboard's events after the question
    };
    const Case cases[] = {
        {"a digit", {'7'}, 1, {'7'}, {"key 55", "stop"}},
        {"Enter", {pc::KEY_ENTER}, 1, {pc::KEY_ENTER}, {"key 13", "stop"}},
        {"the space bar", {pc::KEY_SPACE}, 1, {pc::KEY_SPACE}, {"key 32", "stop"}},
        {"Esc", {pc::KEY_ESC}, 1, {pc::KEY_ESC}, {"key 27", "stop"}},
        // An extended key is two reads for a screen, one for the voice.
        {"an arrow", {0, pc::SCAN_UP}, 2, {0, pc::SCAN_UP}, {"key 0", "key 72", "stop"}},
        // The repeat key says the question again; the next key cuts it off.
        {"F1, then y", {0, pc::SCAN_F1, 'y'}, 1, {'y'},
         {"key 0", "key 59", "say Which is more, 6 or 9?", "key 121", "stop"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> heard;
        pc::detail::set_backend(std::make_unique<ListeningBackend>(c.typed, &heard));
        pc::detail::set_speech(true);
        pc::say_question("Which is more, 6 or 9?");
        std::vector<int> read;
        for (int i = 0; i < c.reads; ++i) read.push_back(pc::getch());
        EXPECT_EQ(read, c.read);
        std::vector<std::string> want = {"say Which is more, 6 or 9?"};
        want.insert(want.end(), c.heard.begin(), c.heard.end());
        EXPECT_EQ(heard, want);
    }
}

TEST_F(SpeechKeys, WithReadAloudOffTheVoiceIsToldNothing) {
    std::vector<std::string> heard;
    pc::detail::set_backend(std::make_unique<ListeningBackend>(std::vector<int>{'7', 0, pc::SCAN_F1}, &heard));
    pc::say_question("Which is more, 6 or 9?");
    EXPECT_EQ(pc::getch(), '7');
    EXPECT_EQ(pc::getch(), 0);
    EXPECT_EQ(pc::getch(), pc::SCAN_F1);   // no repeat key: the screen reads F1
    EXPECT_EQ(heard, (std::vector<std::string>{"key 55", "key 0", "key 59"}));
}

} // namespace
