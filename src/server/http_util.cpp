// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/http_util.h"

#include "server/names.h"

namespace server {

const char* const CONTENT_SECURITY_POLICY =
    "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'; img-src 'self' data: blob:; "
    "media-src 'self' blob:; connect-src 'self'; worker-src 'self'; manifest-src 'self'; object-src 'none'; "
    "base-uri 'none'; form-action 'self'; frame-ancestors 'none'";

void send_json(httplib::Response& res, int status, const Json& body) {
    // Bytes that are not UTF-8 become U+FFFD rather than breaking the answer;
    // '<', '>' and '&' never stand inside an escape of the library's, so each
    // can be written as its own escape.
    const std::string text = body.dump(-1, ' ', false, Json::error_handler_t::replace);
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '<': out += "\\u003c"; break;
        case '>': out += "\\u003e"; break;
        case '&': out += "\\u0026"; break;
        default: out += c;
        }
    }
    res.status = status;
    res.set_header("Cache-Control", "no-store");
    res.set_content(out, "application/json");
}

// The key order is "code" then "error", because the library's default object keeps its keys
// sorted.
void send_error(httplib::Response& res, int status, const std::string& code, const std::string& sentence) {
    send_json(res, status, Json{{"error", sentence}, {"code", code}});
}

std::optional<Json> json_body(const httplib::Request& req) {
    // Parsing raises no exception. An empty or broken body, or a top-level array or number, gives
    // nullopt.
    Json value = Json::parse(req.body, nullptr, false);
    if (value.is_discarded() || !value.is_object()) return std::nullopt;
    return value;
}

std::string text_member(const Json& object, const char* name) {
    const auto it = object.find(name);
    // A member holding a number gives "", not its digits.
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool parse_number(const std::string& text, int64_t& out) {
    // Only plain decimal digits are accepted, with no sign or spaces. At most 15 digits keeps n
    // below 10^15, so it cannot overflow. For example, "042" gives 42, while "-1" and "" give
    // false.
    if (text.empty() || text.size() > 15) return false;
    int64_t n = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + (c - '0');
    }
    out = n;
    return true;
}

bool valid_text(const std::string& text, size_t limit) {
    // The limit counts bytes, not characters. Tabs, newlines and DEL are refused before the UTF-8
    // check.
    if (text.empty() || text.size() > limit) return false;
    for (const char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
    return is_utf8(text);
}

std::string cookie_value(const httplib::Request& req, const std::string& name) {
    const std::string cookies = req.get_header_value("Cookie");
    size_t i = 0;
    // Each ';'-separated part loses its leading spaces, and the first one starting with name=
    // wins. For example, "a=1; sid=xy" with the name sid gives "xy". A missing name gives "".
    while (i < cookies.size()) {
        size_t end = cookies.find(';', i);
        if (end == std::string::npos) end = cookies.size();
        std::string part = cookies.substr(i, end - i);
        const size_t start = part.find_first_not_of(' ');
        part = start == std::string::npos ? "" : part.substr(start);
        if (part.compare(0, name.size() + 1, name + "=") == 0) return part.substr(name.size() + 1);
        i = end + 1;
    }
    return "";
}

} // namespace server
