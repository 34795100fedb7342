// SPDX-License-Identifier: GPL-3.0-or-later
// The teacher's side of the school server and what it serves, on SQLite and
// on PostgreSQL: desktop files checked before they are taken, class lists
// matched rather than doubled, the bounds of a teacher's classes and a
// class's children, the site's files and their policy, and the move of a
// database of group files to a record per child.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "options/options.h"
#include "records/records_bytes.h"
#include "server/records_check.h"
#include "server_fixture.h"

namespace teacher_test {

using server_fixture::device_file;
using server_fixture::file_of;
using server_fixture::fresh_record;
using server_fixture::Json;
using server_fixture::named_record;
using server_fixture::record_bytes;
using server_fixture::Reply;
using server_fixture::RunningServer;
using server_fixture::same_record;
using server_fixture::table_of;
using server_fixture::Teacher;

// Fixture for every test here, run once per storage engine named by the parameter, "sqlite" or
// "postgres"; each test gets its own running server with teacher ann and her class "Room 4"
// already made.
class ServerTeacher : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        // PostgreSQL runs are skipped when no connection string is set, before any server is made,
        // so `s` stays empty for a skipped test.
        if (GetParam() == "postgres" && !server_fixture::postgres_conninfo()) GTEST_SKIP() << server_fixture::skip_message();
        // The server must be running before the sign-in, and the sign-in must come before the
        // class, since the class is made as ann.
        s = std::make_unique<RunningServer>(GetParam());
        ann = s->sign_in("ann");
        // Four CSV lines of "first,last" give the class four children; make_class hands back the
        // class id and the class code, which the play routes take instead of the id.
        std::tie(room, code) = s->make_class(ann, "Room 4", "Ann,Lee\nBo,Park\nCy,Diaz\nDee,Ng\n");
    }
    // Builds the teacher route of one class, e.g. id 7 gives "/api/teacher/classes/7"; sub-routes
    // are added after it.
    std::string klass(int64_t id) const { return "/api/teacher/classes/" + std::to_string(id); }
    // Reads the roster through the children's play route, which takes only the class code and no
    // teacher's sign-in, and returns "first last" in the order the server lists the children.
    std::vector<std::string> roster_names() {
        const Json j = s->call("GET", "/api/play/" + code).json();
        std::vector<std::string> out;
        for (const Json& c : j["children"]) out.push_back(c["first"].get<std::string>() + " " + c["last"].get<std::string>());
        return out;
    }

    // Held by pointer so that SetUp can skip a PostgreSQL run without starting a server.
    std::unique_ptr<RunningServer> s;
    Teacher ann;
    int64_t room = 0;
    std::string code;
};

// A desktop file is taken only with values the program itself writes; a
// refused file changes nothing. A good one makes the group's roster follow
// it and comes back byte for byte.
TEST_P(ServerTeacher, DesktopFilesAreCheckedThenFollowed) {
    // Value-initialised, so every field not set below is zero before the three records are put in.
    StudentTable good{};
    good.records[0] = named_record("Kim", "Lo");
    // The second place is left empty; after the upload the child who held it no longer appears in
    // the roster.
    good.records[1] = fresh_record();
    good.records[2] = named_record("Max", "Ode");
    // Ten right of twelve: a 0x0A byte in the table, which the file writes as 0x0D 0x0A.
    good.records[0].progress[SLOT_ADD] = {5, 10, 12};
    // Levels as the program writes them at and past the top.
    good.records[2].progress[SLOT_COUNTING] = {6, 20, 20};
    good.records[2].progress[SLOT_MORE_OR_LESS] = {7, 8, 8};

    using Change = std::function<void(StudentTable&)>;
    // One refused case: a label for the failure message and a change made to a copy of the good
    // table.
    struct Refused {
        const char* what;
        Change change;
    };
    // Each case breaks exactly one field of one record that is otherwise good, so a 422 can only
    // come from that field.
    const Refused refused[] = {
        {"a level out of its table", [](StudentTable& t) { t.records[0].progress[SLOT_ADD].level = 32767; }},
        {"Counting above its table", [](StudentTable& t) { t.records[2].progress[SLOT_COUNTING].level = 7; }},
        {"a level of 0", [](StudentTable& t) { t.records[2].progress[SLOT_TELL_TIME].level = 0; }},
        {"right above tried", [](StudentTable& t) { t.records[0].progress[SLOT_SUBTRACT] = {1, 8, 4}; }},
        {"tried not whole sets", [](StudentTable& t) { t.records[0].progress[SLOT_SUBTRACT] = {1, 2, 6}; }},
        {"a count below zero", [](StudentTable& t) { t.records[2].progress[SLOT_MULTIPLY] = {1, -4, -4}; }},
        {"a first name without its end byte", [](StudentTable& t) { std::memset(t.records[0].first_name, 'K', NAME_SIZE); }},
        {"a last name without its end byte", [](StudentTable& t) { std::memset(t.records[2].last_name, 'O', NAME_SIZE); }},
        {"a control character in a name", [](StudentTable& t) { std::strcpy(t.records[0].first_name, "Ki\x01m"); }},
        {"a word-problem name without its end byte",
         [](StudentTable& t) { std::memset(t.records[2].word_problem_names[4], 'w', WORD_NAME_SIZE); }},
        {"an encouraging word without its end byte",
         [](StudentTable& t) { std::memset(t.records[0].encouraging_words[0], 'e', ENCOURAGING_SIZE); }},
    };
    // Group 1 is the file of the first three children, Ann, Bo and Cy; Dee is in another group.
    const std::string upload = klass(room) + "/groups/1/records";
    // Snapshots taken before any upload, so each refused case can be checked against the state of
    // the class before it, byte for byte.
    const std::string detail = s->call("GET", klass(room), s->as(ann, false)).body;
    const std::string group = s->call("GET", upload, s->as(ann, false)).body;
    for (const Refused& c : refused) {
        // A fresh copy per case, so that the changes never add up from one case to the next.
        StudentTable bad = good;
        c.change(bad);
        const Reply r = s->call("PUT", upload, s->as(ann), file_of(bad), "application/octet-stream");
        EXPECT_EQ(r.status, 422) << c.what << ": " << r.body;
        EXPECT_EQ(r.code(), "refused") << c.what;
        // A refused file must leave the roster alone as well as the records, not only answer with
        // an error.
        EXPECT_EQ(s->call("GET", klass(room), s->as(ann, false)).body, detail) << c.what << ": the roster changed";
        EXPECT_EQ(s->call("GET", upload, s->as(ann, false)).body, group) << c.what << ": the records changed";
    }

    // Ids taken before the upload, to show that a place keeps its child while the names in it
    // change.
    const int64_t ann_id = s->child_id(room, "Ann"), cy_id = s->child_id(room, "Cy");
    const int64_t ann_version = s->stored(room, ann_id).version;
    const std::string file = file_of(good);
    // The 0x0A byte put in Ann's progress makes the file one byte longer than the table; without
    // it, the check that the file comes back whole would not cover the line-feed encoding.
    ASSERT_NE(file.size(), static_cast<size_t>(TABLE_SIZE)) << "the file holds an encoded line feed";
    const Reply r = s->call("PUT", upload, s->as(ann), file, "application/octet-stream");
    ASSERT_EQ(r.status, 204) << r.body;
    // Ann's place now carries Kim and Cy's place carries Max; Bo's emptied place drops out; Dee,
    // in another group, is untouched.
    EXPECT_EQ(roster_names(), (std::vector<std::string>{"Kim Lo", "Max Ode", "Dee Ng"}));
    // The stored file comes back exactly as it was sent, the 0x0D 0x0A pair included.
    EXPECT_EQ(s->call("GET", upload, s->as(ann, false)).body, file);
    // Each place's child holds the record of the file, a version on.
    EXPECT_EQ(s->child_id(room, "Kim"), ann_id);
    EXPECT_EQ(s->child_id(room, "Max"), cy_id);
    EXPECT_EQ(s->stored(room, ann_id).bytes, record_bytes(good.records[0]));
    // One accepted upload moves the version of a child's record on by exactly one.
    EXPECT_EQ(s->stored(room, ann_id).version, ann_version + 1);
    EXPECT_EQ(s->stored(room, cy_id).bytes, record_bytes(good.records[2]));
    // Max's device gets his record first, with the levels the teacher gave.
    const std::string token = s->lease(code, cy_id, "tab-m");
    EXPECT_EQ(s->load(code, cy_id, token).body, device_file(good.records[2]));
}

// A class list is matched against the class and against itself: a child
// already there or named twice is reported, never doubled.
TEST_P(ServerTeacher, RostersMatchRatherThanDouble) {
    const std::string list = "Gil,Ro\ngil,RO\nHan,Su\nANN,lee\n";
    struct Import {
        const char* what;
        std::vector<std::string> added;
        std::vector<std::string> matched;   // "line first why"
    };
    // The first import adds Gil and Han; the second finds all four lines in the class, since the
    // first import put Gil and Han there.
    const Import imports[] = {
        {"the list the first time",
         {"Gil Ro", "Han Su"},
         {"2 Gil is in this list more than once", "4 Ann is in the class already"}},
        {"the same list again",
         {},
         {"1 Gil is in the class already", "2 Gil is in the class already", "3 Han is in the class already",
          "4 Ann is in the class already"}},
    };
    // The same list is sent twice, and after each import the roster must still hold six names,
    // never a doubled one.
    for (const Import& i : imports) {
        const Reply r = s->call("POST", klass(room) + "/roster", s->as(ann), list, "text/csv");
        ASSERT_EQ(r.status, 200) << r.body;
        const Json j = r.json();
        std::vector<std::string> added, matched;
        for (const Json& c : j["added"]) added.push_back(c["first"].get<std::string>() + " " + c["last"].get<std::string>());
        for (const Json& m : j["matched"]) {
            matched.push_back(std::to_string(m["line"].get<int>()) + " " + m["child"]["first"].get<std::string>() + " " +
                              m["why"].get<std::string>());
            // The child a match reports is the class's own child of that first name, not a new
            // one.
            EXPECT_EQ(m["child"]["child"], s->child_id(room, m["child"]["first"].get<std::string>())) << i.what;
        }
        EXPECT_EQ(added, i.added) << i.what;
        EXPECT_EQ(matched, i.matched) << i.what;
        // Neither import refuses a line, since the class is far from full.
        EXPECT_TRUE(j["refused"].empty()) << i.what;
        EXPECT_EQ(roster_names(),
                  (std::vector<std::string>{"Ann Lee", "Bo Park", "Cy Diaz", "Dee Ng", "Gil Ro", "Han Su"}))
            << i.what;
    }
    // One child added through the single-child route, with the answer and error code it must
    // bring.
    struct One {
        const char* what;
        Json body;
        int status;
        const char* code;
    };
    // Names are matched ignoring letter case and the spaces around them; a child with only "Ann"
    // as first name counts as a different name from Ann Lee.
    const One ones[] = {
        {"a name the class has", {{"first", "Ann"}, {"last", "Lee"}}, 409, "same_name"},
        {"the same name in other letters", {{"first", "ann"}, {"last", "LEE"}}, 409, "same_name"},
        {"the same name with spaces around", {{"first", " Han "}, {"last", "Su"}}, 409, "same_name"},
        {"the first name alone is another name", {{"first", "Ann"}}, 201, ""},
    };
    for (const One& o : ones) {
        const Reply r = s->call("POST", klass(room) + "/children", s->as(ann), o.body.dump());
        EXPECT_EQ(r.status, o.status) << o.what << ": " << r.body;
        EXPECT_EQ(r.code(), o.code) << o.what;
    }
    // The six children of the imports plus the one "Ann" accepted alone make seven.
    EXPECT_EQ(s->store->children(room).size(), 7u);
}

// A teacher keeps at most 100 classes and a class at most 60 children; what
// is over is refused and said.
TEST_P(ServerTeacher, ClassesAndChildrenAreBounded) {
    // Counting starts at 1 because SetUp already made Room 4, so this loop brings ann to exactly
    // CLASS_LIMIT classes.
    for (int k = 1; k < server::CLASS_LIMIT; ++k)
        ASSERT_EQ(s->call("POST", "/api/teacher/classes", s->as(ann), Json{{"name", "Class " + std::to_string(k)}}.dump())
                      .status,
                  201)
            << k;
    // One class over the limit is refused with 409 and makes nothing, as the list below shows.
    Reply r = s->call("POST", "/api/teacher/classes", s->as(ann), "{\"name\":\"One more\"}");
    EXPECT_EQ(r.status, 409);
    EXPECT_EQ(r.code(), "too_many_classes");
    EXPECT_EQ(s->call("GET", "/api/teacher/classes", s->as(ann, false)).json().size(),
              static_cast<size_t>(server::CLASS_LIMIT));
    // The limit is each teacher's.
    const Teacher bob = s->sign_in("bob");
    // Bob has no classes, so his first is accepted whatever ann holds.
    EXPECT_EQ(s->call("POST", "/api/teacher/classes", s->as(bob), "{\"name\":\"Bob's\"}").status, 201);
    // A class deleted makes room.
    ASSERT_EQ(s->call("DELETE", klass(room), s->as(ann)).status, 204);
    // An empty list makes a class with no children.
    const auto [big, big_code] = s->make_class(ann, "Big", "");

    std::string list;
    // The last names N1, N2 and on differ, so no line matches another and only the size limit can
    // refuse one.
    for (int k = 1; k <= server::CHILD_LIMIT + 5; ++k) list += "Kid,N" + std::to_string(k) + "\n";
    r = s->call("POST", klass(big) + "/roster", s->as(ann), list, "text/csv");
    ASSERT_EQ(r.status, 200);
    const Json j = r.json();
    EXPECT_EQ(j["added"].size(), static_cast<size_t>(server::CHILD_LIMIT));
    ASSERT_EQ(j["refused"].size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        // Refused lines are counted from 1 in the list, so with a limit of 60 the five refused
        // lines are 61 to 65.
        EXPECT_EQ(j["refused"][i]["line"], server::CHILD_LIMIT + 1 + static_cast<int>(i));
        EXPECT_EQ(j["refused"][i]["why"], "the class has 60 children already");
    }
    // With the class full, the single-child route refuses as well, with its own code.
    r = s->call("POST", klass(big) + "/children", s->as(ann), "{\"first\":\"Late\"}");
    EXPECT_EQ(r.status, 409);
    EXPECT_EQ(r.code(), "class_full");
    EXPECT_EQ(s->call("GET", "/api/play/" + big_code).json()["children"].size(), static_cast<size_t>(server::CHILD_LIMIT));
    // Sixty children in groups of three make 20 groups.
    EXPECT_EQ(s->call("GET", klass(big), s->as(ann, false)).json()["groups"].size(), 20u);
}

// Only regular files inside the site folder are served: a symbolic link is
// not followed wherever it points, and nothing hangs on a pipe.
TEST_P(ServerTeacher, TheSiteServesOnlyItsOwnRegularFiles) {
    namespace fs = std::filesystem;
    // The folder the running server serves its files from.
    const fs::path site = s->site;
    // The port is in the name, so servers running at the same time never share the outside folder.
    const fs::path outside = fs::temp_directory_path() / ("tb-outside-" + std::to_string(s->port));
    fs::create_directories(outside);
    std::ofstream(outside / "secret.js") << "secret\n";
    std::ofstream(outside / "secret.js.gz") << "secret compressed\n";
    std::ofstream(site / "bundle.js") << "// bundle\n";
    // Links to test: one to a file outside, one to a file inside, a folder link, a relative link
    // that goes up, a folder link outside, and a compressed copy that is a link.
    fs::create_symlink(outside / "secret.js", site / "outside.js");
    fs::create_symlink(site / "page.js", site / "inside.js");
    fs::create_symlink(site / "speech", site / "linked");
    fs::create_symlink("../page.js", site / "speech" / "up.js");
    fs::create_symlink(outside, site / "away");
    fs::create_symlink(outside / "secret.js.gz", site / "bundle.js.gz");
    // A FIFO blocks whoever opens it for reading until a writer comes, so a server that opened it
    // would hang.
    ASSERT_EQ(::mkfifo((site / "pipe.js").c_str(), 0600), 0);

    // Every one must be 404, even the links whose targets lie inside the site.
    for (const char* path : {"/outside.js", "/inside.js", "/linked/voice.js", "/speech/up.js", "/away/secret.js",
                             "/pipe.js"}) {
        const auto t0 = std::chrono::steady_clock::now();
        const Reply r = s->call("GET", path);
        EXPECT_EQ(r.status, 404) << path;
        EXPECT_EQ(r.body.find("secret"), std::string::npos) << path;
        // Ten seconds bounds each request, so a server blocked on the pipe fails the test instead
        // of hanging it.
        EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(10)) << path;
    }
    // A compressed copy that is a link is passed over for the file itself.
    httplib::Client client("127.0.0.1", s->port);
    const auto bundle = client.Get("/bundle.js", {{"Accept-Encoding", "gzip"}});
    ASSERT_TRUE(bundle);
    EXPECT_EQ(bundle->status, 200);
    // The body must be the real bundle, never the secret text reached through the linked .gz.
    EXPECT_EQ(bundle->body, "// bundle\n") << "as the client reads it, compressed or not";
    std::error_code ignored;
    // The error-code overload keeps a failed cleanup from throwing out of the test.
    fs::remove_all(outside, ignored);
}

// Every answer carries the Content-Security-Policy: pages, files, the API,
// its errors and the teacher's files.
TEST_P(ServerTeacher, EveryAnswerCarriesTheContentSecurityPolicy) {
    // A live lease for Ann, so that one case can reach a child's records with a valid lease
    // header.
    const int64_t child = s->child_id(room, "Ann");
    const std::string token = s->lease(code, child, "tab-a");
    const std::string k = klass(room);
    struct Case {
        const char* what;
        std::string method, path;
        httplib::Headers headers;
        std::string body;
        int status;
    };
    // Answers of every kind: pages, files, the API, its refusals, and a body of one byte over 64
    // KiB that must come back as 413.
    const std::vector<Case> cases = {
        {"the page", "GET", "/", {}, "", 200},
        {"the class page", "GET", "/?class=" + code, {}, "", 200},
        {"a file", "GET", "/speech/voice.js", {}, "", 200},
        {"a compressed file", "GET", "/page.js", {{"Accept-Encoding", "gzip"}}, "", 200},
        {"no such file", "GET", "/nothing.js", {}, "", 404},
        {"no such route", "GET", "/api/nothing", {}, "", 404},
        {"no such method", "PATCH", "/api/teacher/classes", {}, "", 404},
        {"the class's names", "GET", "/api/play/" + code, {}, "", 200},
        {"no such class", "GET", "/api/play/AAAAAAAAAAAAAAAAAAAAAA", {}, "", 404},
        {"a child's records", "GET", "/api/play/" + code + "/children/" + std::to_string(child) + "/records",
         {{"Tallybrook-Lease", token}}, "", 200},
        {"a lapsed lease", "GET", "/api/play/" + code + "/children/" + std::to_string(child) + "/records", {}, "", 423},
        {"a body too large", "POST", k + "/roster", s->as(ann), std::string(64 * 1024 + 1, 'x'), 413},
        {"signed out", "GET", "/api/teacher/classes", {}, "", 401},
        {"a wrong password", "POST", "/api/teacher/login", {}, "{\"name\":\"ann\",\"password\":\"guess\"}", 401},
        {"the classes", "GET", "/api/teacher/classes", s->as(ann, false), "", 200},
        {"the report", "GET", k + "/report", s->as(ann, false), "", 200},
        {"a group's file", "GET", k + "/groups/1/records", s->as(ann, false), "", 200},
        {"the archive", "GET", k + "/records.tar", s->as(ann, false), "", 200},
        {"the class address", "GET", k + "/qr.svg", s->as(ann, false), "", 200},
    };
    for (const Case& c : cases) {
        httplib::Client client("127.0.0.1", s->port);
        // The body is left as sent, since only the headers are checked, and a gzip answer needs no
        // decoding for that.
        client.set_decompress(false);
        // Only GET, POST and PATCH appear in the cases; any other method is sent as PATCH.
        httplib::Result r = c.method == "GET"  ? client.Get(c.path, c.headers)
                            : c.method == "POST" ? client.Post(c.path, c.headers, c.body, "application/json")
                                                 : client.Patch(c.path, c.headers, c.body, "application/json");
        ASSERT_TRUE(r) << c.what;
        EXPECT_EQ(r->status, c.status) << c.what;
        // Exactly one policy header, so two differing policies can never both reach the browser.
        ASSERT_EQ(r->headers.count("Content-Security-Policy"), 1u) << c.what;
        // The policy by its directives; a missing one falls back on default-src.
        const std::string policy = r->get_header_value("Content-Security-Policy");
        std::map<std::string, std::string> directives;
        std::istringstream in(policy);
        // Splits on ';', strips the leading spaces, and takes the name up to the first space; e.g.
        // "default-src 'self'; frame-ancestors 'none'" gives default-src → 'self' and
        // frame-ancestors → 'none'.
        for (std::string d; std::getline(in, d, ';');) {
            d.erase(0, d.find_first_not_of(' '));
            const size_t space = d.find(' ');
            directives[d.substr(0, space)] = space == std::string::npos ? "" : d.substr(space + 1);
        }
        // A directive not given falls back on default-src, as a browser does.
        const auto effective = [&](const std::string& name) {
            return directives.count(name) ? directives[name] : directives["default-src"];
        };
        EXPECT_FALSE(directives["default-src"].empty()) << c.what << ": " << policy;
        EXPECT_EQ(directives["frame-ancestors"], "'none'") << c.what << ": " << policy;
        EXPECT_EQ(effective("object-src"), "'none'") << c.what << ": " << policy;
        const std::string script = effective("script-src");
        // Scripts are either all barred or start with 'self'.
        EXPECT_TRUE(script == "'none'" || script.rfind("'self'", 0) == 0) << c.what << ": " << policy;
        // Any of these anywhere in the script sources fails; "*" as a bare substring also catches
        // wildcard hosts.
        for (const char* never : {"'unsafe-inline'", "'unsafe-eval'", "*", "data:", "http:"})
            EXPECT_EQ(script.find(never), std::string::npos) << c.what << ": " << never << " in " << policy;
    }
}

// The tables of the first schema, as a server of that time made them: a
// records file per group of three, the roster's places in it, and the
// history per group.
void write_first_schema(server::Connection& c, bool pg) {
    // @KEY@ and @BYTES@ stand for the column types that differ between the two engines.
    std::string schema =
        R"(CREATE TABLE schema_migrations (version INTEGER PRIMARY KEY, applied BIGINT NOT NULL);
        CREATE TABLE teachers (id @KEY@, name TEXT NOT NULL UNIQUE,
          password_hash TEXT NOT NULL, created BIGINT NOT NULL);
        CREATE TABLE sessions (token_hash TEXT PRIMARY KEY,
          teacher_id BIGINT NOT NULL REFERENCES teachers(id) ON DELETE CASCADE, expires BIGINT NOT NULL);
        CREATE TABLE login_failures (id @KEY@, name TEXT NOT NULL, address TEXT NOT NULL, at BIGINT NOT NULL);
        CREATE INDEX login_failures_name ON login_failures (name, at);
        CREATE INDEX login_failures_address ON login_failures (address, at);
        CREATE TABLE classes (id @KEY@,
          teacher_id BIGINT NOT NULL REFERENCES teachers(id) ON DELETE CASCADE,
          name TEXT NOT NULL, code TEXT NOT NULL UNIQUE, created BIGINT NOT NULL);
        CREATE TABLE record_groups (class_id BIGINT NOT NULL REFERENCES classes(id) ON DELETE CASCADE,
          group_no INTEGER NOT NULL, records @BYTES@ NOT NULL, version BIGINT NOT NULL, saved BIGINT NOT NULL,
          lease_device TEXT, lease_token TEXT, lease_expires BIGINT, PRIMARY KEY (class_id, group_no));
        CREATE TABLE children (id @KEY@, class_id BIGINT NOT NULL, group_no INTEGER NOT NULL,
          slot INTEGER NOT NULL, first_name TEXT NOT NULL, last_name TEXT NOT NULL,
          UNIQUE (class_id, group_no, slot),
          FOREIGN KEY (class_id, group_no) REFERENCES record_groups (class_id, group_no) ON DELETE CASCADE);
        CREATE TABLE group_history (id @KEY@, class_id BIGINT NOT NULL, group_no INTEGER NOT NULL,
          lines @BYTES@ NOT NULL, at BIGINT NOT NULL,
          FOREIGN KEY (class_id, group_no) REFERENCES record_groups (class_id, group_no) ON DELETE CASCADE);)";
    // Each placeholder is found again from the start after every replacement; this ends because no
    // replacement contains a placeholder.
    for (const auto& [word, sqlite, postgres] :
         {std::tuple{"@KEY@", "INTEGER PRIMARY KEY", "BIGSERIAL PRIMARY KEY"}, std::tuple{"@BYTES@", "BLOB", "BYTEA"}})
        for (size_t at = schema.find(word); at != std::string::npos; at = schema.find(word))
            schema.replace(at, std::strlen(word), pg ? postgres : sqlite);
    // The whole schema is sent as a single script on the given connection.
    c.script(schema);
}

// A database of the first schema, with a records file per group, moved to a
// record per child: every child keeps their place's record, a name typed at
// a device becomes a child, and each line of a group's history goes to its
// child as the line of the first place.
TEST_P(ServerTeacher, GroupFilesBecomeEachChildsRecord) {
    // A database of its own, apart from the fixture's server, so the first schema can be written
    // into it.
    server_fixture::ScratchDatabase old(GetParam());
    const bool pg = GetParam() == "postgres";
    StudentTable group1{}, group2{};
    group1.records[0] = named_record("Ann", "Lee");
    group1.records[0].progress[SLOT_ADD] = {3, 10, 12};
    group1.records[1] = named_record("Bo", "Park");
    group1.records[1].progress[SLOT_SUBTRACT] = {2, 4, 4};
    // The third place has no children row, so the move must make its child from the names in the
    // file.
    group1.records[2] = named_record("Zo\x89", "Typed");   // typed at a device's sign-in
    group1.records[2].progress[SLOT_COUNTING] = {1, 3, 4};
    group2.records[0] = named_record("Dee", "Ng");
    group2.records[1] = fresh_record();
    group2.records[2] = fresh_record();
    // A history line as the first server wrote it: time, place, name, then Add and four counts,
    // all tab-separated.
    const auto line = [](const char* place, const char* name) {
        return std::string("2026-11-02T09:30:00+01:00\t") + place + "\t" + name + "\tAdd\t1\t2\t4\t4";
    };
    // Replaces the one character after the first tab, the place, with "1" and adds the newline;
    // e.g. "…\t3\tZoë…" becomes "…\t1\tZoë…\n". It holds only for one-digit places.
    const auto as_first = [](std::string l) {
        const size_t tab = l.find('\t');
        return l.replace(tab + 1, 1, "1") + "\n";
    };
    // Engine and connection close at the end of the block, so the old data is written before any
    // Store opens the database.
    int64_t class_id = 0;
    {
        const std::unique_ptr<server::Engine> engine = old.engine();
        const std::unique_ptr<server::Connection> c = engine->connect();
        write_first_schema(*c, pg);
        using server::sql_blob;
        using server::sql_int;
        using server::sql_text;
        // Version 1 marks the database as being on the first schema.
        c->query("INSERT INTO schema_migrations (version, applied) VALUES (1, 1700000000)");
        const int64_t teacher = std::stoll(*c->query("INSERT INTO teachers (name, password_hash, created) VALUES "
                                                     "('ann', 'x', 0) RETURNING id")[0][0]);
        class_id = std::stoll(*c->query("INSERT INTO classes (teacher_id, name, code, created) VALUES ($1, 'Room 4', "
                                         "'oldclasscode0000000000', 0) RETURNING id",
                                         {sql_int(teacher)})[0][0]);
        // Group 1 is at version 7 and group 2 at version 3; each child is expected to take its
        // group's version.
        c->query("INSERT INTO record_groups (class_id, group_no, records, version, saved) VALUES ($1, 1, $2, 7, "
                 "1700000100), ($1, 2, $3, 3, 1700000200)",
                 {sql_int(class_id), sql_blob(file_of(group1)), sql_blob(file_of(group2))});
        // Rows only for Ann, Bo and Dee; group 2's other places are fresh and have no rows.
        for (const auto& [group, slot, first, last] :
             {std::tuple{1, 0, "Ann", "Lee"}, std::tuple{1, 1, "Bo", "Park"}, std::tuple{2, 0, "Dee", "Ng"}})
            c->query("INSERT INTO children (class_id, group_no, slot, first_name, last_name) VALUES ($1, $2, $3, $4, $5)",
                     {sql_int(class_id), sql_int(group), sql_int(slot), sql_text(first), sql_text(last)});
        // The batches hold a header, a line that does not parse, Bo twice across two batches, and
        // in group 2 a "Gone Child" at a place with no child.
        const std::string history1a = "# time\trecord\tname\n" + line("1", "Ann Lee") + "\n" + line("2", "Bo Park") + "\n";
        const std::string history1b = "not a line\n" + line("3", "Zo\xc3\xab Typed") + "\n" + line("2", "Bo Park") + "\n";
        const std::string history2 = line("1", "Dee Ng") + "\n" + line("2", "Gone Child") + "\n";
        c->query("INSERT INTO group_history (class_id, group_no, lines, at) VALUES ($1, 1, $2, 10), ($1, 1, $3, 20), "
                 "($1, 2, $4, 30)",
                 {sql_int(class_id), sql_blob(history1a), sql_blob(history1b), sql_blob(history2)});
    }

    // The move is made once, at the first start of the new server.
    server::Store first(old.engine());
    EXPECT_EQ(first.schema_version(), 2);
    // The checks below go through a second Store opened on the moved database.
    server::Store store(old.engine());
    const int64_t teacher = store.teacher_password("ann")->first.id;
    struct Child {
        const char* first;
        int group, slot;
        const StudentRecord* record;
        int64_t version;
        std::vector<std::string> history;
    };
    // In the order children(class_id) lists them; Bo keeps both his lines, while the header, the
    // bad line and Gone Child appear nowhere.
    const Child expected[] = {
        {"Ann", 1, 0, &group1.records[0], 7, {as_first(line("1", "Ann Lee"))}},
        {"Bo", 1, 1, &group1.records[1], 7, {as_first(line("2", "Bo Park")), as_first(line("2", "Bo Park"))}},
        {"Zoë", 1, 2, &group1.records[2], 7, {as_first(line("3", "Zo\xc3\xab Typed"))}},
        {"Dee", 2, 0, &group2.records[0], 3, {as_first(line("1", "Dee Ng"))}},
    };
    const std::vector<server::ChildRow> children = store.children(class_id);
    ASSERT_EQ(children.size(), std::size(expected));
    for (size_t i = 0; i < children.size(); ++i) {
        const Child& e = expected[i];
        const server::ChildRow& c = children[i];
        EXPECT_EQ(c.first, e.first);
        EXPECT_EQ(c.group, e.group) << e.first;
        EXPECT_EQ(c.slot, e.slot) << e.first;
        EXPECT_EQ(c.version, e.version) << e.first;
        // Group records come as pairs of place and bytes; this child's place is picked out of
        // them.
        const auto group = store.group_records(teacher, class_id, e.group);
        ASSERT_TRUE(group);
        std::string bytes;
        for (const auto& [slot, b] : group->records)
            if (slot == e.slot) bytes = b;
        EXPECT_EQ(bytes, record_bytes(*e.record)) << e.first;
        EXPECT_EQ(store.history(c.child), e.history) << e.first;
    }
    // The typed child's last name also comes from the file.
    EXPECT_EQ(children[2].last, "Typed");
    // Each child's device gets their record first; each group's file for
    // the desktop is the old file, byte for byte.
    const auto lease = store.take_lease(class_id, children[1].child, "tab-b", "token-b", 1800000000);
    ASSERT_EQ(lease.result, server::LeaseResult::granted);
    const auto bo = store.leased_record(class_id, children[1].child, lease.token, 1800000000);
    ASSERT_TRUE(bo);
    // Decodes the leased bytes to compare with the record in Bo's place of the old file.
    EXPECT_TRUE(same_record(server_fixture::Stored{bo->bytes, 0}.record(), group1.records[1]));
    // Each group's file is rebuilt from its children's records, places not returned staying fresh,
    // and must equal the old file byte for byte; group 2 has only Dee.
    for (const auto& [group, table] : {std::pair{1, &group1}, std::pair{2, &group2}}) {
        StudentTable rebuilt{};
        for (StudentRecord& r : rebuilt.records) r = fresh_record();
        const auto records = store.group_records(teacher, class_id, group);
        ASSERT_TRUE(records);
        for (const auto& [slot, b] : records->records) rebuilt.records[slot] = server_fixture::Stored{b, 0}.record();
        EXPECT_EQ(file_of(rebuilt), file_of(*table)) << "group " << group;
    }
}

// A child of the roster whose place in the group's file was emptied at a
// device (the first server took a device's deletion of a group-mate) keeps
// their place, with a fresh record in their own names: their device's
// sign-in asks about them, and their first set is kept.
TEST_P(ServerTeacher, ARosterChildWithAnEmptiedPlaceGetsAFreshRecord) {
    // Bo has a children row, but his place in the file is fresh.
    server_fixture::ScratchDatabase old(GetParam());
    StudentTable group{};
    group.records[0] = named_record("Ann", "Lee");
    group.records[1] = fresh_record();   // Bo's place, emptied on a device
    group.records[2] = fresh_record();
    int64_t class_id = 0;
    {
        const std::unique_ptr<server::Engine> engine = old.engine();
        const std::unique_ptr<server::Connection> c = engine->connect();
        write_first_schema(*c, GetParam() == "postgres");
        using server::sql_blob;
        using server::sql_int;
        c->query("INSERT INTO schema_migrations (version, applied) VALUES (1, 1700000000)");
        const int64_t teacher = std::stoll(*c->query("INSERT INTO teachers (name, password_hash, created) VALUES "
                                                     "('ann', 'x', 0) RETURNING id")[0][0]);
        class_id = std::stoll(*c->query("INSERT INTO classes (teacher_id, name, code, created) VALUES ($1, 'Room 4', "
                                         "'oldclasscode0000000000', 0) RETURNING id",
                                         {sql_int(teacher)})[0][0]);
        // Group 1 at version 5, stored under the first schema.
        c->query("INSERT INTO record_groups (class_id, group_no, records, version, saved) VALUES ($1, 1, $2, 5, 0)",
                 {sql_int(class_id), sql_blob(file_of(group))});
        c->query("INSERT INTO children (class_id, group_no, slot, first_name, last_name) VALUES ($1, 1, 0, 'Ann', "
                 "'Lee'), ($1, 1, 1, 'Bo', 'Park')",
                 {sql_int(class_id)});
    }
    server::Store store(old.engine());
    const std::vector<server::ChildRow> children = store.children(class_id);
    // Only Ann and Bo: the third place, empty with no row, makes no child.
    ASSERT_EQ(children.size(), 2u);
    ASSERT_EQ(children[1].first, "Bo");
    const int64_t bo = children[1].child;
    const auto lease = store.take_lease(class_id, bo, "tab-b", "token-b", 1800000000);
    ASSERT_EQ(lease.result, server::LeaseResult::granted);
    const auto given = store.leased_record(class_id, bo, lease.token, 1800000000);
    ASSERT_TRUE(given);
    // Decodes the record handed to Bo's device.
    const StudentRecord record = server_fixture::Stored{given->bytes, 0}.record();
    // Bo gets a fresh record in his own names, not the empty one of the file.
    EXPECT_TRUE(same_record(record, named_record("Bo", "Park")))
        << "Bo's device is given a record named \"" << pc_text_to_utf8(record.first_name, NAME_SIZE) << "\"";
    // The program signs Bo in on that record and plays a set; the save is
    // checked as the children's route checks it.
    StudentRecord played = named_record("Bo", "Park");
    // One set of Add played on Bo's record, as his device would save it.
    server_fixture::play_set(played, SLOT_ADD, 4, true);
    // Saved with the version the lease gave, under the same change check as the children's route,
    // which compares the stored record with the new one.
    const auto saved = store.save_record(
        class_id, bo, lease.token, given->version, record_bytes(played),
        [](const std::string& stored, const std::string& bytes) {
            return server::device_change_problem(server::record_from_bytes(stored), server::record_from_bytes(bytes));
        },
        1800000000);
    // The fresh named record is accepted as the base of Bo's first set.
    EXPECT_EQ(saved.result, server::SaveResult::saved) << saved.refused;
}

// Each test runs once per engine, and its name carries the engine.
INSTANTIATE_TEST_SUITE_P(Engines, ServerTeacher, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return info.param; });

} // namespace teacher_test
