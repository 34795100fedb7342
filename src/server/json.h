// SPDX-License-Identifier: GPL-3.0-or-later
// The little JSON the school server speaks: flat objects of strings and
// numbers in, objects and lists written out with every text escaped.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace server {

// A flat object ({"name":"Ann","n":3}); nullopt when the text is not one.
// Numbers are kept as their text; nested objects and lists are refused.
std::optional<std::map<std::string, std::string>> parse_flat_object(const std::string& text);

// A JSON string with its quotes; '<', '>' and '&' are escaped too, so that
// a name is harmless wherever a page puts the text.
std::string json_string(const std::string& text);

} // namespace server
