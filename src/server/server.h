// SPDX-License-Identifier: GPL-3.0-or-later
// The school server: the web page and its JSON API over the Store. Children
// reach their class by its code and each plays their own record under a
// lease; teachers sign in and keep their own classes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "server/store.h"

namespace server {

// Argon2id limits for teachers' passwords: libsodium's interactive ones by
// default.
struct PasswordCost {
    unsigned long long ops;
    size_t memory;
};
PasswordCost interactive_password_cost();

struct ServerOptions {
    std::string site_dir;          // the built web page, served at /
    bool secure_cookies = false;   // the session cookie is Secure whatever the request says
    // Seconds since 1970; the tests move it.
    std::function<int64_t()> clock;
    // Waited after a wrong password, before answering (about a second).
    std::function<void()> failure_pause;
    PasswordCost password_cost = interactive_password_cost();
    int threads = 32;              // requests served at once
    // The reverse proxies whose X-Forwarded-For is believed.
    std::vector<std::string> trusted_proxies = {"127.0.0.1", "::1"};
};

// False when libsodium cannot start; nothing else may run then.
bool start_crypto();
// The stored form of a password (Argon2id with its salt and limits), or ""
// when it cannot be made.
std::string hash_password(const std::string& password, PasswordCost cost);

class SchoolServer {
public:
    SchoolServer(Store& store, ServerOptions options);
    ~SchoolServer();
    SchoolServer(const SchoolServer&) = delete;
    SchoolServer& operator=(const SchoolServer&) = delete;

    // The port listened on (a free one for port 0), or -1.
    int bind(const std::string& host, int port);
    // Serves until stop(); false when it could not.
    bool run();
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace server
