// SPDX-License-Identifier: GPL-3.0-or-later
// The school server's HTTP side: the server and its settings, with the
// routes of each audience added from their own files.
#include "server/server.h"

#include <sodium.h>

#include <httplib.h>

#include <chrono>
#include <ctime>
#include <thread>

#include "server/http_front.h"
#include "server/http_util.h"
#include "server/routes.h"

namespace server {

PasswordCost interactive_password_cost() {
    return {crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE};
}

bool start_crypto() { return sodium_init() >= 0; }

std::string hash_password(const std::string& password, PasswordCost cost) {
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, password.data(), password.size(), cost.ops, cost.memory) != 0) return "";
    return out;
}

struct SchoolServer::Impl {
    ServerContext context;
    FrontServer http;
    // Declared after the routes it serves, so that it stops first.
    std::unique_ptr<HttpFront> front;

    Impl(Store& s, ServerOptions o) : context{s, std::move(o), {}} {
        ServerOptions& options = context.options;
        if (!options.clock) options.clock = [] { return static_cast<int64_t>(std::time(nullptr)); };
        if (!options.failure_pause)
            options.failure_pause = [] { std::this_thread::sleep_for(std::chrono::seconds(1)); };
        // Connections wait for their whole request at the front door, not
        // in a worker: the workers answer, and slow clients hold none.
        FrontOptions door;
        door.workers = std::max(2, options.threads);
        door.body_limit = BODY_LIMIT;
        // The reverse proxies whose X-Forwarded-For is believed speak for
        // the whole school: their connections are not capped per address.
        door.uncapped_addresses = options.trusted_proxies;
        front = std::make_unique<HttpFront>(http, door);
        http.set_payload_max_length(BODY_LIMIT);
        http.set_default_headers({{"X-Content-Type-Options", "nosniff"},
                                  {"Referrer-Policy", "no-referrer"},
                                  {"X-Frame-Options", "DENY"},
                                  {"Content-Security-Policy", CONTENT_SECURITY_POLICY}});
        http.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr ep) {
            std::string why = "unknown";
            try {
                if (ep) std::rethrow_exception(ep);
            } catch (const std::exception& e) {
                why = e.what();
            } catch (...) {
            }
            std::fprintf(stderr, "tallybrook-server: %s\n", why.c_str());
            send_error(res, 503, "unavailable", "The server cannot reach its records just now. Try again in a moment.");
        });
        http.set_error_handler([](const httplib::Request&, httplib::Response& res) {
            if (!res.body.empty()) return;
            switch (res.status) {
            case 404: send_error(res, 404, "not_found", "Not found."); break;
            case 413: send_error(res, 413, "too_large", "The request is too large."); break;
            case 400: send_error(res, 400, "malformed", "The request is malformed."); break;
            default: send_error(res, res.status, "not_served", "The request cannot be served."); break;
            }
        });
        add_play_routes(http, context);
        add_signin_routes(http, context);
        add_teacher_routes(http, context);
        add_site_routes(http, context);
    }
};

SchoolServer::SchoolServer(Store& store, ServerOptions options)
    : impl_(std::make_unique<Impl>(store, std::move(options))) {}

SchoolServer::~SchoolServer() = default;

int SchoolServer::bind(const std::string& host, int port) { return impl_->front->bind(host, port); }

bool SchoolServer::run() { return impl_->front->run(); }

void SchoolServer::stop() { impl_->front->stop(); }

} // namespace server
