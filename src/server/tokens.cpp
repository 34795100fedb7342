// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/tokens.h"

#include <sodium.h>

#include <cstring>
#include <vector>

namespace server {

// sodium_base64_encoded_len counts the terminating NUL; resizing to strlen drops it, leaving
// unpadded URL-safe base64.
std::string base64url(const unsigned char* bytes, size_t size) {
    std::string out(sodium_base64_encoded_len(size, sodium_base64_VARIANT_URLSAFE_NO_PADDING), '\0');
    sodium_bin2base64(out.data(), out.size(), bytes, size, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    out.resize(std::strlen(out.c_str()));
    return out;
}

// 32 random bytes come out as 43 characters.
std::string random_token(size_t bytes) {
    std::vector<unsigned char> raw(bytes);
    randombytes_buf(raw.data(), raw.size());
    return base64url(raw.data(), raw.size());
}

// Unkeyed BLAKE2b of "purpose:token", its 32 bytes as 43 characters, so one token hashes
// differently for each purpose.
std::string token_hash(const std::string& purpose, const std::string& token) {
    unsigned char out[32];
    const std::string in = purpose + ":" + token;
    crypto_generichash(out, sizeof out, reinterpret_cast<const unsigned char*>(in.data()), in.size(), nullptr, 0);
    return base64url(out, sizeof out);
}

// Lengths are compared first, so sodium_memcmp never reads past the shorter string.
bool same_text(const std::string& a, const std::string& b) {
    return a.size() == b.size() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

} // namespace server
