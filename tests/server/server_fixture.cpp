// SPDX-License-Identifier: GPL-3.0-or-later
#include "server_fixture.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>

#include "records/records_bytes.h"

namespace server_fixture {

// Reads the connection string from the environment and treats an unset variable and an empty one
// alike as absent. Callers can then test the result for null to decide whether the PostgreSQL
// variants run.
const char* postgres_conninfo() {
    const char* c = std::getenv("TALLYBROOK_TEST_POSTGRES");
    return c && *c ? c : nullptr;
}

std::string skip_message() {
    return "TALLYBROOK_TEST_POSTGRES is not set, so the PostgreSQL half is skipped "
           "(scripts/test.sh sets it under pg_virtualenv)";
}

namespace {
// Spells 8 random bytes as 16 lowercase hex digits, high nibble first, so byte 0xa3 becomes "a3".
// This gives each scratch schema, directory and site its own name. ScratchDatabase initialises
// libsodium before anything here draws from it.
std::string random_hex() {
    unsigned char raw[8];
    randombytes_buf(raw, sizeof raw);
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char b : raw) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}
} // namespace

// Only one of schema and dir is set, chosen by the engine, and the destructor, engine() and
// program_arguments() all branch on that. For PostgreSQL only a name is chosen here, and no schema
// is created.
ScratchDatabase::ScratchDatabase(const std::string& engine) : engine_name(engine) {
    if (sodium_init() < 0) throw std::runtime_error("libsodium");
    if (engine == "postgres") {
        schema = "tb_test_" + random_hex();
    } else {
        dir = (std::filesystem::temp_directory_path() / ("tb-server-" + random_hex())).string();
        std::filesystem::create_directories(dir);
    }
}

// The drop runs over a connection opened with an empty schema argument, so it doesn't rely on the
// schema being removed. Every error is swallowed, and the directory removal uses the error_code
// overload, because an exception leaving a destructor ends the program.
ScratchDatabase::~ScratchDatabase() {
    if (!schema.empty()) {
        try {
            server::postgres_engine(postgres_conninfo(), "")->connect()->script("DROP SCHEMA IF EXISTS " + schema +
                                                                                " CASCADE");
        } catch (...) {
        }
    }
    if (!dir.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
}

// Each call builds a new engine over the same scratch place; SQLite keeps its file inside the
// scratch directory.
std::unique_ptr<server::Engine> ScratchDatabase::engine() const {
    if (engine_name == "postgres") return server::postgres_engine(postgres_conninfo(), schema);
    return server::sqlite_engine(dir + "/tallybrook.sqlite3");
}

// Gives the same database in command-line form. For PostgreSQL a search_path option is appended,
// so "dbname=x" becomes "dbname=x options='-csearch_path=tb_test_<hex>'" and unqualified tables
// resolve in the scratch schema. Otherwise the data directory is passed.
std::vector<std::string> ScratchDatabase::program_arguments() const {
    if (engine_name == "postgres")
        return {"--database", std::string(postgres_conninfo()) + " options='-csearch_path=" + schema + "'"};
    return {"--data", dir};
}

// A missing header gives an empty string rather than an error.
std::string Reply::header(const std::string& name) const {
    const auto it = headers.find(name);
    return it == headers.end() ? "" : it->second;
}

// Parsing is asked not to throw, so any body can be passed; a non-JSON body then fails the
// is_object check in code().
Json Reply::json() const { return Json::parse(body, nullptr, false); }

// Returns the string under "code", or empty when the body is not an object or "code" is missing or
// not a string.
std::string Reply::code() const {
    const Json j = json();
    return j.is_object() && j.contains("code") && j["code"].is_string() ? j["code"].get<std::string>() : "";
}

// Bytes of any other length, including none when stored() found nothing, give an all-zero record
// instead of a partial copy.
StudentRecord Stored::record() const {
    StudentRecord r{};
    if (bytes.size() == sizeof r) std::memcpy(&r, bytes.data(), sizeof r);
    return r;
}

// The site gets a page, a script whose .gz sibling holds plain bytes, and a nested speech script,
// all served from a fresh temp directory.
RunningServer::RunningServer(const std::string& engine, const std::function<void(server::ServerOptions&)>& adjust) {
    database = std::make_unique<ScratchDatabase>(engine);
    store = std::make_unique<server::Store>(database->engine());
    site = (std::filesystem::temp_directory_path() / ("tb-site-" + random_hex())).string();
    std::filesystem::create_directories(site);
    std::ofstream(site + "/index.html") << "<!doctype html><title>page</title>";
    std::ofstream(site + "/page.js") << "// page\n";
    std::ofstream(site + "/page.js.gz") << "compressed";
    std::filesystem::create_directories(site + "/speech");
    std::ofstream(site + "/speech/voice.js") << "// voice\n";
    server::ServerOptions options;
    options.site_dir = site;
    // The server reads time from the fixture's clock, so tests can move it. This lambda and the
    // next capture this, which is why the destructor stops the server before anything else.
    options.clock = [this] { return clock.load(); };
    // Counts requested pauses instead of sleeping, so tests can assert a pause happened without
    // waiting.
    options.failure_pause = [this] { ++pauses; };
    // The least work Argon2id takes: the tests check who gets in, not how
    // long a guess costs.
    options.password_cost = {crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN};
    options.threads = 4;
    // adjust runs after the defaults so it can override any of them. password_cost is read back
    // afterwards so the seeded hashes use the cost the server will use.
    if (adjust) adjust(options);
    const server::PasswordCost cost = options.password_cost;
    // Both teachers are written straight into the store with the same password, before the server
    // exists.
    store->add_teacher("ann", server::hash_password("right password", cost), clock);
    store->add_teacher("bob", server::hash_password("right password", cost), clock);
    school = std::make_unique<server::SchoolServer>(*store, options);
    // Port 0 lets the system pick a free port, which bind returns; a non-positive result counts as
    // failure.
    port = school->bind("127.0.0.1", 0);
    if (port <= 0) throw std::runtime_error("no port");
    // run() blocks, so it gets its own thread. The loop then polls "/" every 10 ms, at most 500
    // times (about 5 s). If the page never answers, the constructor still returns and later calls
    // fail on their own.
    thread_ = std::thread([this] { school->run(); });
    // Serving has begun once the page answers.
    for (int i = 0; i < 500 && call("GET", "/").status != 200; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

// Stop and join come first, since the serving thread and the option lambdas use this object. The
// server is released before the store it was given, and the store before the database it was built
// from.
RunningServer::~RunningServer() {
    school->stop();
    thread_.join();
    school.reset();
    store.reset();
    database.reset();
    std::error_code ignored;
    std::filesystem::remove_all(site, ignored);
}

// Each call opens a new client with a 60-second read timeout. Any method other than GET, POST or
// PUT is sent as DELETE. When no response arrives, the Reply is returned as default-constructed.
Reply RunningServer::call(const std::string& method, const std::string& path, const httplib::Headers& headers,
                          const std::string& body, const std::string& type) {
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(60);
    // The bytes as sent: a compressed file stays compressed.
    client.set_decompress(false);
    httplib::Result r = method == "GET"    ? client.Get(path, headers)
                        : method == "POST"   ? client.Post(path, headers, body, type)
                        : method == "PUT"    ? client.Put(path, headers, body, type)
                                             : client.Delete(path, headers, body, type);
    Reply reply;
    if (!r) return reply;
    reply.status = r->status;
    reply.body = r->body;
    reply.headers = r->headers;
    return reply;
}

// Keeps only the name=value part of Set-Cookie, everything before the first ';', plus the csrf
// field of the body. A failed login is reported through EXPECT_EQ, but a Teacher is still returned
// with whatever was found.
Teacher RunningServer::sign_in(const std::string& name, const std::string& password) {
    const Reply r = call("POST", "/api/teacher/login", {},
                         Json{{"name", name}, {"password", password}}.dump());
    EXPECT_EQ(r.status, 200) << r.body;
    Teacher t;
    const std::string cookie = r.header("Set-Cookie");
    t.cookie = cookie.substr(0, cookie.find(';'));
    t.csrf = json_field(r.body, "csrf");
    return t;
}

// Always sends the cookie; the CSRF header is added only when with_csrf is true.
httplib::Headers RunningServer::as(const Teacher& t, bool with_csrf) const {
    httplib::Headers h{{"Cookie", t.cookie}};
    if (with_csrf) h.emplace("X-CSRF-Token", t.csrf);
    return h;
}

// Creates the class and then posts csv as its roster when csv is non-empty. If the reply has no
// numeric id, json_field gives "" and std::stoll throws.
std::pair<int64_t, std::string> RunningServer::make_class(const Teacher& t, const std::string& name,
                                                          const std::string& csv) {
    const Reply made = call("POST", "/api/teacher/classes", as(t), Json{{"name", name}}.dump());
    EXPECT_EQ(made.status, 201) << made.body;
    const int64_t id = std::stoll(json_field(made.body, "id"));
    if (!csv.empty()) {
        const Reply roster =
            call("POST", "/api/teacher/classes/" + std::to_string(id) + "/roster", as(t), csv, "text/csv");
        EXPECT_EQ(roster.status, 200) << roster.body;
    }
    return {id, json_field(made.body, "code")};
}

namespace {
// For code "ABC" and child 7 this gives "/api/play/ABC/children/7".
std::string child_path(const std::string& code, int64_t child) {
    return "/api/play/" + code + "/children/" + std::to_string(child);
}
} // namespace

// Any status other than 200 yields an empty token.
std::string RunningServer::lease(const std::string& code, int64_t child, const std::string& device) {
    const Reply r = call("POST", child_path(code, child) + "/lease", {}, Json{{"device", device}}.dump());
    return r.status == 200 ? json_field(r.body, "lease") : "";
}

Reply RunningServer::load(const std::string& code, int64_t child, const std::string& token) {
    return call("GET", child_path(code, child) + "/records", {{"Tallybrook-Lease", token}});
}

// The base version travels in a header next to the lease, and the file goes as raw octet-stream
// bytes.
Reply RunningServer::save(const std::string& code, int64_t child, const std::string& token, int64_t base,
                          const std::string& file) {
    return call("PUT", child_path(code, child) + "/records",
                {{"Tallybrook-Lease", token}, {"Tallybrook-Base-Version", std::to_string(base)}}, file,
                "application/octet-stream");
}

Reply RunningServer::post_history(const std::string& code, int64_t child, const std::string& token,
                                  const std::string& text) {
    return call("POST", child_path(code, child) + "/history", {{"Tallybrook-Lease", token}}, text, "text/plain");
}

// Returns the first child whose first name matches, or 0 when none does.
int64_t RunningServer::child_id(int64_t class_id, const std::string& first) {
    for (const server::ChildRow& c : store->children(class_id))
        if (c.first == first) return c.child;
    return 0;
}

// Reads storage directly rather than over HTTP. group_records takes a teacher id, so both seeded
// teachers are tried and a nullopt result is skipped. If no child matches, version stays at its
// default and bytes stay empty.
Stored RunningServer::stored(int64_t class_id, int64_t child) {
    Stored out;
    for (const server::ChildRow& c : store->children(class_id)) {
        if (c.child != child) continue;
        out.version = c.version;
        // Read as the class's teacher reads it, whichever teacher that is.
        for (const char* teacher : {"ann", "bob"}) {
            const auto t = store->teacher_password(teacher);
            const auto group = t ? store->group_records(t->first.id, class_id, c.group) : std::nullopt;
            if (!group) continue;
            for (const auto& [slot, bytes] : group->records)
                if (slot == c.slot) out.bytes = bytes;
        }
    }
    return out;
}

StudentRecord fresh_record() {
    StudentRecord r{};
    make_fresh_record(r);
    return r;
}

StudentRecord named_record(const char* first, const char* last) {
    StudentRecord r = fresh_record();
    // strncpy never writes the last byte and pads shorter names with zeros.
    std::strncpy(r.first_name, first, NAME_SIZE - 1);
    std::strncpy(r.last_name, last, NAME_SIZE - 1);
    return r;
}

// Raw object bytes, in the layout Stored::record copies back.
std::string record_bytes(const StudentRecord& record) {
    return std::string(reinterpret_cast<const char*>(&record), sizeof record);
}

// memcmp also compares padding bytes, so both records should start zero-initialised, as the
// helpers here do.
bool same_record(const StudentRecord& a, const StudentRecord& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

std::string file_of(const StudentTable& table) {
    const std::vector<uint8_t> bytes = encode_table(table);
    return std::string(bytes.begin(), bytes.end());
}

StudentTable table_of(const std::string& file) {
    StudentTable table{};
    decode_table(std::vector<uint8_t>(file.begin(), file.end()), table);
    return table;
}

// A three-record file: the given record in slot 0 and fresh records in slots 1 and 2.
std::string device_file(const StudentRecord& first) {
    StudentTable table{};
    table.records[0] = first;
    table.records[1] = fresh_record();
    table.records[2] = fresh_record();
    return file_of(table);
}

// Adds 4 tries, right correct answers and, if up, one level. From a zeroed slot, play_set(r, s, 3,
// true) gives tried 4, right 3, level 1.
void play_set(StudentRecord& record, int slot, int right, bool up) {
    ProgressSlot& p = record.progress[slot];
    p.tried = static_cast<int16_t>(p.tried + 4);
    p.right = static_cast<int16_t>(p.right + right);
    if (up) p.level = static_cast<int16_t>(p.level + 1);
}

// Row k gives the first and last name of record k. A row with an empty first name keeps its fresh
// add level.
std::string records_file(const char* const (&names)[3][2], int16_t level) {
    StudentTable table{};
    for (int k = 0; k < STUDENT_COUNT; ++k) {
        StudentRecord& r = table.records[k];
        r = named_record(names[k][0], names[k][1]);
        if (names[k][0][0] != '\0') r.progress[SLOT_ADD].level = level;
    }
    return file_of(table);
}

// Decodes the whole file, then converts that slot's first name from PC text to UTF-8.
std::string first_name_in(const std::string& bytes, int slot) {
    const StudentTable table = table_of(bytes);
    return pc_text_to_utf8(table.records[slot].first_name, NAME_SIZE);
}

// Finds the first "key": followed directly, with no space, by a string, an integer or null. For
// {"id":12,"code":"X9"} the key id gives "12" and code gives "X9", with escapes left as sent. Null
// or an absent key gives "". key goes into the regex unescaped.
std::string json_field(const std::string& body, const std::string& key) {
    const std::regex pattern("\"" + key + "\":(\"((?:[^\"\\\\]|\\\\.)*)\"|(-?[0-9]+)|null)");
    std::smatch m;
    if (!std::regex_search(body, m, pattern)) return "";
    return m[2].matched ? m[2].str() : m[3].str();
}

} // namespace server_fixture
