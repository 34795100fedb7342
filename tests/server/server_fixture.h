// SPDX-License-Identifier: GPL-3.0-or-later
// The school server in the test's own process on a free port, over SQLite in
// a scratch directory or PostgreSQL in a scratch schema, with a clock the
// test moves and sign-in pauses counted instead of waited. Requests go
// through a real HTTP client.
#pragma once

#include <httplib.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "records/student_table.h"
#include "server/server.h"
#include "server/store.h"

namespace server_fixture {

// "sqlite" or "postgres"; the PostgreSQL half needs a connection string in
// TALLYBROOK_TEST_POSTGRES and is skipped without one.
const char* postgres_conninfo();
std::string skip_message();

// A store on a fresh database of the engine; `drop()` removes the
// PostgreSQL schema (the SQLite directory goes with the scratch directory).
struct ScratchDatabase {
    explicit ScratchDatabase(const std::string& engine);
    ~ScratchDatabase();
    std::unique_ptr<server::Engine> engine() const;
    std::string engine_name;
    std::string dir;        // SQLite: the data directory
    std::string schema;     // PostgreSQL: the scratch schema
};

struct Reply {
    int status = 0;
    std::string body;
    httplib::Headers headers;
    std::string header(const std::string& name) const;
};

struct Teacher {
    std::string cookie;   // "tb_session=..."
    std::string csrf;
};

class RunningServer {
public:
    explicit RunningServer(const std::string& engine);
    ~RunningServer();

    Reply call(const std::string& method, const std::string& path, const httplib::Headers& headers = {},
               const std::string& body = "", const std::string& type = "application/json");
    // Signs in; the test fails when it cannot.
    Teacher sign_in(const std::string& name, const std::string& password = "right password");
    httplib::Headers as(const Teacher& t, bool with_csrf = true) const;
    // Makes a class with the children (first, last) and returns its id and code.
    std::pair<int64_t, std::string> make_class(const Teacher& t, const std::string& name, const std::string& csv);

    std::unique_ptr<ScratchDatabase> database;
    std::unique_ptr<server::Store> store;
    std::unique_ptr<server::SchoolServer> school;
    std::atomic<int64_t> clock{1800000000};
    std::atomic<int> pauses{0};
    int port = 0;

private:
    std::thread thread_;
    std::string site_;
};

// A records file of three children with the names and a level for each.
std::string records_file(const char* const (&names)[3][2], int16_t level = 1);
std::string first_name_in(const std::string& bytes, int slot);

// A text field of a JSON answer: "key":"value" or "key":number, the first one.
std::string json_field(const std::string& body, const std::string& key);

} // namespace server_fixture
