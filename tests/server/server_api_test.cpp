// SPDX-License-Identifier: GPL-3.0-or-later
// The school server's API through a real HTTP client, on SQLite and on
// PostgreSQL: who may call what, the limits, leases and saves, sign-in,
// rosters and the teacher's files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "records/records_bytes.h"
#include "server_fixture.h"

using server_fixture::json_field;
using server_fixture::records_file;
using server_fixture::Reply;
using server_fixture::RunningServer;
using server_fixture::Teacher;

namespace {

class ServerApi : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        if (GetParam() == "postgres" && !server_fixture::postgres_conninfo()) GTEST_SKIP() << server_fixture::skip_message();
        s = std::make_unique<RunningServer>(GetParam());
        ann = s->sign_in("ann");
        bob = s->sign_in("bob");
        std::tie(room4, code4) = s->make_class(ann, "Room 4", "first,last\nAnn,Lee\nBo,Park\nCy,Diaz\nDee,Ng\n");
        std::tie(room9, code9) = s->make_class(bob, "Room 9", "Eve,Fox\n");
    }

    std::string lease(const std::string& code, int group, const std::string& device) {
        const Reply r = s->call("POST", "/api/play/" + code + "/groups/" + std::to_string(group) + "/lease", {},
                                "{\"device\":\"" + device + "\"}");
        return r.status == 200 ? json_field(r.body, "lease") : "";
    }
    Reply save(const std::string& code, int group, const std::string& token, int64_t base, const std::string& bytes) {
        return s->call("PUT", "/api/play/" + code + "/groups/" + std::to_string(group) + "/records",
                       {{"Tallybrook-Lease", token}, {"Tallybrook-Base-Version", std::to_string(base)}}, bytes,
                       "application/octet-stream");
    }
    std::string stored(int64_t class_id, int group) { return s->store->records(class_id, group)->bytes; }
    int64_t version(int64_t class_id, int group) { return s->store->records(class_id, group)->version; }
    std::string klass(int64_t id) { return "/api/teacher/classes/" + std::to_string(id); }

    std::unique_ptr<RunningServer> s;
    Teacher ann, bob;
    int64_t room4 = 0, room9 = 0;
    std::string code4, code9;
};

const char* const three[3][2] = {{"Ann", "Lee"}, {"Bo", "Park"}, {"Cy", "Diaz"}};

// Every refusal leaves the classes, rosters, files and histories as they were.
TEST_P(ServerApi, RefusedRequestsChangeNothing) {
    const std::string ann_lease = lease(code4, 1, "tab-a");
    const std::string bob_lease = lease(code9, 1, "tab-e");
    ASSERT_FALSE(ann_lease.empty());
    const std::string other_child = json_field(s->call("GET", "/api/play/" + code9).body, "child");
    const std::string good = records_file(three, 3);
    std::string lone_line_feed = good;
    lone_line_feed[0] = '\n';   // a 0x0A without its 0x0D: not written by the program
    const std::string big(4097, 'x');
    const std::string huge(64 * 1024 + 1, 'x');
    const httplib::Headers none;
    const httplib::Headers ann_no_csrf = s->as(ann, false);
    const httplib::Headers ann_bad_csrf = {{"Cookie", ann.cookie}, {"X-CSRF-Token", bob.csrf}};
    const httplib::Headers ann_ok = s->as(ann);
    const httplib::Headers lease4 = {{"Tallybrook-Lease", ann_lease}, {"Tallybrook-Base-Version", "1"}};
    const httplib::Headers lease9_on4 = {{"Tallybrook-Lease", bob_lease}, {"Tallybrook-Base-Version", "1"}};
    const std::string c4 = "/api/play/" + code4, k4 = klass(room4), k9 = klass(room9);

    struct Case {
        const char* what;
        std::string method, path;
        httplib::Headers headers;
        std::string body;
        int status;
    };
    const std::vector<Case> cases = {
        {"unknown class code", "GET", "/api/play/AAAAAAAAAAAAAAAAAAAAAA", none, "", 404},
        {"the class code is no teacher session", "GET", "/api/teacher/classes", {{"Cookie", "tb_session=" + code4}}, "", 401},
        {"no session: class list", "GET", "/api/teacher/classes", none, "", 401},
        {"no session: report", "GET", k4 + "/report?format=csv", none, "", 401},
        {"no session: records", "GET", k4 + "/groups/1/records", none, "", 401},
        {"no session: new class", "POST", "/api/teacher/classes", {{"X-CSRF-Token", ann.csrf}}, "{\"name\":\"X\"}", 401},
        {"no CSRF: new class", "POST", "/api/teacher/classes", ann_no_csrf, "{\"name\":\"X\"}", 403},
        {"another session's CSRF", "POST", "/api/teacher/classes", ann_bad_csrf, "{\"name\":\"X\"}", 403},
        {"no CSRF: roster", "POST", k4 + "/roster", ann_no_csrf, "Zed,Zee\n", 403},
        {"no CSRF: delete child", "DELETE", k4 + "/children/1", ann_no_csrf, "", 403},
        {"no CSRF: release", "POST", k4 + "/groups/1/release", ann_no_csrf, "", 403},
        {"no CSRF: upload", "PUT", k4 + "/groups/1/records", ann_no_csrf, good, 403},
        {"no CSRF: sign out", "POST", "/api/teacher/logout", ann_no_csrf, "", 403},
        {"another teacher's class", "GET", k9, ann_ok, "", 404},
        {"another teacher's report", "GET", k9 + "/report", ann_ok, "", 404},
        {"another teacher's records", "GET", k9 + "/groups/1/records", ann_ok, "", 404},
        {"another teacher's archive", "GET", k9 + "/records.tar", ann_ok, "", 404},
        {"another teacher's code", "GET", k9 + "/qr.svg", ann_ok, "", 404},
        {"another teacher's roster", "POST", k9 + "/roster", ann_ok, "Zed,Zee\n", 404},
        {"another teacher's child", "POST", k9 + "/children", ann_ok, "{\"first\":\"Zed\"}", 404},
        {"another teacher's child deleted", "DELETE", k9 + "/children/" + other_child, ann_ok, "", 404},
        {"a child of another class", "DELETE", k4 + "/children/" + other_child, ann_ok, "", 404},
        {"another teacher's release", "POST", k9 + "/groups/1/release", ann_ok, "", 404},
        {"another teacher's upload", "PUT", k9 + "/groups/1/records", ann_ok, good, 404},
        {"another teacher's class deleted", "DELETE", k9, ann_ok, "", 404},
        {"records without a lease", "GET", c4 + "/groups/1/records", none, "", 423},
        {"another class's lease", "PUT", c4 + "/groups/1/records", lease9_on4, good, 423},
        {"history without a lease", "POST", c4 + "/groups/1/history", none, "line\n", 423},
        {"records over 4 KB", "PUT", c4 + "/groups/1/records", lease4, big, 413},
        {"any body over 64 KB", "POST", c4 + "/groups/1/history", {{"Tallybrook-Lease", ann_lease}}, huge, 413},
        {"teacher body over 64 KB", "POST", k4 + "/roster", ann_ok, huge, 413},
        {"not a records file: too short", "PUT", c4 + "/groups/1/records", lease4, good.substr(0, 1000), 400},
        {"not a records file: table and more", "PUT", c4 + "/groups/1/records", lease4, good + "xx", 400},
        {"not a records file: lone line feed", "PUT", c4 + "/groups/1/records", lease4, lone_line_feed, 400},
        {"not a records file: empty", "PUT", c4 + "/groups/1/records", lease4, "", 400},
        {"no base version", "PUT", c4 + "/groups/1/records", {{"Tallybrook-Lease", ann_lease}}, good, 400},
        {"teacher upload of no records file", "PUT", k4 + "/groups/1/records", ann_ok, good.substr(1), 400},
        {"lease: malformed JSON", "POST", c4 + "/groups/1/lease", none, "{\"device\":", 400},
        {"lease: no device", "POST", c4 + "/groups/1/lease", none, "{}", 400},
        {"lease: no such group", "POST", c4 + "/groups/7/lease", none, "{\"device\":\"x\"}", 404},
        {"sign-in: not JSON", "POST", "/api/teacher/login", none, "name=ann", 400},
        {"class: nested JSON", "POST", "/api/teacher/classes", ann_ok, "{\"name\":{\"a\":1}}", 400},
        {"class: empty name", "POST", "/api/teacher/classes", ann_ok, "{\"name\":\"\"}", 400},
        {"class: control character", "POST", "/api/teacher/classes", ann_ok, "{\"name\":\"a\\u0007\"}", 400},
        {"child: no first name", "POST", k4 + "/children", ann_ok, "{\"last\":\"Lee\"}", 400},
        {"child: a character the program cannot show", "POST", k4 + "/children", ann_ok,
         "{\"first\":\"\\u2603\"}", 400},
    };

    const auto classes_before = s->call("GET", "/api/teacher/classes", ann_ok).body;
    const auto detail4 = s->call("GET", k4, ann_ok).body;
    const auto detail9 = s->call("GET", k9, s->as(bob)).body;
    const std::string file4 = stored(room4, 1), file9 = stored(room9, 1);
    for (const Case& c : cases) {
        const Reply r = s->call(c.method, c.path, c.headers, c.body);
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.body;
        // Every refusal says what is wrong in JSON a teacher can read.
        EXPECT_FALSE(json_field(r.body, "error").empty()) << c.what << ": " << r.body;
    }
    EXPECT_EQ(s->call("GET", "/api/teacher/classes", ann_ok).body, classes_before);
    EXPECT_EQ(s->call("GET", k4, ann_ok).body, detail4);
    EXPECT_EQ(s->call("GET", k9, s->as(bob)).body, detail9);
    EXPECT_EQ(stored(room4, 1), file4);
    EXPECT_EQ(stored(room9, 1), file9);
    EXPECT_EQ(s->store->history(room4, 1), "");
    // Ann's session still works after all that.
    EXPECT_EQ(s->call("GET", "/api/teacher/session", ann_no_csrf).status, 200);
}

TEST_P(ServerApi, ChildrenSeeTheirClassOnly) {
    const Reply r = s->call("GET", "/api/play/" + code4);
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(json_field(r.body, "class"), "Room 4");
    EXPECT_NE(r.body.find("\"first\":\"Dee\",\"last\":\"Ng\",\"group\":2,\"slot\":0"), std::string::npos) << r.body;
    EXPECT_EQ(r.body.find("Eve"), std::string::npos);
    EXPECT_EQ(code4.size(), 22u);
    EXPECT_EQ(code4.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
              std::string::npos);
    // The page is served at the class address, with no referrer to carry the code away.
    const Reply page = s->call("GET", "/?class=" + code4);
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(page.header("Referrer-Policy"), "no-referrer");
    // The page's files, its folders' too, compressed for a browser that takes it.
    EXPECT_EQ(s->call("GET", "/page.js").body, "// page\n");
    const Reply compressed = s->call("GET", "/page.js", {{"Accept-Encoding", "gzip, deflate, br"}});
    EXPECT_EQ(compressed.header("Content-Encoding"), "gzip");
    EXPECT_EQ(compressed.body, "compressed") << "the compressed copy as it is, not compressed again";
    EXPECT_EQ(compressed.headers.count("Content-Encoding"), 1u);
    EXPECT_EQ(compressed.header("Content-Type"), "text/javascript; charset=utf-8");
    EXPECT_EQ(s->call("GET", "/speech/voice.js").body, "// voice\n");
    for (const char* outside : {"/speech", "/..%2Fetc%2Fpasswd", "/../etc/passwd", "/speech/../../etc/passwd",
                                "/.hidden", "/nothing.js"})
        EXPECT_EQ(s->call("GET", outside).status, 404) << outside;
}

TEST_P(ServerApi, OneDeviceAtATime) {
    const std::string a = lease(code4, 1, "tab-a");
    ASSERT_FALSE(a.empty());
    const Reply busy = s->call("POST", "/api/play/" + code4 + "/groups/1/lease", {}, "{\"device\":\"tab-b\"}");
    EXPECT_EQ(busy.status, 409);
    EXPECT_EQ(json_field(busy.body, "error"), "This group is playing on another device.");
    EXPECT_EQ(lease(code4, 1, "tab-a"), a) << "the same device renews its own lease";
    // Another group of the class is free.
    EXPECT_FALSE(lease(code4, 2, "tab-b").empty());

    const Reply loaded = s->call("GET", "/api/play/" + code4 + "/groups/1/records", {{"Tallybrook-Lease", a}});
    ASSERT_EQ(loaded.status, 200);
    EXPECT_EQ(loaded.body, stored(room4, 1));
    const int64_t v = std::stoll(loaded.header("Tallybrook-Version"));

    const std::string first = records_file(three, 2), second = records_file(three, 3);
    Reply r = save(code4, 1, a, v, first);
    ASSERT_EQ(r.status, 200) << r.body;
    EXPECT_EQ(json_field(r.body, "version"), std::to_string(v + 1));
    r = save(code4, 1, a, v, second);
    EXPECT_EQ(r.status, 409);
    EXPECT_EQ(json_field(r.body, "error"), "stale");
    EXPECT_EQ(json_field(r.body, "version"), std::to_string(v + 1));
    EXPECT_EQ(stored(room4, 1), first) << "a save on an old version is never merged";

    // A save renews the lease: 200 s after it, 400 s after the lease was
    // taken, the group still plays on tab-a.
    s->clock += 100;
    ASSERT_EQ(save(code4, 1, a, v + 1, first).status, 200);
    s->clock += 299;
    EXPECT_TRUE(lease(code4, 1, "tab-b").empty());
    // Five minutes of silence: the lease has gone.
    s->clock += 2;
    const std::string b = lease(code4, 1, "tab-b");
    ASSERT_FALSE(b.empty());
    EXPECT_EQ(save(code4, 1, a, v + 2, second).status, 423);
    EXPECT_EQ(s->call("GET", "/api/play/" + code4 + "/groups/1/records", {{"Tallybrook-Lease", a}}).status, 423);
    EXPECT_EQ(save(code4, 1, b, v + 2, second).status, 200);

    // The teacher releases a stuck lease; the device that held it can save no more.
    const Reply detail = s->call("GET", klass(room4), s->as(ann));
    EXPECT_NE(detail.body.find("\"lease\":{\"device\":\"tab-b\",\"expires_in\":300}"), std::string::npos) << detail.body;
    EXPECT_EQ(s->call("POST", klass(room4) + "/groups/1/release", s->as(ann)).status, 204);
    EXPECT_EQ(save(code4, 1, b, v + 3, first).status, 423);
    const std::string c = lease(code4, 1, "tab-c");
    ASSERT_FALSE(c.empty());
    // Released at exit: the next device may start at once.
    EXPECT_EQ(s->call("DELETE", "/api/play/" + code4 + "/groups/1/lease", {{"Tallybrook-Lease", c}}).status, 204);
    EXPECT_FALSE(lease(code4, 1, "tab-a").empty());
    EXPECT_EQ(stored(room4, 1), second);
}

TEST_P(ServerApi, HistoryFeedsTheReport) {
    const std::string a = lease(code4, 1, "tab-a");
    ASSERT_EQ(save(code4, 1, a, version(room4, 1), records_file(three, 4)).status, 200);
    const Reply h = s->call("POST", "/api/play/" + code4 + "/groups/1/history", {{"Tallybrook-Lease", a}},
                            "not a set line\n", "text/plain");
    EXPECT_EQ(h.status, 204);
    EXPECT_EQ(s->store->history(room4, 1), "not a set line\n");
    const Reply csv = s->call("GET", klass(room4) + "/report?format=csv", s->as(ann, false));
    ASSERT_EQ(csv.status, 200);
    EXPECT_NE(csv.body.find("Ann Lee"), std::string::npos) << csv.body;
    EXPECT_NE(csv.body.find("Dee Ng"), std::string::npos);
    EXPECT_EQ(s->call("GET", klass(room4) + "/report?format=pdf", s->as(ann, false)).status, 400);
    const Reply html = s->call("GET", klass(room4) + "/report", s->as(ann, false));
    EXPECT_EQ(html.status, 200);
    EXPECT_NE(html.header("Content-Type").find("text/html"), std::string::npos);
}

TEST_P(ServerApi, SignInIsSlowedAndLimited) {
    const auto try_sign_in = [&](const std::string& name, const std::string& password, const std::string& from) {
        return s->call("POST", "/api/teacher/login", {{"X-Forwarded-For", from}},
                       "{\"name\":\"" + name + "\",\"password\":\"" + password + "\"}");
    };
    // Wrong passwords for one name, from different addresses.
    for (int i = 0; i < 5; ++i) {
        const Reply r = try_sign_in("ann", "guess", "10.0.0." + std::to_string(i));
        EXPECT_EQ(r.status, 401);
        EXPECT_EQ(json_field(r.body, "error"), "Wrong name or password.");
        EXPECT_TRUE(r.header("Set-Cookie").empty());
    }
    EXPECT_EQ(s->pauses, 5) << "each failure waits before answering";
    Reply r = try_sign_in("ann", "right password", "10.0.1.1");
    EXPECT_EQ(r.status, 429) << "even the right password waits out the limit";
    EXPECT_EQ(r.header("Retry-After"), "900");
    s->clock += 600;
    EXPECT_EQ(try_sign_in("ann", "right password", "10.0.1.1").header("Retry-After"), "300");
    s->clock += 301;
    EXPECT_EQ(try_sign_in("ann", "right password", "10.0.1.1").status, 200);

    // Wrong passwords from one address, for different names (unknown ones too).
    for (const char* name : {"bob", "carl", "dana", "bob", "erin"})
        EXPECT_EQ(try_sign_in(name, "guess", "10.9.9.9").status, 401);
    EXPECT_EQ(try_sign_in("bob", "right password", "10.9.9.9").status, 429);
    EXPECT_EQ(try_sign_in("bob", "right password", "10.9.9.8").status, 200);
}

TEST_P(ServerApi, SessionCookie) {
    Reply r = s->call("POST", "/api/teacher/login", {}, "{\"name\":\"ann\",\"password\":\"right password\"}");
    const std::string cookie = r.header("Set-Cookie");
    EXPECT_NE(cookie.find("; HttpOnly"), std::string::npos);
    EXPECT_NE(cookie.find("; SameSite=Strict"), std::string::npos);
    EXPECT_NE(cookie.find("; Path=/"), std::string::npos);
    EXPECT_EQ(cookie.find("Secure"), std::string::npos);
    r = s->call("POST", "/api/teacher/login", {{"X-Forwarded-Proto", "https"}},
                "{\"name\":\"ann\",\"password\":\"right password\"}");
    EXPECT_NE(r.header("Set-Cookie").find("; Secure"), std::string::npos);

    const Reply session = s->call("GET", "/api/teacher/session", s->as(ann, false));
    EXPECT_EQ(json_field(session.body, "name"), "ann");
    EXPECT_EQ(json_field(session.body, "csrf"), ann.csrf);
    EXPECT_EQ(s->call("POST", "/api/teacher/logout", s->as(ann)).status, 204);
    EXPECT_EQ(s->call("GET", "/api/teacher/session", s->as(ann, false)).status, 401);
    s->clock += server::SESSION_SECONDS;
    EXPECT_EQ(s->call("GET", "/api/teacher/classes", s->as(bob, false)).status, 401) << "sessions end";
}

TEST_P(ServerApi, RosterFillsGroupsAndFiles) {
    // Room 4 has Ann, Bo, Cy in group 1 and Dee in group 2: new children
    // fill group 2, then a new group 3; each file holds its names.
    const Reply r = s->call("POST", klass(room4) + "/roster", s->as(ann),
                            "Eli,Ma\n\"Flo\",\"O'Neil\"\nGus,Hu\nZoë,Brontë-Smythe-Jones\n", "text/csv");
    ASSERT_EQ(r.status, 200) << r.body;
    EXPECT_NE(r.body.find("\"first\":\"Eli\",\"last\":\"Ma\",\"group\":2,\"slot\":1}"), std::string::npos) << r.body;
    EXPECT_NE(r.body.find("\"first\":\"Flo\",\"last\":\"O'Neil\",\"group\":2,\"slot\":2}"), std::string::npos);
    EXPECT_NE(r.body.find("\"first\":\"Gus\",\"last\":\"Hu\",\"group\":3,\"slot\":0}"), std::string::npos);
    EXPECT_NE(r.body.find("\"from\":\"Zoë Brontë-Smythe-Jones\",\"to\":\"Zoë Brontë-Smythe-Jon\""), std::string::npos)
        << r.body;
    EXPECT_EQ(server_fixture::first_name_in(stored(room4, 2), 2), "Flo");
    EXPECT_EQ(server_fixture::first_name_in(stored(room4, 3), 1), "Zoë");
    // The file's bytes: the name in the PC character set, 17 characters.
    const std::string g3 = stored(room4, 3);
    EXPECT_EQ(g3.substr(RECORD_SIZE + NAME_SIZE, 18), std::string("Bront\x89-Smythe-Jon\0", 18));
    EXPECT_TRUE(is_records_file(std::vector<uint8_t>(g3.begin(), g3.end())));

    // A group playing now is not changed under its device: the new child
    // goes to a new group.
    const std::string a = lease(code4, 3, "tab-a");
    const int64_t v3 = version(room4, 3);
    const Reply one = s->call("POST", klass(room4) + "/children", s->as(ann), "{\"first\":\"Hal\",\"last\":\"\"}");
    EXPECT_EQ(one.status, 201);
    EXPECT_EQ(json_field(one.body, "group"), "4");
    EXPECT_EQ(version(room4, 3), v3);

    // Deleting a child makes the record fresh, as the names editor does,
    // and leaves the others as they were.
    const std::string before = stored(room4, 1);
    std::string bo;
    for (const server::ChildRow& c : s->store->children(room4))
        if (c.first == "Bo") bo = std::to_string(c.child);
    EXPECT_EQ(s->call("DELETE", klass(room4) + "/children/" + bo, s->as(ann)).status, 204);
    const std::string after = stored(room4, 1);
    StudentTable t{};
    decode_table(std::vector<uint8_t>(after.begin(), after.end()), t);
    StudentRecord fresh = t.records[1];
    make_fresh_record(fresh);
    EXPECT_EQ(std::memcmp(&fresh, &t.records[1], sizeof fresh), 0);
    EXPECT_TRUE(record_is_empty(t.records[1]));
    EXPECT_EQ(after.substr(0, RECORD_SIZE), before.substr(0, RECORD_SIZE));
    EXPECT_EQ(after.substr(2 * RECORD_SIZE), before.substr(2 * RECORD_SIZE));
    EXPECT_EQ(s->call("GET", "/api/play/" + code4).body.find("\"Bo\""), std::string::npos);
    // The freed slot is the next child's.
    const Reply next = s->call("POST", klass(room4) + "/children", s->as(ann), "{\"first\":\"Ivy\"}");
    EXPECT_EQ(json_field(next.body, "group"), "1");
    EXPECT_EQ(json_field(next.body, "slot"), "1");
}

TEST_P(ServerApi, TeacherFiles) {
    // A desktop file uploaded into group 1: the roster follows its names.
    const char* const desk[3][2] = {{"Kim", "<b>Lo</b>"}, {"", ""}, {"Max", "Ode"}};
    const std::string file = records_file(desk, 5);
    Reply r = s->call("PUT", klass(room4) + "/groups/1/records", s->as(ann), file, "application/octet-stream");
    ASSERT_EQ(r.status, 200) << r.body;
    const Reply play = s->call("GET", "/api/play/" + code4);
    EXPECT_NE(play.body.find("\"first\":\"Kim\",\"last\":\"\\u003cb\\u003eLo\\u003c/b\\u003e\",\"group\":1,\"slot\":0"),
              std::string::npos)
        << play.body;
    EXPECT_EQ(play.body.find("\"Bo\""), std::string::npos);
    EXPECT_NE(play.body.find("\"first\":\"Max\",\"last\":\"Ode\",\"group\":1,\"slot\":2"), std::string::npos);

    r = s->call("GET", klass(room4) + "/groups/1/records", s->as(ann, false));
    EXPECT_EQ(r.body, file);
    EXPECT_EQ(r.header("Content-Disposition"), "attachment; filename=\"TLYBRECS.DAT\"");

    // The archive: ustar, group-N/TLYBRECS.DAT, each file's bytes whole.
    r = s->call("GET", klass(room4) + "/records.tar", s->as(ann, false));
    ASSERT_EQ(r.status, 200);
    // Each file: a header block and its 1524 bytes in three blocks; two empty blocks end it.
    ASSERT_EQ(r.body.size(), 2u * (512 + 1536) + 1024);
    EXPECT_EQ(r.body.substr(0, 21), std::string("group-1/TLYBRECS.DAT\0", 21));
    EXPECT_EQ(r.body.substr(257, 6), std::string("ustar\0", 6));
    EXPECT_EQ(r.body.substr(512, file.size()), file);
    EXPECT_EQ(r.body.substr(2048, 21), std::string("group-2/TLYBRECS.DAT\0", 21));
    EXPECT_EQ(r.body.substr(2048 + 512, 1524), stored(room4, 2));
    unsigned sum = 0;
    for (int i = 0; i < 512; ++i) sum += (i >= 148 && i < 156) ? ' ' : static_cast<unsigned char>(r.body[i]);
    EXPECT_EQ(std::stoul(r.body.substr(148, 6), nullptr, 8), sum);

    // The report escapes the names it shows.
    r = s->call("GET", klass(room4) + "/report?format=html", s->as(ann, false));
    EXPECT_EQ(r.body.find("<b>Lo"), std::string::npos);
    EXPECT_NE(r.body.find("&lt;b&gt;Lo"), std::string::npos);

    r = s->call("GET", klass(room4) + "/qr.svg", s->as(ann, false));
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.header("Content-Type"), "image/svg+xml");
    EXPECT_NE(r.body.find("<svg"), std::string::npos);

    // A class and everything in it can be deleted.
    EXPECT_EQ(s->call("DELETE", klass(room4), s->as(ann)).status, 204);
    EXPECT_EQ(s->call("GET", "/api/play/" + code4).status, 404);
    EXPECT_FALSE(s->store->records(room4, 1));
}

TEST_P(ServerApi, MigrationsAppliedOnce) {
    EXPECT_EQ(s->store->schema_version(), 1);
    // A second start on the same database keeps everything.
    server::Store again(s->database->engine());
    EXPECT_EQ(again.schema_version(), 1);
    EXPECT_EQ(again.classes(again.teacher_password("ann")->first.id).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Engines, ServerApi, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return info.param; });

} // namespace
