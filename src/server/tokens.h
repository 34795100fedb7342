// SPDX-License-Identifier: GPL-3.0-or-later
// Random tokens and their stored hashes: class codes, leases, teachers'
// sessions and the CSRF token derived from a session.
#pragma once

#include <cstddef>
#include <string>

namespace server {

std::string base64url(const unsigned char* bytes, size_t size);
std::string random_token(size_t bytes);
// Tokens are kept only as their hash: a copy of the database opens no session.
std::string token_hash(const std::string& purpose, const std::string& token);
// Compared in a time that does not depend on where they differ.
bool same_text(const std::string& a, const std::string& b);

} // namespace server
