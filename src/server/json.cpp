// SPDX-License-Identifier: GPL-3.0-or-later
// Read and written with nlohmann's JSON library (Debian's nlohmann-json3-dev).
#include "server/json.h"

#include <nlohmann/json.hpp>

namespace server {

std::optional<std::map<std::string, std::string>> parse_flat_object(const std::string& text) {
    // No exceptions: text that is not JSON (or not UTF-8) comes back discarded.
    const nlohmann::json value = nlohmann::json::parse(text, nullptr, false);
    if (value.is_discarded() || !value.is_object()) return std::nullopt;
    std::map<std::string, std::string> out;
    for (const auto& [key, item] : value.items()) {
        if (item.is_string()) {
            out[key] = item.get<std::string>();
        } else if (item.is_number()) {
            out[key] = item.dump();
        } else {
            return std::nullopt;   // objects, lists, true, false and null have no place here
        }
    }
    return out;
}

std::string json_string(const std::string& text) {
    // Bytes that are not UTF-8 become U+FFFD rather than breaking the answer.
    const std::string quoted = nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    // '<', '>' and '&' never stand inside an escape of the library's, so each
    // can be written as its own escape.
    std::string out;
    out.reserve(quoted.size());
    for (const char c : quoted) {
        switch (c) {
        case '<': out += "\\u003c"; break;
        case '>': out += "\\u003e"; break;
        case '&': out += "\\u0026"; break;
        default: out += c;
        }
    }
    return out;
}

} // namespace server
