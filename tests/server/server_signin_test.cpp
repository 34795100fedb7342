// SPDX-License-Identifier: GPL-3.0-or-later
// Teachers' sign-in on the school server, on SQLite and on PostgreSQL: the
// limit on wrong passwords counted once per try however many come at once,
// a wait that grows for an attacker and none for the teacher elsewhere,
// sign-in only from the server's own page, sessions that end when they
// should, and a flood of sign-ins that neither takes the memory nor holds a
// child's requests up.
#include <gtest/gtest.h>
#include <sodium.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "server_fixture.h"
#include "support/subprocess.h"
#include "support/test_paths.h"

namespace signin_test {

using server_fixture::Json;
using server_fixture::Reply;
using server_fixture::RunningServer;
using server_fixture::Teacher;

class ServerSignIn : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        if (GetParam() == "postgres" && !server_fixture::postgres_conninfo()) GTEST_SKIP() << server_fixture::skip_message();
    }
};

std::string login_body(const std::string& name, const std::string& password) {
    return Json{{"name", name}, {"password", password}}.dump();
}

// A sign-in from `from` (a proxy's X-Forwarded-For; "" for none).
Reply try_sign_in(RunningServer& s, const std::string& name, const std::string& password, const std::string& from) {
    httplib::Headers headers;
    if (!from.empty()) headers.emplace("X-Forwarded-For", from);
    return s.call("POST", "/api/teacher/login", headers, login_body(name, password));
}

// Forty wrong passwords for one name from one address at the same moment:
// the five free tries are counted once each, every other try is turned away,
// and the teacher signs in from another address meanwhile.
TEST_P(ServerSignIn, FortyWrongPasswordsAtOnceCountFiveTries) {
    RunningServer s(GetParam(), [](server::ServerOptions& o) { o.threads = 48; });
    constexpr int TRIES = 40;
    std::vector<int> statuses(TRIES, 0);
    std::vector<std::thread> attackers;
    std::atomic<bool> go{false};
    for (int i = 0; i < TRIES; ++i)
        attackers.emplace_back([&, i] {
            httplib::Client client("127.0.0.1", s.port);
            client.set_read_timeout(60);
            while (!go) std::this_thread::yield();
            const auto r = client.Post("/api/teacher/login", login_body("ann", "guess " + std::to_string(i)),
                                       "application/json");
            statuses[i] = r ? r->status : -1;
        });
    go = true;
    for (std::thread& t : attackers) t.join();
    std::map<int, int> count;
    for (const int status : statuses) ++count[status];
    EXPECT_LE(count[401], 5) << "wrong passwords looked at past the five free tries";
    EXPECT_GE(count[401], 1);
    EXPECT_EQ(count[401] + count[429] + count[503], TRIES) << "only 401, 429 and 503 answer a wrong password";
    // Exactly five tries were counted: the next one waits the first wait,
    // which doubles with every try counted past the five.
    const Reply next = try_sign_in(s, "ann", "right password", "");
    EXPECT_EQ(next.status, 429);
    EXPECT_EQ(next.header("Retry-After"), "30");
    // Neither the teacher elsewhere nor another teacher here is locked out.
    EXPECT_EQ(try_sign_in(s, "ann", "right password", "198.51.100.7").status, 200);
    EXPECT_EQ(try_sign_in(s, "bob", "right password", "").status, 200);
}

// The wait after the free tries grows, doubling from 30 s, for that name from
// that address alone; a right password clears the count.
TEST_P(ServerSignIn, TheWaitGrowsForThatNameFromThatAddress) {
    RunningServer s(GetParam());
    const std::string attacker = "203.0.113.5", teacher = "203.0.113.6";
    struct Step {
        int64_t after;          // seconds waited before the try
        const char* password;
        int status;
        const char* retry_after;
    };
    const Step steps[] = {
        {0, "guess", 401, ""},   {0, "guess", 401, ""},         {0, "guess", 401, ""},
        {0, "guess", 401, ""},   {0, "guess", 401, ""},         {0, "right password", 429, "30"},
        {29, "guess", 429, "1"}, {1, "guess", 401, ""},         {0, "guess", 429, "60"},
        {60, "guess", 401, ""},  {0, "right password", 429, "120"}, {119, "guess", 429, "1"},
        {1, "guess", 401, ""},   {0, "guess", 429, "240"},      {240, "right password", 200, ""},
        {0, "guess", 401, ""},   {0, "guess", 401, ""},
    };
    int step = 0;
    for (const Step& st : steps) {
        s.clock += st.after;
        const Reply r = try_sign_in(s, "ann", st.password, attacker);
        EXPECT_EQ(r.status, st.status) << "step " << step << ": " << r.body;
        EXPECT_EQ(r.header("Retry-After"), st.retry_after) << "step " << step;
        if (r.status != 200) {
            EXPECT_TRUE(r.header("Set-Cookie").empty()) << "step " << step;
        }
        if (r.status == 429) {
            EXPECT_EQ(r.code(), "too_many_tries") << "step " << step;
            // The teacher at another computer is never slowed by it.
            EXPECT_EQ(try_sign_in(s, "ann", "right password", teacher).status, 200) << "step " << step;
        }
        ++step;
    }
}

// One address trying many names is slowed too, after thirty wrong tries, to
// a try a minute; the names' teachers elsewhere are not.
TEST_P(ServerSignIn, OneAddressTryingManyNames) {
    RunningServer s(GetParam());
    const std::string attacker = "203.0.113.9";
    for (int i = 0; i < server::SIGN_IN_ADDRESS_TRIES; ++i)
        ASSERT_EQ(try_sign_in(s, "name" + std::to_string(i), "guess", attacker).status, 401) << i;
    const Reply r = try_sign_in(s, "ann", "right password", attacker);
    EXPECT_EQ(r.status, 429);
    EXPECT_EQ(r.header("Retry-After"), "60");
    EXPECT_EQ(try_sign_in(s, "ann", "right password", "203.0.113.10").status, 200);
    s.clock += 60;
    EXPECT_EQ(try_sign_in(s, "ann", "right password", attacker).status, 200);
}

// A sign-in comes only from the server's own page: another site's form or
// script gets no session, whatever the password.
TEST_P(ServerSignIn, OnlyFromTheServersOwnPage) {
    RunningServer s(GetParam());
    const std::string own = "http://127.0.0.1:" + std::to_string(s.port);
    struct Case {
        const char* what;
        httplib::Headers headers;
        const char* type;
        int status;
        std::string body = login_body("ann", "right password");
    };
    const Case cases[] = {
        {"posted as text/plain", {}, "text/plain", 403},
        {"posted as a form", {}, "application/x-www-form-urlencoded", 403},
        {"posted as multipart", {}, "multipart/form-data; boundary=x", 403,
         "--x\r\nContent-Disposition: form-data; name=\"name\"\r\n\r\nann\r\n--x--\r\n"},
        {"from another site", {{"Sec-Fetch-Site", "cross-site"}}, "application/json", 403},
        {"from another site of the same domain", {{"Sec-Fetch-Site", "same-site"}}, "application/json", 403},
        {"from another origin", {{"Origin", "http://evil.example"}}, "application/json", 403},
        {"from this host on another port", {{"Origin", "http://127.0.0.1:1"}}, "application/json", 403},
        {"from an opaque origin", {{"Origin", "null"}}, "application/json", 403},
        {"from the own page", {{"Sec-Fetch-Site", "same-origin"}, {"Origin", own}}, "application/json", 200},
        {"JSON with its character set", {}, "application/json; charset=utf-8", 200},
        {"JSON from a program (no browser headers)", {}, "application/json", 200},
    };
    for (const Case& c : cases) {
        const Reply r = s.call("POST", "/api/teacher/login", c.headers, c.body, c.type);
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.body;
        if (c.status == 403) {
            EXPECT_EQ(r.code(), "not_own_page") << c.what;
            EXPECT_TRUE(r.header("Set-Cookie").empty()) << c.what;
        } else {
            EXPECT_NE(r.header("Set-Cookie").find("tb_session="), std::string::npos) << c.what;
        }
    }
}

// The pause after a wrong password, held until the test lets it go: a
// sign-in keeps its place in the password queue through its pause, so the
// test can fill the queue and keep it full.
class HeldPauses {
public:
    void pause() {
        std::unique_lock<std::mutex> lock(mutex_);
        ++held_;
        changed_.notify_all();
        changed_.wait(lock, [this] { return open_; });
    }
    bool wait_held(int n) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(30), [&] { return held_ >= n; });
    }
    int held() {
        std::lock_guard<std::mutex> lock(mutex_);
        return held_;
    }
    void release() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            open_ = true;
        }
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int held_ = 0;
    bool open_ = false;
};

// Sign-ins sent each on a thread of its own; their answers, or -1 for one
// still waiting.
class SignIns {
public:
    explicit SignIns(int port) : port_(port) {}
    ~SignIns() { join(); }
    void send(const std::string& name, const std::string& password, const std::string& from) {
        statuses_.push_back(std::make_shared<std::atomic<int>>(-1));
        threads_.emplace_back([this, name, password, from, status = statuses_.back()] {
            httplib::Client client("127.0.0.1", port_);
            client.set_read_timeout(120);
            const auto r = client.Post("/api/teacher/login", {{"X-Forwarded-For", from}}, login_body(name, password),
                                       "application/json");
            *status = r ? r->status : 0;
        });
    }
    // Waits (at most `limit`) for the sign-ins from `first` on to be answered.
    std::vector<int> answers(size_t first, std::chrono::seconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        for (;;) {
            bool all = true;
            for (size_t i = first; i < statuses_.size(); ++i) all = all && *statuses_[i] != -1;
            if (all || std::chrono::steady_clock::now() > deadline) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        std::vector<int> out;
        for (size_t i = first; i < statuses_.size(); ++i) out.push_back(*statuses_[i]);
        return out;
    }
    void join() {
        for (std::thread& t : threads_)
            if (t.joinable()) t.join();
    }
    size_t size() const { return statuses_.size(); }

private:
    int port_;
    std::vector<std::shared_ptr<std::atomic<int>>> statuses_;
    std::vector<std::thread> threads_;
};

// Two password checks run at once and six more may wait: while eight
// sign-ins hold the queue, every further one is told at once to come back
// (503), however many came before it.
TEST_P(ServerSignIn, AFullPasswordQueueTurnsSignInsAwayAtOnce) {
    HeldPauses pauses;
    RunningServer s(GetParam(), [&](server::ServerOptions& o) {
        o.failure_pause = [&] { pauses.pause(); };
        o.threads = 32;
    });
    {
        SignIns sent(s.port);
        // Let the held sign-ins go whatever happens, before the server stops.
        struct Release {
            HeldPauses& p;
            ~Release() { p.release(); }
        } release{pauses};
        constexpr int QUEUE = 8;
        for (int i = 0; i < QUEUE; ++i) sent.send("ann", "guess", "10.1.0." + std::to_string(i));
        ASSERT_TRUE(pauses.wait_held(QUEUE));
        for (int i = 0; i < 6; ++i) sent.send("ann", "guess", "10.2.0." + std::to_string(i));
        const std::vector<int> turned_away = sent.answers(QUEUE, std::chrono::seconds(10));
        EXPECT_EQ(turned_away, std::vector<int>(6, 503)) << "-1: a sign-in waited in a full queue";
        EXPECT_EQ(pauses.held(), QUEUE) << "a sign-in got past a full queue to its password check";
    }
}

// A sign-in turned away because the queue is full was never looked at, so it
// is not a wrong password: the teacher who met a flood signs in after it.
TEST_P(ServerSignIn, SignInsTurnedAwayAreNotCountedAsWrong) {
    HeldPauses pauses;
    RunningServer s(GetParam(), [&](server::ServerOptions& o) {
        o.failure_pause = [&] { pauses.pause(); };
        o.threads = 32;
    });
    const std::string teacher = "203.0.113.6";
    {
        SignIns sent(s.port);
        struct Release {
            HeldPauses& p;
            ~Release() { p.release(); }
        } release{pauses};
        for (int i = 0; i < 8; ++i) sent.send("bob", "guess", "10.1.0." + std::to_string(i));
        ASSERT_TRUE(pauses.wait_held(8));
        std::vector<int> teacher_answers;
        for (int i = 0; i < 6; ++i) teacher_answers.push_back(try_sign_in(s, "ann", "right password", teacher).status);
        RecordProperty("answers_in_the_flood", ::testing::PrintToString(teacher_answers));
    }
    EXPECT_EQ(try_sign_in(s, "ann", "right password", teacher).status, 200);
}

// A new password ends the teacher's other sessions (a computer left signed
// in elsewhere) and keeps the one it was changed from.
TEST_P(ServerSignIn, APasswordChangeEndsTheOtherSessions) {
    RunningServer s(GetParam());
    const Teacher here = s.sign_in("ann"), there = s.sign_in("ann"), bob = s.sign_in("bob");
    const auto change = [&](const Teacher& t, const std::string& current, const std::string& fresh) {
        return s.call("POST", "/api/teacher/password", s.as(t), Json{{"current", current}, {"new", fresh}}.dump());
    };
    const auto alive = [&](const Teacher& t) { return s.call("GET", "/api/teacher/session", s.as(t, false)).status == 200; };
    struct Refused {
        const char* what;
        std::string current, fresh;
        int status;
        const char* code;
    };
    const Refused refused[] = {
        {"the password in use is wrong", "wrong password", "a new password", 403, "wrong_password"},
        {"the new password is short", "right password", "seven77", 400, "weak_password"},
    };
    for (const Refused& r : refused) {
        const Reply reply = change(here, r.current, r.fresh);
        EXPECT_EQ(reply.status, r.status) << r.what;
        EXPECT_EQ(reply.code(), r.code) << r.what;
        EXPECT_TRUE(alive(here) && alive(there)) << r.what << ": a refused change ends nothing";
    }
    ASSERT_EQ(change(here, "right password", "a new password").status, 204);
    EXPECT_TRUE(alive(here));
    EXPECT_FALSE(alive(there));
    EXPECT_TRUE(alive(bob)) << "another teacher's sessions are theirs";
    EXPECT_EQ(try_sign_in(s, "ann", "right password", "").status, 401);
    EXPECT_EQ(try_sign_in(s, "ann", "a new password", "").status, 200);
}

// `reset-password` of the real program gives a forgotten password anew and
// ends every session of that teacher, while the server runs.
TEST_P(ServerSignIn, TheProgramResetsAPasswordAndEndsEverySession) {
    RunningServer s(GetParam());
    const Teacher one = s.sign_in("ann"), two = s.sign_in("ann"), bob = s.sign_in("bob");
    const std::filesystem::path dir = test_support::fresh_dir("server-reset-" + GetParam());
    const auto reset = [&](const std::string& name, const std::string& password) {
        // The password goes on standard input, as a terminal gives it.
        std::vector<std::string> args = {"/bin/sh", "-c", "printf '%s\\n' \"$0\" | exec \"$@\"", password,
                                         TALLYBROOK_SERVER_BIN};
        for (const std::string& a : s.database->program_arguments()) args.push_back(a);
        args.insert(args.end(), {"reset-password", name});
        return test_support::run(args, dir);
    };
    const auto alive = [&](const Teacher& t) { return s.call("GET", "/api/teacher/session", s.as(t, false)).status == 200; };

    const test_support::ProcessResult unknown = reset("nobody", "a new password");
    EXPECT_EQ(unknown.status, 1) << unknown.err;
    const test_support::ProcessResult done = reset("ann", "a new password");
    ASSERT_EQ(done.status, 0) << done.err;
    EXPECT_FALSE(alive(one));
    EXPECT_FALSE(alive(two));
    EXPECT_TRUE(alive(bob));
    EXPECT_EQ(try_sign_in(s, "ann", "right password", "").status, 401);
    EXPECT_EQ(try_sign_in(s, "ann", "a new password", "").status, 200);
}

// X-Forwarded-For names the client only when a proxy the server was told of
// says it, and then only the address that proxy added (the last).
TEST_P(ServerSignIn, ForwardedForIsBelievedOnlyFromTrustedProxies) {
    struct Case {
        const char* what;
        std::vector<std::string> proxies;
        std::string forwarded;   // "%" stands for the try's number
        int sixth;               // the sixth wrong password's answer
    };
    const Case cases[] = {
        {"a trusted proxy names six clients", {"127.0.0.1", "::1"}, "10.0.0.%", 401},
        {"an address that is no proxy names six", {"192.0.2.1"}, "10.0.0.%", 429},
        {"a client's own header before the proxy's address", {"127.0.0.1"}, "10.0.0.%, 192.0.2.77", 429},
    };
    for (const Case& c : cases) {
        RunningServer s(GetParam(), [&](server::ServerOptions& o) { o.trusted_proxies = c.proxies; });
        for (int i = 1; i <= 6; ++i) {
            std::string from = c.forwarded;
            from.replace(from.find('%'), 1, std::to_string(i));
            const Reply r = try_sign_in(s, "ann", "guess", from);
            EXPECT_EQ(r.status, i < 6 ? 401 : c.sixth) << c.what << ", try " << i;
        }
    }
}

// A session lasts twelve hours from its sign-in, to the second.
TEST_P(ServerSignIn, ASessionEndsAfterTwelveHours) {
    RunningServer s(GetParam());
    const int64_t start = s.clock;
    const Teacher first = s.sign_in("ann");
    s.clock += 100;
    const Teacher later = s.sign_in("ann");
    const auto alive = [&](const Teacher& t) { return s.call("GET", "/api/teacher/session", s.as(t, false)).status; };
    s.clock = start + server::SESSION_SECONDS - 1;
    EXPECT_EQ(server::SESSION_SECONDS, 12 * 3600);
    EXPECT_EQ(alive(first), 200);
    s.clock = start + server::SESSION_SECONDS;
    EXPECT_EQ(alive(first), 401);
    EXPECT_EQ(s.call("GET", "/api/teacher/classes", s.as(first, false)).status, 401);
    EXPECT_EQ(alive(later), 200);
    s.clock = start + 100 + server::SESSION_SECONDS;
    EXPECT_EQ(alive(later), 401);
}

INSTANTIATE_TEST_SUITE_P(Engines, ServerSignIn, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return info.param; });

// The process's resident memory now, in kilobytes.
long resident_kb(const char* field = "VmRSS:") {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::strlen(field)));
    return -1;
}

// Waves of forty sign-ins at once, each password checked at its real cost,
// while a child plays on: the checks wait their turn in a short queue (the
// rest are told to come back), so the memory stays bounded and the child's
// requests are answered as before.
TEST_P(ServerSignIn, AFloodOfSignInsLeavesMemoryAndChildrenAlone) {
    RunningServer s(GetParam(), [](server::ServerOptions& o) {
        o.password_cost = server::interactive_password_cost();
        o.threads = 32;   // the server's own
    });
    const Teacher ann = s.sign_in("ann");
    // Named apart, not as a structured binding, so the threads below may take them.
    const auto made = s.make_class(ann, "Room 4", "Ann,Lee\n");
    const int64_t room = made.first;
    const std::string code = made.second;
    const int64_t child = s.child_id(room, "Ann");
    const std::string token = s.lease(code, child, "tab-a");
    ASSERT_FALSE(token.empty());

    std::atomic<bool> flooding{true};
    std::atomic<long> peak_kb{0};
    const long before_kb = resident_kb();
    std::thread meter([&] {
        while (flooding) {
            peak_kb = std::max(peak_kb.load(), resident_kb());
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    // The child: the names, the records, a set saved and its line, again
    // and again until the flood is over.
    std::vector<double> child_ms;
    std::map<std::string, double> slowest_of;
    std::vector<std::string> child_failures;
    std::thread player([&] {
        StudentRecord record = s.stored(room, child).record();
        int64_t version = s.stored(room, child).version;
        httplib::Client client("127.0.0.1", s.port);
        client.set_read_timeout(60);
        const std::string path = "/api/play/" + code + "/children/" + std::to_string(child);
        const httplib::Headers lease = {{"Tallybrook-Lease", token}};
        const auto timed = [&](const char* what, int expected, const std::function<httplib::Result()>& request) {
            const auto t0 = std::chrono::steady_clock::now();
            const httplib::Result r = request();
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
            child_ms.push_back(ms);
            slowest_of[what] = std::max(slowest_of[what], ms);
            if (!r || r->status != expected) child_failures.push_back(std::string(what) + ": " + (r ? r->body : "no answer"));
            return r ? r->body : std::string();
        };
        for (int round = 0; flooding && round < 2000; ++round) {
            timed("names", 200, [&] { return client.Get("/api/play/" + code); });
            timed("records", 200, [&] { return client.Get(path + "/records", lease); });
            server_fixture::play_set(record, round % 9, 3, false);
            httplib::Headers save = lease;
            save.emplace("Tallybrook-Base-Version", std::to_string(version));
            const std::string saved = timed("save", 200, [&] {
                return client.Put(path + "/records", save, server_fixture::device_file(record), "application/octet-stream");
            });
            const Json j = Json::parse(saved, nullptr, false);
            if (j.is_object() && j.contains("version")) version = j["version"].get<int64_t>();
            timed("history", 204, [&] {
                return client.Post(path + "/history", lease,
                                   "2027-01-15T12:00:00+00:00\t1\tAnn Lee\tAdd\t1\t1\t3\t4\n", "text/plain");
            });
        }
    });

    constexpr int WAVES = 3, AT_ONCE = 40;
    std::map<int, int> answers;
    std::mutex answers_mutex;
    for (int wave = 0; wave < WAVES; ++wave) {
        std::vector<std::thread> teachers;
        for (int i = 0; i < AT_ONCE; ++i)
            teachers.emplace_back([&, wave, i] {
                httplib::Client client("127.0.0.1", s.port);
                client.set_read_timeout(120);
                // Each from an address of its own, so that every one of them
                // reaches the password check.
                const auto r = client.Post("/api/teacher/login",
                                           {{"X-Forwarded-For", "10." + std::to_string(wave) + ".0." + std::to_string(i)}},
                                           login_body("ann", "guess"), "application/json");
                std::lock_guard<std::mutex> lock(answers_mutex);
                ++answers[r ? r->status : -1];
            });
        for (std::thread& t : teachers) t.join();
    }
    flooding = false;
    player.join();
    meter.join();

    const long grown_mb = (peak_kb - before_kb) / 1024;
    std::sort(child_ms.begin(), child_ms.end());
    const double median = child_ms.empty() ? 0 : child_ms[child_ms.size() / 2];
    const double slowest = child_ms.empty() ? 0 : child_ms.back();
    const double p99 = child_ms.empty() ? 0 : child_ms[child_ms.size() * 99 / 100];
    std::cout << "sign-in flood (" << GetParam() << "): resident memory " << before_kb / 1024 << " MB before, "
              << peak_kb / 1024 << " MB at most (+" << grown_mb << " MB); " << child_ms.size()
              << " child requests, median " << median << " ms, 99th percentile " << p99 << " ms, slowest " << slowest
              << " ms (";
    for (const auto& [what, ms] : slowest_of) std::cout << " " << what << " " << ms;
    std::cout << "); sign-in answers:";
    for (const auto& [status, n] : answers) std::cout << " " << n << "x" << status;
    std::cout << std::endl;
    RecordProperty("memory_growth_mb", static_cast<int>(grown_mb));
    RecordProperty("child_requests", static_cast<int>(child_ms.size()));
    RecordProperty("child_median_ms", static_cast<int>(median));
    RecordProperty("child_p99_ms", static_cast<int>(p99));
    RecordProperty("child_slowest_ms", static_cast<int>(slowest));

    EXPECT_EQ(answers[401] + answers[503], WAVES * AT_ONCE) << "a wrong password is answered 401, or 503 when busy";
    EXPECT_GE(answers[401], WAVES * 2) << "the passwords were checked";
    // Each wave: two checks and six waiting get in (a few more when a check
    // ends while the wave still comes in); the rest are turned away.
    EXPECT_LE(answers[401], WAVES * (8 + 4)) << "more sign-ins got in than the queue holds";
    // Two checks at once take about 130 MB; forty at once took 2.5 GB.
    EXPECT_LT(grown_mb, 300);
    EXPECT_TRUE(child_failures.empty()) << child_failures.front();
    EXPECT_GE(child_ms.size(), 4u);
    EXPECT_LT(slowest, 5000) << "a child's request was held up by the sign-ins";
}

} // namespace signin_test
