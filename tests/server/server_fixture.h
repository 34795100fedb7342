// SPDX-License-Identifier: GPL-3.0-or-later
// The school server in the test's own process on a free port, over SQLite in
// a scratch directory or PostgreSQL in a scratch schema, with a clock the
// test moves and sign-in pauses counted instead of waited. Requests go
// through a real HTTP client; answers are read with the JSON library.
#pragma once

#include <httplib.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "records/student_table.h"
#include "server/server.h"
#include "server/store.h"

namespace server_fixture {

using Json = nlohmann::json;

// "sqlite" or "postgres"; the PostgreSQL half needs a connection string in
// TALLYBROOK_TEST_POSTGRES and is skipped without one.
const char* postgres_conninfo();
std::string skip_message();

// A store on a fresh database of the engine; the PostgreSQL schema is
// dropped and the SQLite directory removed on destruction.
struct ScratchDatabase {
    explicit ScratchDatabase(const std::string& engine);
    ~ScratchDatabase();
    std::unique_ptr<server::Engine> engine() const;
    // The arguments that point the real program at this database.
    std::vector<std::string> program_arguments() const;
    std::string engine_name;
    std::string dir;        // SQLite: the data directory
    std::string schema;     // PostgreSQL: the scratch schema
};

struct Reply {
    int status = 0;
    std::string body;
    httplib::Headers headers;
    std::string header(const std::string& name) const;
    // The body as JSON (a discarded value when it is not JSON).
    Json json() const;
    std::string code() const;   // the "code" of an error answer
};

struct Teacher {
    std::string cookie;   // "tb_session=..."
    std::string csrf;
};

// A child's record as the server keeps it, read through the teacher's side.
struct Stored {
    std::string bytes;    // 508 bytes
    int64_t version = 0;
    StudentRecord record() const;
};

class RunningServer {
public:
    // `adjust` changes the test's options before the server starts (its
    // proxies, threads, the cost of a password).
    explicit RunningServer(const std::string& engine,
                           const std::function<void(server::ServerOptions&)>& adjust = {});
    ~RunningServer();

    Reply call(const std::string& method, const std::string& path, const httplib::Headers& headers = {},
               const std::string& body = "", const std::string& type = "application/json");
    // Signs in; the test fails when it cannot.
    Teacher sign_in(const std::string& name, const std::string& password = "right password");
    httplib::Headers as(const Teacher& t, bool with_csrf = true) const;
    // Makes a class with the children (first, last) and returns its id and code.
    std::pair<int64_t, std::string> make_class(const Teacher& t, const std::string& name, const std::string& csv);

    // The children's side: a lease's token ("" when refused), the records
    // file of a child, a save.
    std::string lease(const std::string& code, int64_t child, const std::string& device);
    Reply load(const std::string& code, int64_t child, const std::string& token);
    Reply save(const std::string& code, int64_t child, const std::string& token, int64_t base,
               const std::string& file);
    Reply post_history(const std::string& code, int64_t child, const std::string& token, const std::string& text);

    // The id of the child of that first name in the class (0 when none).
    int64_t child_id(int64_t class_id, const std::string& first);
    // A child's stored record and version.
    Stored stored(int64_t class_id, int64_t child);

    std::unique_ptr<ScratchDatabase> database;
    std::unique_ptr<server::Store> store;
    std::unique_ptr<server::SchoolServer> school;
    std::atomic<int64_t> clock{1800000000};
    std::atomic<int> pauses{0};
    int port = 0;
    std::string site;   // the site folder, which a test may add to

private:
    std::thread thread_;
};

// Records as the program keeps them.
StudentRecord fresh_record();
StudentRecord named_record(const char* first, const char* last);
std::string record_bytes(const StudentRecord& record);
bool same_record(const StudentRecord& a, const StudentRecord& b);
// A records file of a table, as the program writes one.
std::string file_of(const StudentTable& table);
StudentTable table_of(const std::string& file);
// The records file a device plays: the record first, fresh records after it.
std::string device_file(const StudentRecord& first);
// A set played on the record: four problems, `right` of them right, the
// level one up when `up`.
void play_set(StudentRecord& record, int slot, int right, bool up);

// A records file of three children with the names and a level for each.
std::string records_file(const char* const (&names)[3][2], int16_t level = 1);
std::string first_name_in(const std::string& bytes, int slot);

// A text field of a JSON answer: "key":"value" or "key":number, the first one.
std::string json_field(const std::string& body, const std::string& key);

} // namespace server_fixture
