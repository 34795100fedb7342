// SPDX-License-Identifier: GPL-3.0-or-later
// The school server's routes by audience: the children's (by class code),
// the teacher's (signed in, each class scoped to its teacher), the sign-in
// itself, and the page's files. Each file adds its routes to the server.
#pragma once

#include <httplib.h>

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "server/server.h"
#include "server/store.h"

namespace server {

constexpr size_t BODY_LIMIT = 64 * 1024;
constexpr size_t RECORDS_LIMIT = 4096;

struct ServerContext {
    Store& store;
    ServerOptions options;
    std::mutex report_mutex;   // the report's formatting is not shared between threads
    int64_t now() const { return options.clock(); }
};

void add_play_routes(httplib::Server& http, ServerContext& context);
void add_signin_routes(httplib::Server& http, ServerContext& context);
void add_teacher_routes(httplib::Server& http, ServerContext& context);
void add_site_routes(httplib::Server& http, ServerContext& context);

// The signed-in teacher of the request, or nullopt with 401 answered; a
// request that changes something (`changes`) must also carry the session's
// CSRF token, or is answered 403.
std::optional<TeacherRow> signed_in_teacher(ServerContext& context, const httplib::Request& req,
                                            httplib::Response& res, bool changes);
// Whether the request came over HTTPS (the option, or the proxy says so).
bool over_https(const ServerContext& context, const httplib::Request& req);

// A records file's body: at most 4 KB, and a records file as the program
// writes one; otherwise answered 413 or 400 and false.
bool records_body_ok(const httplib::Request& req, httplib::Response& res);

} // namespace server
