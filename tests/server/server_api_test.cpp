// SPDX-License-Identifier: GPL-3.0-or-later
// The school server's API through a real HTTP client, on SQLite and on
// PostgreSQL: who may call what, the limits, each child's lease and saves,
// sign-in, rosters and the teacher's files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "records/records_bytes.h"
#include "server_fixture.h"

namespace api_test {

using server_fixture::device_file;
using server_fixture::Json;
using server_fixture::json_field;
using server_fixture::play_set;
using server_fixture::records_file;
using server_fixture::Reply;
using server_fixture::RunningServer;
using server_fixture::same_record;
using server_fixture::table_of;
using server_fixture::Teacher;

// Each test runs once per engine named by the parameter. Every run starts a fresh server with two
// teachers, each owning one class, so ownership can be checked across them.
class ServerApi : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        // The PostgreSQL run is skipped, not failed, when no connection string is configured.
        if (GetParam() == "postgres" && !server_fixture::postgres_conninfo()) GTEST_SKIP() << server_fixture::skip_message();
        s = std::make_unique<RunningServer>(GetParam());
        ann = s->sign_in("ann");
        bob = s->sign_in("bob");
        // The roster's first line is a header and is not taken as a child, so Room 4 holds exactly
        // Ann, Bo, Cy and Dee.
        std::tie(room4, code4) = s->make_class(ann, "Room 4", "first,last\nAnn,Lee\nBo,Park\nCy,Diaz\nDee,Ng\n");
        std::tie(room9, code9) = s->make_class(bob, "Room 9", "Eve,Fox\n");
    }

    // Builds the teacher API path for a class id.
    std::string klass(int64_t id) { return "/api/teacher/classes/" + std::to_string(id); }
    std::string kid(const std::string& first) { return std::to_string(s->child_id(room4, first)); }
    // Decodes the bytes the store holds for a Room 4 child, looked up by first name.
    StudentRecord record_of(const std::string& first) { return s->stored(room4, s->child_id(room4, first)).record(); }

    std::unique_ptr<RunningServer> s;
    Teacher ann, bob;
    int64_t room4 = 0, room9 = 0;
    std::string code4, code9;
};

// Three first and last name pairs, used to build a desktop records file for the teacher upload
// cases.
const char* const three[3][2] = {{"Ann", "Lee"}, {"Bo", "Park"}, {"Cy", "Diaz"}};

// Every refusal leaves the classes, rosters, records and histories as they were.
TEST_P(ServerApi, RefusedRequestsChangeNothing) {
    const int64_t ann_child = s->child_id(room4, "Ann"), bo_child = s->child_id(room4, "Bo");
    const int64_t eve = s->child_id(room9, "Eve");
    // Live leases for a Room 4 child and for Eve in Room 9, so lease checks can be tried with a
    // real token used in the wrong place.
    const std::string ann_lease = s->lease(code4, ann_child, "tab-a");
    const std::string eve_lease = s->lease(code9, eve, "tab-e");
    ASSERT_FALSE(ann_lease.empty());
    ASSERT_FALSE(eve_lease.empty());
    StudentRecord played = record_of("Ann");
    play_set(played, SLOT_ADD, 4, true);
    const std::string good = device_file(played);
    const std::string desktop = records_file(three, 3);
    std::string lone_line_feed = good;
    lone_line_feed[0] = '\n';   // a 0x0A without its 0x0D: not written by the program
    // 4097 bytes is one over the 4 KB records limit; the next line is one byte over 64 KB.
    const std::string big(4097, 'x');
    const std::string huge(64 * 1024 + 1, 'x');
    std::string near_code = code4;
    // Swaps the last character for one that surely differs: 'A' becomes 'B', and anything else
    // becomes 'A'.
    near_code.back() = near_code.back() == 'A' ? 'B' : 'A';
    const httplib::Headers none;
    const httplib::Headers ann_no_csrf = s->as(ann, false);
    // Ann's own cookie paired with Bob's token, so a token that is merely valid somewhere is not
    // enough.
    const httplib::Headers ann_bad_csrf = {{"Cookie", ann.cookie}, {"X-CSRF-Token", bob.csrf}};
    const httplib::Headers ann_ok = s->as(ann);
    // The lease and base version headers for saves. Base version 1 is sent in every case so that
    // only the fault under test is wrong.
    const httplib::Headers lease4 = {{"Tallybrook-Lease", ann_lease}, {"Tallybrook-Base-Version", "1"}};
    const httplib::Headers eve_on4 = {{"Tallybrook-Lease", eve_lease}, {"Tallybrook-Base-Version", "1"}};
    const std::string c4 = "/api/play/" + code4, k4 = klass(room4), k9 = klass(room9);
    const std::string a4 = c4 + "/children/" + std::to_string(ann_child);
    const std::string b4 = c4 + "/children/" + std::to_string(bo_child);
    const std::string eve_id = std::to_string(eve);

    struct Case {
        const char* what;
        std::string method, path;
        httplib::Headers headers;
        std::string body;
        int status;
    };
    // The statuses show the order of classes of refusal: 401 without a session, 403 without the
    // session's own CSRF token, 404 for another teacher's class or child (the same as an unknown
    // code), 423 for a missing or foreign lease, 413 for oversize bodies, and 400 for malformed
    // content.
    const std::vector<Case> cases = {
        {"unknown class code", "GET", "/api/play/AAAAAAAAAAAAAAAAAAAAAA", none, "", 404},
        {"a class code one character off", "GET", "/api/play/" + near_code, none, "", 404},
        {"the class code is no teacher session", "GET", "/api/teacher/classes", {{"Cookie", "tb_session=" + code4}}, "", 401},
        {"no session: class list", "GET", "/api/teacher/classes", none, "", 401},
        {"no session: report", "GET", k4 + "/report?format=csv", none, "", 401},
        {"no session: records", "GET", k4 + "/groups/1/records", none, "", 401},
        {"no session: new class", "POST", "/api/teacher/classes", {{"X-CSRF-Token", ann.csrf}}, "{\"name\":\"X\"}", 401},
        {"no CSRF: new class", "POST", "/api/teacher/classes", ann_no_csrf, "{\"name\":\"X\"}", 403},
        {"another session's CSRF", "POST", "/api/teacher/classes", ann_bad_csrf, "{\"name\":\"X\"}", 403},
        {"no CSRF: roster", "POST", k4 + "/roster", ann_no_csrf, "Zed,Zee\n", 403},
        {"no CSRF: add child", "POST", k4 + "/children", ann_no_csrf, "{\"first\":\"Zed\"}", 403},
        {"no CSRF: delete child", "DELETE", k4 + "/children/" + kid("Bo"), ann_no_csrf, "", 403},
        {"no CSRF: release", "POST", k4 + "/children/" + kid("Ann") + "/release", ann_no_csrf, "", 403},
        {"no CSRF: upload", "PUT", k4 + "/groups/1/records", ann_no_csrf, desktop, 403},
        {"no CSRF: delete class", "DELETE", k4, ann_no_csrf, "", 403},
        {"no CSRF: password", "POST", "/api/teacher/password", ann_no_csrf,
         "{\"current\":\"right password\",\"new\":\"another password\"}", 403},
        {"no CSRF: sign out", "POST", "/api/teacher/logout", ann_no_csrf, "", 403},
        {"another teacher's class", "GET", k9, ann_ok, "", 404},
        {"another teacher's report", "GET", k9 + "/report", ann_ok, "", 404},
        {"another teacher's records", "GET", k9 + "/groups/1/records", ann_ok, "", 404},
        {"another teacher's archive", "GET", k9 + "/records.tar", ann_ok, "", 404},
        {"another teacher's code", "GET", k9 + "/qr.svg", ann_ok, "", 404},
        {"another teacher's roster", "POST", k9 + "/roster", ann_ok, "Zed,Zee\n", 404},
        {"another teacher's child", "POST", k9 + "/children", ann_ok, "{\"first\":\"Zed\"}", 404},
        {"another teacher's child deleted", "DELETE", k9 + "/children/" + eve_id, ann_ok, "", 404},
        {"a child of another class", "DELETE", k4 + "/children/" + eve_id, ann_ok, "", 404},
        {"another teacher's release", "POST", k9 + "/children/" + eve_id + "/release", ann_ok, "", 404},
        {"a release of another class's child", "POST", k4 + "/children/" + eve_id + "/release", ann_ok, "", 404},
        {"another teacher's upload", "PUT", k9 + "/groups/1/records", ann_ok, desktop, 404},
        {"another teacher's class deleted", "DELETE", k9, ann_ok, "", 404},
        {"records without a lease", "GET", a4 + "/records", none, "", 423},
        {"another class's lease", "PUT", a4 + "/records", eve_on4, good, 423},
        {"a group-mate's lease", "PUT", b4 + "/records", lease4, good, 423},
        {"a child of another class by this code", "GET", c4 + "/children/" + eve_id + "/records",
         {{"Tallybrook-Lease", eve_lease}}, "", 423},
        {"a lease on a child of another class", "POST", c4 + "/children/" + eve_id + "/lease", none,
         "{\"device\":\"x\"}", 404},
        {"history without a lease", "POST", a4 + "/history", none, "line\n", 423},
        {"records over 4 KB", "PUT", a4 + "/records", lease4, big, 413},
        {"any body over 64 KB", "POST", a4 + "/history", {{"Tallybrook-Lease", ann_lease}}, huge, 413},
        {"teacher body over 64 KB", "POST", k4 + "/roster", ann_ok, huge, 413},
        {"not a records file: too short", "PUT", a4 + "/records", lease4, good.substr(0, 1000), 400},
        {"not a records file: table and more", "PUT", a4 + "/records", lease4, good + "xx", 400},
        {"not a records file: lone line feed", "PUT", a4 + "/records", lease4, lone_line_feed, 400},
        {"not a records file: empty", "PUT", a4 + "/records", lease4, "", 400},
        {"no base version", "PUT", a4 + "/records", {{"Tallybrook-Lease", ann_lease}}, good, 400},
        {"teacher upload of no records file", "PUT", k4 + "/groups/1/records", ann_ok, desktop.substr(1), 400},
        {"lease: malformed JSON", "POST", a4 + "/lease", none, "{\"device\":", 400},
        {"lease: no device", "POST", a4 + "/lease", none, "{}", 400},
        {"lease: a device id too long", "POST", a4 + "/lease", none, Json{{"device", std::string(129, 'd')}}.dump(),
         400},
        {"lease: no such child", "POST", c4 + "/children/999999/lease", none, "{\"device\":\"x\"}", 404},
        {"sign-in: not JSON", "POST", "/api/teacher/login", none, "name=ann", 400},
        {"class: nested JSON", "POST", "/api/teacher/classes", ann_ok, "{\"name\":{\"a\":1}}", 400},
        {"class: empty name", "POST", "/api/teacher/classes", ann_ok, "{\"name\":\"\"}", 400},
        {"class: control character", "POST", "/api/teacher/classes", ann_ok, "{\"name\":\"a\\u0007\"}", 400},
        {"child: no first name", "POST", k4 + "/children", ann_ok, "{\"last\":\"Lee\"}", 400},
        {"child: a character the program cannot show", "POST", k4 + "/children", ann_ok,
         "{\"first\":\"\\u2603\"}", 400},
    };

    // Snapshots both teachers' views and Ann's and Eve's stored records before any refused call,
    // to compare after the loop.
    const auto classes_before = s->call("GET", "/api/teacher/classes", ann_ok).body;
    const auto detail4 = s->call("GET", k4, ann_ok).body;
    const auto detail9 = s->call("GET", k9, s->as(bob)).body;
    const server_fixture::Stored ann_before = s->stored(room4, ann_child), eve_before = s->stored(room9, eve);
    for (const Case& c : cases) {
        const Reply r = s->call(c.method, c.path, c.headers, c.body);
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.body;
        // Every refusal says what is wrong in a sentence, with a code for the page.
        const Json j = r.json();
        // Each refusal must carry both a sentence and a code, whatever its status.
        EXPECT_TRUE(j.is_object() && j.value("error", "") != "" && j.value("code", "") != "") << c.what << ": " << r.body;
    }
    EXPECT_EQ(s->call("GET", "/api/teacher/classes", ann_ok).body, classes_before);
    EXPECT_EQ(s->call("GET", k4, ann_ok).body, detail4);
    EXPECT_EQ(s->call("GET", k9, s->as(bob)).body, detail9);
    // Both the bytes and the version must be unchanged; a version bump alone would already fail.
    EXPECT_EQ(s->stored(room4, ann_child).bytes, ann_before.bytes);
    EXPECT_EQ(s->stored(room4, ann_child).version, ann_before.version);
    EXPECT_EQ(s->stored(room9, eve).bytes, eve_before.bytes);
    // Empty because every history post above was refused.
    EXPECT_TRUE(s->store->history(ann_child).empty());
    // Ann's session still works after all that.
    EXPECT_EQ(s->call("GET", "/api/teacher/session", ann_no_csrf).status, 200);
}

TEST_P(ServerApi, ChildrenSeeTheirClassOnly) {
    // No headers at all: the class code in the path is the only thing a child's page needs to list
    // the class.
    const Reply r = s->call("GET", "/api/play/" + code4);
    ASSERT_EQ(r.status, 200);
    const Json j = r.json();
    EXPECT_EQ(j["class"], "Room 4");
    std::vector<std::string> names;
    for (const Json& c : j["children"]) {
        names.push_back(c["first"].get<std::string>() + " " + c["last"].get<std::string>());
        // Each listed child id matches the store, so a page can use it directly in lease and
        // records paths.
        EXPECT_EQ(c["child"].get<int64_t>(), s->child_id(room4, c["first"].get<std::string>()));
    }
    // Children come back in roster order, with no other class's children mixed in.
    EXPECT_EQ(names, (std::vector<std::string>{"Ann Lee", "Bo Park", "Cy Diaz", "Dee Ng"}));
    EXPECT_EQ(r.body.find("Eve"), std::string::npos);
    // 22 characters drawn only from the URL-safe base64 alphabet, so the code fits in a path
    // unescaped.
    EXPECT_EQ(code4.size(), 22u);
    EXPECT_EQ(code4.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
              std::string::npos);
    EXPECT_NE(code4, code9);
    // The page is served at the class address, with no referrer to carry the code away.
    const Reply page = s->call("GET", "/?class=" + code4);
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(page.header("Referrer-Policy"), "no-referrer");
    // The page's files, its folders' too, compressed for a browser that takes it.
    EXPECT_EQ(s->call("GET", "/page.js").body, "// page\n");
    // With gzip accepted, the server sends its stored compressed copy unchanged, with a single
    // Content-Encoding header and the original file's content type.
    const Reply compressed = s->call("GET", "/page.js", {{"Accept-Encoding", "gzip, deflate, br"}});
    EXPECT_EQ(compressed.header("Content-Encoding"), "gzip");
    EXPECT_EQ(compressed.body, "compressed") << "the compressed copy as it is, not compressed again";
    EXPECT_EQ(compressed.headers.count("Content-Encoding"), 1u);
    EXPECT_EQ(compressed.header("Content-Type"), "text/javascript; charset=utf-8");
    EXPECT_EQ(s->call("GET", "/speech/voice.js").body, "// voice\n");
    // None of these paths, whether encoded, doubled, backslashed, NUL-cut or hidden, may succeed
    // or leak a password-file line.
    for (const char* outside : {"/speech", "/..%2Fetc%2Fpasswd", "/../etc/passwd", "/speech/../../etc/passwd",
                                "/.hidden", "/nothing.js", "/%2e%2e/%2e%2e/etc/passwd", "/speech/%2e%2e/%2e%2e/etc/passwd",
                                "/speech/..%2f..%2fetc%2fpasswd", "//etc/passwd", "/speech//etc/passwd",
                                "/%2Fetc%2Fpasswd", "/..\\..\\etc\\passwd", "/speech/.%2e/index.html",
                                "/index.html%00.js", "/speech/voice.js/..", "/a/b/c.js", "/speech/.voice.js"}) {
        const Reply out = s->call("GET", outside);
        EXPECT_NE(out.status, 200) << outside;
        EXPECT_EQ(out.body.find("root:"), std::string::npos) << outside;
    }
    // For this subset a refusal alone is not enough: it must be exactly 404.
    for (const char* outside : {"/speech", "/../etc/passwd", "/.hidden", "/nothing.js", "/a/b/c.js"})
        EXPECT_EQ(s->call("GET", outside).status, 404) << outside;
}

TEST_P(ServerApi, OneDevicePerChild) {
    const int64_t child = s->child_id(room4, "Ann");
    const std::string path = "/api/play/" + code4 + "/children/" + std::to_string(child);
    // Takes the lease from tab-a; a second device is then refused with 409 and the code
    // playing_elsewhere.
    const std::string a = s->lease(code4, child, "tab-a");
    ASSERT_FALSE(a.empty());
    const Reply busy = s->call("POST", path + "/lease", {}, "{\"device\":\"tab-b\"}");
    EXPECT_EQ(busy.status, 409);
    EXPECT_EQ(busy.code(), "playing_elsewhere");
    EXPECT_FALSE(busy.json().value("error", "").empty());
    // Asking again from the holding device returns the same token rather than a conflict.
    EXPECT_EQ(s->lease(code4, child, "tab-a"), a) << "the same device renews its own lease";

    const Reply loaded = s->load(code4, child, a);
    ASSERT_EQ(loaded.status, 200);
    const StudentRecord start = record_of("Ann");
    EXPECT_EQ(loaded.body, device_file(start));
    // The load reports the stored version in a header; later saves send it back as their base.
    const int64_t v = std::stoll(loaded.header("Tallybrook-Version"));
    EXPECT_EQ(v, s->stored(room4, child).version);

    // Two edits from the same base: the first save moves the version to v+1, and the second, still
    // based on v, is refused as stale. The reply carries the current version so the device can
    // catch up.
    StudentRecord first = start, second = start;
    play_set(first, SLOT_ADD, 4, true);
    play_set(second, SLOT_SUBTRACT, 2, false);
    Reply r = s->save(code4, child, a, v, device_file(first));
    ASSERT_EQ(r.status, 200) << r.body;
    EXPECT_EQ(r.json()["version"], v + 1);
    r = s->save(code4, child, a, v, device_file(second));
    EXPECT_EQ(r.status, 409);
    EXPECT_EQ(r.code(), "stale");
    EXPECT_EQ(r.json()["version"], v + 1);
    EXPECT_TRUE(same_record(record_of("Ann"), first)) << "a save on an old version is never merged";

    // A save renews the lease: 299 s after it, 399 s after the lease was
    // taken, the child still plays on tab-a; at 300 s the lease has gone.
    s->clock += 100;
    play_set(first, SLOT_ADD, 3, false);
    ASSERT_EQ(s->save(code4, child, a, v + 1, device_file(first)).status, 200);
    s->clock += 299;
    EXPECT_TRUE(s->lease(code4, child, "tab-b").empty());
    s->clock += 1;
    const std::string b = s->lease(code4, child, "tab-b");
    ASSERT_FALSE(b.empty());
    StudentRecord late = first;
    play_set(late, SLOT_ADD, 4, false);
    // The old holder's token now fails both save and load with 423, and the stored record stays
    // the last accepted one.
    r = s->save(code4, child, a, v + 2, device_file(late));
    EXPECT_EQ(r.status, 423);
    EXPECT_EQ(r.code(), "lease_lapsed");
    EXPECT_EQ(s->load(code4, child, a).status, 423);
    EXPECT_TRUE(same_record(record_of("Ann"), first));
    // The new holder saves on v+2, the version it found, and succeeds.
    ASSERT_EQ(s->save(code4, child, b, v + 2, device_file(late)).status, 200);

    // The teacher sees who plays and releases a stuck lease; the device that
    // held it can save no more.
    const Json detail = s->call("GET", klass(room4), s->as(ann)).json();
    // The first child of the first group is Ann. Her lease shows the new device and a full 300 s,
    // because tab-b's save just renewed it.
    const Json& shown = detail["groups"][0]["children"][0];
    EXPECT_EQ(shown["first"], "Ann");
    EXPECT_EQ(shown["lease"]["device"], "tab-b");
    EXPECT_EQ(shown["lease"]["expires_in"], 300);
    // Bo holds no lease, so his entry is null rather than absent.
    EXPECT_TRUE(detail["groups"][0]["children"][1]["lease"].is_null());
    EXPECT_EQ(s->call("POST", klass(room4) + "/children/" + std::to_string(child) + "/release", s->as(ann)).status, 204);
    StudentRecord after = late;
    play_set(after, SLOT_ADD, 4, false);
    // After the teacher's release, tab-b's next save is refused even though its token was still
    // current.
    EXPECT_EQ(s->save(code4, child, b, v + 3, device_file(after)).status, 423);
    const std::string c = s->lease(code4, child, "tab-c");
    ASSERT_FALSE(c.empty());
    // Released at exit: the next device may start at once.
    EXPECT_EQ(s->call("DELETE", path + "/lease", {{"Tallybrook-Lease", c}}).status, 204);
    EXPECT_FALSE(s->lease(code4, child, "tab-a").empty());
    // Still the last saved record: the edit made after the release was never accepted.
    EXPECT_TRUE(same_record(record_of("Ann"), late));
}

// Devices asking for one child at the same moment: exactly one plays.
TEST_P(ServerApi, ExactlyOneDeviceWinsALease) {
    const int64_t child = s->child_id(room4, "Cy");
    // 20 rounds of 6 devices asking for Cy's lease at the same moment.
    constexpr int TRIALS = 20, DEVICES = 6;
    for (int trial = 0; trial < TRIALS; ++trial) {
        std::atomic<int> granted{0}, busy{0};
        std::vector<std::thread> devices;
        for (int d = 0; d < DEVICES; ++d)
            devices.emplace_back([&, d] {
                // Each thread opens its own client, so the requests truly race at the server.
                httplib::Client client("127.0.0.1", s->port);
                const auto r = client.Post("/api/play/" + code4 + "/children/" + std::to_string(child) + "/lease",
                                           Json{{"device", "tab-" + std::to_string(trial) + "-" + std::to_string(d)}}.dump(),
                                           "application/json");
                // Only 200 and 409 are counted, so any other outcome, such as a failed request,
                // leaves the totals short and fails the checks below.
                if (r && r->status == 200) ++granted;
                if (r && r->status == 409) ++busy;
            });
        for (std::thread& t : devices) t.join();
        EXPECT_EQ(granted, 1) << "trial " << trial;
        EXPECT_EQ(busy, DEVICES - 1) << "trial " << trial;
        // The release frees Cy for the next round; ASSERT stops the test if it fails, since every
        // later round would then find the lease taken.
        ASSERT_EQ(s->call("POST", klass(room4) + "/children/" + std::to_string(child) + "/release", s->as(ann)).status,
                  204);
    }
}

// The class report reads each child's history: when an activity was last
// played and its levels over time, for a child in any place of a group.
TEST_P(ServerApi, HistoryFeedsTheReport) {
    struct Played {
        const char* first;
        const char* name;
        const char* activity;
        int slot;
        std::vector<int> levels;   // before the first set, then after each
    };
    const Played played[] = {
        {"Ann", "Ann Lee", "Add", SLOT_ADD, {1, 2, 3}},
        {"Bo", "Bo Park", "Subtract", SLOT_SUBTRACT, {1, 1, 2, 3}},
        {"Dee", "Dee Ng", "Tell Time", SLOT_TELL_TIME, {1, 2}},
    };
    for (const Played& p : played) {
        const int64_t child = s->child_id(room4, p.first);
        const std::string token = s->lease(code4, child, std::string("tab-") + p.first);
        StudentRecord record = record_of(p.first);
        std::string lines;
        // For Ann's {1, 2, 3}, two sets are played: 1 to 2 and 2 to 3. Each set passes when its
        // level rose, so Bo's first set, 1 to 1, is a failure. One history line per set is written
        // a minute apart.
        for (size_t i = 1; i < p.levels.size(); ++i) {
            play_set(record, p.slot, 4, p.levels[i] > p.levels[i - 1]);
            // A tab-separated history line: time, a 1, full name, activity, level before, level
            // after, and two 4s.
            lines += "2027-01-15T12:0" + std::to_string(i) + ":00+00:00\t1\t" + p.name + "\t" + p.activity + "\t" +
                     std::to_string(p.levels[i - 1]) + "\t" + std::to_string(p.levels[i]) + "\t4\t4\n";
        }
        // The save uses the child's current stored version, so it is never stale; the history is
        // posted only after it succeeds.
        ASSERT_EQ(s->save(code4, child, token, s->stored(room4, child).version, device_file(record)).status, 200);
        ASSERT_EQ(s->post_history(code4, child, token, lines).status, 204);
    }
    // A GET report needs the session but no CSRF token.
    const Reply html = s->call("GET", klass(room4) + "/report", s->as(ann, false));
    ASSERT_EQ(html.status, 200);
    EXPECT_NE(html.header("Content-Type").find("text/html"), std::string::npos);
    // The levels over time are drawn only from the history, each line with
    // the day of its sets.
    for (const char* title : {"2 sets on \\w{3} \\d{1,2} Jan 2027: level 1 to 3 of 9",
                              "3 sets on \\w{3} \\d{1,2} Jan 2027: level 1 to 3 of 7",
                              "1 set on \\w{3} \\d{1,2} Jan 2027: level 1 to 2 of 4"})
        EXPECT_TRUE(std::regex_search(html.body, std::regex(std::string("<title>") + title + "</title>"))) << title;
    // Read in a browser that may be elsewhere than the server, the time of
    // saving names its zone, in the page and in the text.
    const std::regex with_zone(R"((Mon|Tue|Wed|Thu|Fri|Sat|Sun) \d{1,2} (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) )"
                               R"(\d{4}, \d\d:\d\d \S+)");
    std::smatch saved;
    ASSERT_TRUE(std::regex_search(html.body, saved, std::regex("<p class=\"saved\">Last saved: ([^<]*)</p>")));
    EXPECT_TRUE(std::regex_match(saved[1].str(), with_zone)) << saved[1];
    const Reply text = s->call("GET", klass(room4) + "/report?format=text", s->as(ann, false));
    ASSERT_EQ(text.status, 200);
    ASSERT_TRUE(std::regex_search(text.body, saved, std::regex("Last saved:   (.*)\n"))) << text.body;
    EXPECT_TRUE(std::regex_match(saved[1].str(), with_zone)) << saved[1];

    // The CSV rows end in CRLF, which the slicing below relies on to cut one row.
    const Reply csv = s->call("GET", klass(room4) + "/report?format=csv", s->as(ann, false));
    ASSERT_EQ(csv.status, 200);
    // Student, activity, ..., last played: the day of the history's last set.
    for (const Played& p : played) {
        // Matching ",name,activity," finds the row for that child and activity even though the
        // columns before it vary.
        const std::string row = std::string(",") + p.name + "," + p.activity + ",";
        const size_t at = csv.body.find(row);
        ASSERT_NE(at, std::string::npos) << row << "\n" << csv.body;
        const std::string line = csv.body.substr(at, csv.body.find("\r\n", at) - at);
        // The last-played column is the day taken from the history lines' times, not from the
        // save.
        EXPECT_NE(line.find(",2027-01-15,"), std::string::npos) << line;
    }
    // Cy, who played nothing, is still in the report.
    EXPECT_NE(csv.body.find("Cy Diaz"), std::string::npos);
    // An unknown format is refused rather than falling back to another.
    EXPECT_EQ(s->call("GET", klass(room4) + "/report?format=pdf", s->as(ann, false)).status, 400);
}

TEST_P(ServerApi, SessionCookie) {
    // Signing in sets a cookie that scripts cannot read and that only same-site requests send, for
    // the whole site and for 43200 s, which is 12 hours.
    Reply r = s->call("POST", "/api/teacher/login", {}, "{\"name\":\"ann\",\"password\":\"right password\"}");
    const std::string cookie = r.header("Set-Cookie");
    EXPECT_NE(cookie.find("; HttpOnly"), std::string::npos);
    EXPECT_NE(cookie.find("; SameSite=Strict"), std::string::npos);
    EXPECT_NE(cookie.find("; Path=/"), std::string::npos);
    EXPECT_NE(cookie.find("; Max-Age=43200"), std::string::npos);
    // Over plain HTTP the cookie is not marked Secure. A request forwarded as HTTPS gets the
    // Secure flag.
    EXPECT_EQ(cookie.find("Secure"), std::string::npos);
    r = s->call("POST", "/api/teacher/login", {{"X-Forwarded-Proto", "https"}},
                "{\"name\":\"ann\",\"password\":\"right password\"}");
    EXPECT_NE(r.header("Set-Cookie").find("; Secure"), std::string::npos);

    const Reply session = s->call("GET", "/api/teacher/session", s->as(ann, false));
    EXPECT_EQ(json_field(session.body, "name"), "ann");
    // The session reply gives the name and the same CSRF token the fixture holds for Ann.
    EXPECT_EQ(json_field(session.body, "csrf"), ann.csrf);
    // Signing out needs the CSRF token; afterwards the same cookie is refused with 401.
    EXPECT_EQ(s->call("POST", "/api/teacher/logout", s->as(ann)).status, 204);
    EXPECT_EQ(s->call("GET", "/api/teacher/session", s->as(ann, false)).status, 401);
    // Bob never signed out, yet after SESSION_SECONDS his session ends too.
    s->clock += server::SESSION_SECONDS;
    EXPECT_EQ(s->call("GET", "/api/teacher/classes", s->as(bob, false)).status, 401) << "sessions end";
}

TEST_P(ServerApi, RosterFillsGroupsAndFiles) {
    // Room 4 has Ann, Bo, Cy in group 1 and Dee in group 2: new children
    // fill group 2, then a new group 3; each child's record holds their names.
    const Reply r = s->call("POST", klass(room4) + "/roster", s->as(ann),
                            "Eli,Ma\n\"Flo\",\"O'Neil\"\nGus,Hu\nZoë,Brontë-Smythe-Jones\n", "text/csv");
    ASSERT_EQ(r.status, 200) << r.body;
    const Json j = r.json();
    std::vector<std::string> added;
    for (const Json& c : j["added"])
        added.push_back(c["first"].get<std::string>() + " " + c["last"].get<std::string>() + " " +
                        std::to_string(c["group"].get<int>()) + "." + std::to_string(c["slot"].get<int>()));
    // Places are "group.slot", counted from 0. Group 2 already has Dee at 2.0, so Eli and Flo take
    // 2.1 and 2.2, and Gus starts group 3. "Brontë-Smythe-Jones" has 19 characters and is cut to
    // 17.
    EXPECT_EQ(added, (std::vector<std::string>{"Eli Ma 2.1", "Flo O'Neil 2.2", "Gus Hu 3.0",
                                               "Zoë Brontë-Smythe-Jon 3.1"}));
    // Only the cut name is listed as changed; no roster name matched an existing child and none
    // was refused.
    ASSERT_EQ(j["changed"].size(), 1u);
    EXPECT_EQ(j["changed"][0]["from"], "Zoë Brontë-Smythe-Jones");
    EXPECT_EQ(j["changed"][0]["to"], "Zoë Brontë-Smythe-Jon");
    EXPECT_TRUE(j["matched"].empty());
    EXPECT_TRUE(j["refused"].empty());
    const Reply g2 = s->call("GET", klass(room4) + "/groups/2/records", s->as(ann, false));
    // Place 2 of group 2's file holds Flo, and the whole download is still a valid records file.
    EXPECT_EQ(server_fixture::first_name_in(g2.body, 2), "Flo");
    EXPECT_TRUE(is_records_file(std::vector<uint8_t>(g2.body.begin(), g2.body.end())));
    // The record's bytes: the name in the PC character set, 17 characters and its NUL.
    const std::string zoe = s->stored(room4, s->child_id(room4, "Zoë")).bytes;
    // In the record, "Zoë" takes three bytes and then a NUL, so the accented letter is one byte.
    EXPECT_EQ(zoe.substr(0, 4), std::string("Zo\x89\0", 4));
    // The last name starts at NAME_SIZE: 17 characters plus the NUL make 18 bytes.
    EXPECT_EQ(zoe.substr(NAME_SIZE, 18), std::string("Bront\x89-Smythe-Jon\0", 18));

    // A child playing now keeps their record and version while the teacher
    // adds a group-mate beside them.
    const int64_t gus = s->child_id(room4, "Gus");
    const std::string a = s->lease(code4, gus, "tab-a");
    const server_fixture::Stored gus_before = s->stored(room4, gus);
    // Hal takes group 3, slot 2, the place next to Gus, while Gus holds a lease.
    const Reply one = s->call("POST", klass(room4) + "/children", s->as(ann), "{\"first\":\"Hal\",\"last\":\"\"}");
    EXPECT_EQ(one.status, 201);
    EXPECT_EQ(one.json()["group"], 3);
    EXPECT_EQ(one.json()["slot"], 2);
    // Adding a group-mate leaves Gus's version as it was, so his save on the version he loaded
    // still succeeds.
    EXPECT_EQ(s->stored(room4, gus).version, gus_before.version);
    StudentRecord gus_record = gus_before.record();
    play_set(gus_record, SLOT_ADD, 4, true);
    EXPECT_EQ(s->save(code4, gus, a, gus_before.version, device_file(gus_record)).status, 200);

    // Deleting a child leaves a fresh record in their place of the group's
    // file, as the names editor does, and the others as they were; a device
    // playing them is told the name has gone.
    const int64_t bo = s->child_id(room4, "Bo");
    const std::string bo_lease = s->lease(code4, bo, "tab-b");
    // Group 1's file is read before and after the deletion, so each place can be compared.
    const std::string before = s->call("GET", klass(room4) + "/groups/1/records", s->as(ann, false)).body;
    EXPECT_EQ(s->call("DELETE", klass(room4) + "/children/" + std::to_string(bo), s->as(ann)).status, 204);
    const std::string after = s->call("GET", klass(room4) + "/groups/1/records", s->as(ann, false)).body;
    const StudentTable t = table_of(after), was = table_of(before);
    // Bo's place, slot 1, is replaced by a fresh record, while places 0 and 2 are byte-for-byte
    // what they were.
    EXPECT_TRUE(same_record(t.records[1], server_fixture::fresh_record()));
    EXPECT_TRUE(same_record(t.records[0], was.records[0]));
    EXPECT_TRUE(same_record(t.records[2], was.records[2]));
    EXPECT_EQ(s->call("GET", "/api/play/" + code4).body.find("\"Bo\""), std::string::npos);
    // Bo's device, still holding a lease, gets 404 with code no_child rather than a lease or
    // version error.
    const Reply gone = s->save(code4, bo, bo_lease, 1, device_file(was.records[1]));
    EXPECT_EQ(gone.status, 404);
    EXPECT_EQ(gone.code(), "no_child");
    // The freed place is the next child's.
    const Reply next = s->call("POST", klass(room4) + "/children", s->as(ann), "{\"first\":\"Ivy\"}");
    EXPECT_EQ(next.json()["group"], 1);
    EXPECT_EQ(next.json()["slot"], 1);
}

TEST_P(ServerApi, TeacherFiles) {
    // A desktop file uploaded into group 1: the roster follows its names.
    const int64_t ann_child = s->child_id(room4, "Ann"), cy = s->child_id(room4, "Cy");
    const std::string playing = s->lease(code4, ann_child, "tab-a");
    const int64_t ann_version = s->stored(room4, ann_child).version;
    // The second place is empty and one last name holds markup, to test both dropping empty places
    // and escaping.
    const char* const desk[3][2] = {{"Kim", "<b>Lo</b>"}, {"", ""}, {"Max", "Ode"}};
    const std::string file = records_file(desk, 5);
    // Uploaded while Ann's device holds a lease on place 0.
    Reply r = s->call("PUT", klass(room4) + "/groups/1/records", s->as(ann), file, "application/octet-stream");
    ASSERT_EQ(r.status, 204) << r.body;
    const Reply play = s->call("GET", "/api/play/" + code4);
    // No raw '<' appears in the JSON listing, yet the parsed name keeps its markup as plain text.
    EXPECT_EQ(play.body.find('<'), std::string::npos) << "names are never markup in an answer";
    const Json listed = play.json();
    std::vector<std::string> names;
    for (const Json& c : listed["children"])
        names.push_back(c["first"].get<std::string>() + " " + c["last"].get<std::string>());
    // The empty place lists nobody. Ann, Bo and Cy are replaced by the file's names, and group 2's
    // Dee is untouched.
    EXPECT_EQ(names, (std::vector<std::string>{"Kim <b>Lo</b>", "Max Ode", "Dee Ng"}));
    // Places keep their children's ids: Cy's place holds Max now.
    EXPECT_EQ(s->child_id(room4, "Max"), cy);
    // The device playing the first place finds its next save stale, rather
    // than overwrite what the teacher put there.
    StudentRecord old = server_fixture::named_record("Ann", "Lee");
    play_set(old, SLOT_ADD, 4, true);
    // The upload moved the version of Ann's place past what her device loaded, so its save is
    // refused as stale.
    r = s->save(code4, ann_child, playing, ann_version, device_file(old));
    EXPECT_EQ(r.status, 409);
    EXPECT_EQ(r.code(), "stale");

    r = s->call("GET", klass(room4) + "/groups/1/records", s->as(ann, false));
    // The download returns the uploaded bytes exactly, as an attachment under a fixed file name.
    EXPECT_EQ(r.body, file);
    EXPECT_EQ(r.header("Content-Disposition"), "attachment; filename=\"TLYBRECS.DAT\"");
    const std::string group2 = s->call("GET", klass(room4) + "/groups/2/records", s->as(ann, false)).body;

    // The archive: ustar, group-N/TLYBRECS.DAT, each file's bytes whole.
    r = s->call("GET", klass(room4) + "/records.tar", s->as(ann, false));
    ASSERT_EQ(r.status, 200);
    // Each file: a header block and its 1524 bytes in three blocks; two empty blocks end it.
    ASSERT_EQ(r.body.size(), 2u * (512 + 1536) + 1024);
    // The name field starts the header with a NUL after it, and the ustar magic sits at offset
    // 257.
    EXPECT_EQ(r.body.substr(0, 21), std::string("group-1/TLYBRECS.DAT\0", 21));
    EXPECT_EQ(r.body.substr(257, 6), std::string("ustar\0", 6));
    EXPECT_EQ(r.body.substr(512, file.size()), file);
    // The second header starts at 2048, right after the first file's header and three data blocks.
    EXPECT_EQ(r.body.substr(2048, 21), std::string("group-2/TLYBRECS.DAT\0", 21));
    EXPECT_EQ(r.body.substr(2048 + 512, 1524), group2);
    EXPECT_EQ(r.body.substr(r.body.size() - 1024), std::string(1024, '\0'));
    unsigned sum = 0;
    // The checksum counts the 8-byte field at 148..155 as spaces and every other header byte at
    // its value; the field holds that sum as six octal digits.
    for (int i = 0; i < 512; ++i) sum += (i >= 148 && i < 156) ? ' ' : static_cast<unsigned char>(r.body[i]);
    EXPECT_EQ(std::stoul(r.body.substr(148, 6), nullptr, 8), sum);

    // The report escapes the names it shows.
    r = s->call("GET", klass(room4) + "/report?format=html", s->as(ann, false));
    // The markup name appears only in its escaped form in the HTML report.
    EXPECT_EQ(r.body.find("<b>Lo"), std::string::npos);
    EXPECT_NE(r.body.find("&lt;b&gt;Lo"), std::string::npos);

    r = s->call("GET", klass(room4) + "/qr.svg", s->as(ann, false));
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.header("Content-Type"), "image/svg+xml");
    EXPECT_NE(r.body.find("<svg"), std::string::npos);
    // One square per dark module, inside the quiet zone of four: the top
    // row of the corner's finder pattern opens the path.
    EXPECT_NE(r.body.find("d=\"M4 4h1v1h-1zM5 4h1v1h-1zM6 4h1v1h-1z"), std::string::npos) << r.body.substr(0, 400);

    // A class and everything in it can be deleted.
    EXPECT_EQ(s->call("DELETE", klass(room4), s->as(ann)).status, 204);
    EXPECT_EQ(s->call("GET", "/api/play/" + code4).status, 404);
    EXPECT_TRUE(s->store->children(room4).empty());
    EXPECT_FALSE(s->store->group_records(s->store->teacher_password("ann")->first.id, room4, 1));
}

TEST_P(ServerApi, MigrationsAppliedOnce) {
    // Schema version 2 after the first start.
    EXPECT_EQ(s->store->schema_version(), 2);
    // A second start on the same database keeps everything.
    server::Store again(s->database->engine());
    EXPECT_EQ(again.schema_version(), 2);
    EXPECT_EQ(again.classes(again.teacher_password("ann")->first.id).size(), 1u);
    EXPECT_EQ(again.children(room4).size(), 4u);
}

// The parameter value is also the test name suffix, so reports read "sqlite" or "postgres".
INSTANTIATE_TEST_SUITE_P(Engines, ServerApi, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return info.param; });

} // namespace api_test
