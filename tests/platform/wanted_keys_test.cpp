// SPDX-License-Identifier: GPL-3.0-or-later
// The page's keys module (page/wanted_keys.js), which the build writes from
// pc::WantedKeys, holds the values the program is compiled with: the keys on
// the screen read the same bits that the program's reads tell.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "platform/console.h"
#include "support/test_paths.h"

namespace {

std::map<std::string, uint32_t> script_values(const std::string& text) {
    std::map<std::string, uint32_t> values;
    const std::regex entry(R"(^  ([A-Z0-9_]+): (0x[0-9a-f]+),$)");
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (std::regex_match(line, m, entry)) {
            values[m[1]] = static_cast<uint32_t>(std::stoul(m[2], nullptr, 16));
        }
    }
    return values;
}

TEST(WantedKeysScript, HoldsEveryMemberWithTheCompiledValue) {
    std::ifstream in(test_paths::wanted_keys_script);
    ASSERT_TRUE(in) << test_paths::wanted_keys_script;
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("export const WANT = Object.freeze({"), std::string::npos) << text.str();

    // Every member of pc::WantedKeys; a member added there and not here
    // shows as a name the script has and this table lacks.
    const std::map<std::string, uint32_t> compiled = {
        {"DIGITS", pc::WANT_DIGITS},       {"ENTER", pc::WANT_ENTER},
        {"BACKSPACE", pc::WANT_BACKSPACE}, {"ESC", pc::WANT_ESC},
        {"YES_NO", pc::WANT_YES_NO},       {"TEXT", pc::WANT_TEXT},
        {"UP_DOWN", pc::WANT_UP_DOWN},     {"LEFT_RIGHT", pc::WANT_LEFT_RIGHT},
        {"PAGES", pc::WANT_PAGES},         {"SPACE", pc::WANT_SPACE},
        {"ANY", pc::WANT_ANY},             {"OPTIONS", pc::WANT_OPTIONS},
        {"Q", pc::WANT_Q},                 {"NUMBER", pc::WANT_NUMBER},
    };
    EXPECT_EQ(script_values(text.str()), compiled);
}

} // namespace
