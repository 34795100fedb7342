// SPDX-License-Identifier: GPL-3.0-or-later
// What every route of the school server shares: answers built as JSON
// values, errors as a sentence for people with a stable code for programs,
// and the small readings of a request.
#pragma once

#include <httplib.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace server {

using Json = nlohmann::json;

// Every answer of the API: never cached, and text escaped so that '<', '>'
// and '&' never stand as themselves in it.
void send_json(httplib::Response& res, int status, const Json& body);
// {"error": sentence, "code": code}; the code stays the same whatever the
// sentence says ("lease_lapsed", "stale", "refused", ...).
void send_error(httplib::Response& res, int status, const std::string& code, const std::string& sentence);

// The request's body as a JSON object, or nullopt (the caller answers 400).
std::optional<Json> json_body(const httplib::Request& req);
// A text member of an object, or "" when it is missing or not text.
std::string text_member(const Json& object, const char* name);

bool parse_number(const std::string& text, int64_t& out);
// Text of at most `limit` bytes of UTF-8, with no control characters.
bool valid_text(const std::string& text, size_t limit);
std::string cookie_value(const httplib::Request& req, const std::string& name);

// The Content-Security-Policy of every page and answer: the page's own
// files only, no inline script; the page's program is WebAssembly.
extern const char* const CONTENT_SECURITY_POLICY;

} // namespace server
