// SPDX-License-Identifier: GPL-3.0-or-later
// A key script built key by key, remembering which screenshot shows what:
// the headless program takes screenshot N when it reads key N.
#pragma once

#include <string>
#include <vector>

namespace scenario {

class ShotScript {
public:
    // `shows` names the screen that is up when this key is read ("" none).
    void key(const std::string& token, const std::string& shows = "") {
        text_ += token + " ";
        ++count_;
        if (!shows.empty()) shots_.push_back({count_, shows});
    }
    // An extended key is read as two bytes: two screenshots, the first
    // showing the screen as it was before the key.
    void extended(const std::string& token, const std::string& shows = "") {
        key(token, shows);
        ++count_;
    }
    // One key per character, each as its raw byte.
    void type(const std::string& characters) {
        for (char c : characters) key("byte:" + std::to_string(static_cast<unsigned char>(c)));
    }
    const std::string& text() const { return text_; }
    struct Shot {
        int number;
        std::string name;
    };
    const std::vector<Shot>& shots() const { return shots_; }

private:
    std::string text_;
    int count_ = 0;
    std::vector<Shot> shots_;
};

} // namespace scenario
