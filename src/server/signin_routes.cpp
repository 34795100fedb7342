// SPDX-License-Identifier: GPL-3.0-or-later
// Teachers' sign-in, sign-out and password. Passwords are checked with
// Argon2id (64 MB each at libsodium's interactive limits), so a flood of
// sign-ins must not be able to take the server's memory or its workers:
// only PASSWORD_CHECKS run at once, PASSWORD_QUEUE more may wait, and any
// further sign-in is told at once to try again. Children's requests never
// wait for any of it.
#include <sodium.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <string>

#include "server/http_util.h"
#include "server/names.h"
#include "server/routes.h"
#include "server/tokens.h"

namespace server {
namespace {

constexpr size_t TEACHER_NAME_LIMIT = 64;
constexpr size_t PASSWORD_LIMIT = 1024;
constexpr size_t PASSWORD_MINIMUM = 8;
constexpr int PASSWORD_CHECKS = 2;
constexpr int PASSWORD_QUEUE = 6;

const char* const WRONG_PASSWORD = "Wrong name or password.";
const char* const SESSION_COOKIE = "tb_session";

// Admission to the password check: a place is taken before the try is
// counted or the database is asked (a sign-in turned away as busy is no
// wrong password), and kept for the whole sign-in (the check and the pause
// after a wrong password).
class PasswordGate {
public:
    bool admit() {
        std::lock_guard<std::mutex> lock(mutex_);
        if (inside_ >= PASSWORD_CHECKS + PASSWORD_QUEUE) return false;
        ++inside_;
        return true;
    }
    template <typename F>
    auto check(F&& work) {
        std::unique_lock<std::mutex> lock(mutex_);
        turn_.wait(lock, [this] { return checking_ < PASSWORD_CHECKS; });
        ++checking_;
        lock.unlock();
        const auto result = work();
        lock.lock();
        --checking_;
        turn_.notify_one();
        return result;
    }
    void leave() {
        std::lock_guard<std::mutex> lock(mutex_);
        --inside_;
    }

private:
    std::mutex mutex_;
    std::condition_variable turn_;
    int inside_ = 0, checking_ = 0;
};

// A place at the gate for as long as a sign-in lasts.
class GatePlace {
public:
    explicit GatePlace(PasswordGate& gate) : gate_(gate), admitted_(gate.admit()) {}
    ~GatePlace() {
        if (admitted_) gate_.leave();
    }
    GatePlace(const GatePlace&) = delete;
    GatePlace& operator=(const GatePlace&) = delete;
    bool admitted() const { return admitted_; }

private:
    PasswordGate& gate_;
    bool admitted_;
};

struct SignIn {
    explicit SignIn(ServerContext& c) : context(c) {}
    ServerContext& context;
    PasswordGate gate;
    std::mutex dummy_mutex;
    std::string dummy_hash;   // checked for unknown names, so they take as long

    static std::string csrf_for(const std::string& session_token) { return token_hash("csrf", session_token); }

    // Behind a reverse proxy the proxy says who asked; it is believed only
    // from the addresses of the proxies the server was told of.
    std::string address_of(const httplib::Request& req) const {
        const auto& proxies = context.options.trusted_proxies;
        if (std::find(proxies.begin(), proxies.end(), req.remote_addr) != proxies.end()) {
            const std::string forwarded = req.get_header_value("X-Forwarded-For");
            if (!forwarded.empty()) {
                const size_t comma = forwarded.rfind(',');
                std::string last = comma == std::string::npos ? forwarded : forwarded.substr(comma + 1);
                last.erase(0, last.find_first_not_of(' '));
                if (!last.empty()) return last.substr(0, 64);
            }
        }
        return req.remote_addr;
    }

    // A sign-in comes from the server's own page: JSON (which another site's
    // form cannot send without asking first), and when the browser says
    // where it comes from, from this site.
    bool from_own_page(const httplib::Request& req) const {
        const std::string type = req.get_header_value("Content-Type");
        if (type.compare(0, 16, "application/json") != 0) return false;
        const std::string site = req.get_header_value("Sec-Fetch-Site");
        if (!site.empty() && site != "same-origin") return false;
        const std::string origin = req.get_header_value("Origin");
        if (!origin.empty()) {
            const std::string host = req.get_header_value("Host");
            if (origin != "http://" + host && origin != "https://" + host) return false;
        }
        return true;
    }

    // The password check, in its turn at the gate (the caller holds a place).
    bool check(const std::string& password, const std::string& stored) {
        return gate.check([&] {
            return crypto_pwhash_str_verify(stored.c_str(), password.data(), password.size()) == 0;
        });
    }

    std::string stored_hash_for_unknown() {
        std::lock_guard<std::mutex> lock(dummy_mutex);
        if (dummy_hash.empty()) dummy_hash = hash_password(random_token(16), context.options.password_cost);
        return dummy_hash;
    }

    void busy(httplib::Response& res) {
        res.set_header("Retry-After", "5");
        send_error(res, 503, "busy", "Many people are signing in just now. Try again in a moment.");
    }

    void login(const httplib::Request& req, httplib::Response& res) {
        if (!from_own_page(req))
            return send_error(res, 403, "not_own_page", "Sign in on the school server's own teacher page.");
        const auto body = json_body(req);
        if (!body) return send_error(res, 400, "malformed", "The sign-in needs a name and a password.");
        const std::string name = text_member(*body, "name");
        const std::string password = text_member(*body, "password");
        if (name.empty() || password.empty())
            return send_error(res, 400, "malformed", "The sign-in needs a name and a password.");
        if (name.size() > TEACHER_NAME_LIMIT || password.size() > PASSWORD_LIMIT)
            return send_error(res, 401, "wrong_password", WRONG_PASSWORD);
        const GatePlace place(gate);
        if (!place.admitted()) return busy(res);
        const std::string address = address_of(req);
        const int64_t t = context.now();
        const auto attempt = context.store.begin_sign_in(name, address, t);
        if (!attempt.allowed) {
            res.set_header("Retry-After", std::to_string(attempt.wait));
            const int64_t minutes = (attempt.wait + 59) / 60;
            return send_error(res, 429, "too_many_tries",
                              "Too many wrong passwords from this computer. Try again in " +
                                  (attempt.wait < 60 ? std::to_string(attempt.wait) + " seconds."
                                                     : std::to_string(minutes) + (minutes == 1 ? " minute." : " minutes.")));
        }
        const auto stored = context.store.teacher_password(name);
        const bool right = check(password, stored ? stored->second : stored_hash_for_unknown());
        if (!right || !stored) {
            context.options.failure_pause();
            return send_error(res, 401, "wrong_password", WRONG_PASSWORD);
        }
        context.store.signed_in(name, address);
        const std::string token = random_token(32);
        context.store.add_session(token_hash("session", token), stored->first.id, t);
        std::string cookie = std::string(SESSION_COOKIE) + "=" + token +
                             "; HttpOnly; SameSite=Strict; Path=/; Max-Age=" + std::to_string(SESSION_SECONDS);
        if (over_https(context, req)) cookie += "; Secure";
        res.set_header("Set-Cookie", cookie);
        send_json(res, 200, {{"name", stored->first.name}, {"csrf", csrf_for(token)}});
    }

    // A new password, given with the one in use; every other session of the
    // teacher ends (a lost or shared computer is signed out).
    void change_password(const httplib::Request& req, httplib::Response& res) {
        const auto t = signed_in_teacher(context, req, res, true);
        if (!t) return;
        const auto body = json_body(req);
        const std::string current = body ? text_member(*body, "current") : "";
        const std::string fresh = body ? text_member(*body, "new") : "";
        if (fresh.size() < PASSWORD_MINIMUM || fresh.size() > PASSWORD_LIMIT)
            return send_error(res, 400, "weak_password", "A new password has at least 8 characters.");
        const auto stored = context.store.teacher_password(t->name);
        if (!stored) return send_error(res, 401, "signed_out", "Please sign in.");
        const GatePlace place(gate);
        if (!place.admitted()) return busy(res);
        if (!check(current, stored->second)) {
            context.options.failure_pause();
            return send_error(res, 403, "wrong_password", "The password in use is not that one.");
        }
        const std::string hash = hash_password(fresh, context.options.password_cost);
        if (hash.empty()) return send_error(res, 503, "busy", "The password could not be made. Try again.");
        context.store.set_password(t->name, hash, token_hash("session", cookie_value(req, SESSION_COOKIE)));
        res.status = 204;
    }
};

} // namespace

bool over_https(const ServerContext& context, const httplib::Request& req) {
    return context.options.secure_cookies || req.get_header_value("X-Forwarded-Proto") == "https";
}

std::optional<TeacherRow> signed_in_teacher(ServerContext& context, const httplib::Request& req,
                                            httplib::Response& res, bool changes) {
    const std::string token = cookie_value(req, SESSION_COOKIE);
    std::optional<TeacherRow> t;
    if (!token.empty()) t = context.store.session_teacher(token_hash("session", token), context.now());
    if (!t) {
        send_error(res, 401, "signed_out", "Please sign in.");
        return std::nullopt;
    }
    if (changes && !same_text(req.get_header_value("X-CSRF-Token"), SignIn::csrf_for(token))) {
        send_error(res, 403, "out_of_date", "This page is out of date. Reload it and try again.");
        return std::nullopt;
    }
    return t;
}

void add_signin_routes(httplib::Server& http, ServerContext& context) {
    auto signin = std::make_shared<SignIn>(context);
    using Req = httplib::Request;
    using Res = httplib::Response;
    http.Post("/api/teacher/login", [signin](const Req& req, Res& res) { signin->login(req, res); });
    http.Post("/api/teacher/password", [signin](const Req& req, Res& res) { signin->change_password(req, res); });
    http.Post("/api/teacher/logout", [&context](const Req& req, Res& res) {
        if (!signed_in_teacher(context, req, res, true)) return;
        context.store.drop_session(token_hash("session", cookie_value(req, SESSION_COOKIE)));
        res.set_header("Set-Cookie", std::string(SESSION_COOKIE) + "=; HttpOnly; SameSite=Strict; Path=/; Max-Age=0");
        res.status = 204;
    });
    http.Get("/api/teacher/session", [&context](const Req& req, Res& res) {
        const auto t = signed_in_teacher(context, req, res, false);
        if (!t) return;
        send_json(res, 200, {{"name", t->name}, {"csrf", SignIn::csrf_for(cookie_value(req, SESSION_COOKIE))}});
    });
}

} // namespace server
