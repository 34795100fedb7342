// SPDX-License-Identifier: GPL-3.0-or-later
#include "server_fixture.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>

#include "records/records_bytes.h"

namespace server_fixture {

const char* postgres_conninfo() {
    const char* c = std::getenv("TALLYBROOK_TEST_POSTGRES");
    return c && *c ? c : nullptr;
}

std::string skip_message() {
    return "TALLYBROOK_TEST_POSTGRES is not set, so the PostgreSQL half is skipped "
           "(scripts/test.sh sets it under pg_virtualenv)";
}

namespace {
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

ScratchDatabase::ScratchDatabase(const std::string& engine) : engine_name(engine) {
    if (sodium_init() < 0) throw std::runtime_error("libsodium");
    if (engine == "postgres") {
        schema = "tb_test_" + random_hex();
    } else {
        dir = (std::filesystem::temp_directory_path() / ("tb-server-" + random_hex())).string();
        std::filesystem::create_directories(dir);
    }
}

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

std::unique_ptr<server::Engine> ScratchDatabase::engine() const {
    if (engine_name == "postgres") return server::postgres_engine(postgres_conninfo(), schema);
    return server::sqlite_engine(dir + "/tallybrook.sqlite3");
}

std::string Reply::header(const std::string& name) const {
    const auto it = headers.find(name);
    return it == headers.end() ? "" : it->second;
}

RunningServer::RunningServer(const std::string& engine) {
    database = std::make_unique<ScratchDatabase>(engine);
    store = std::make_unique<server::Store>(database->engine());
    site_ = (std::filesystem::temp_directory_path() / ("tb-site-" + random_hex())).string();
    std::filesystem::create_directories(site_);
    std::ofstream(site_ + "/index.html") << "<!doctype html><title>page</title>";
    std::ofstream(site_ + "/page.js") << "// page\n";
    std::ofstream(site_ + "/page.js.gz") << "compressed";
    std::filesystem::create_directories(site_ + "/speech");
    std::ofstream(site_ + "/speech/voice.js") << "// voice\n";
    server::ServerOptions options;
    options.site_dir = site_;
    options.clock = [this] { return clock.load(); };
    options.failure_pause = [this] { ++pauses; };
    // The least work Argon2id takes: the tests check who gets in, not how
    // long a guess costs.
    options.password_cost = {crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN};
    options.threads = 4;
    const server::PasswordCost cost = options.password_cost;
    store->add_teacher("ann", server::hash_password("right password", cost), clock);
    store->add_teacher("bob", server::hash_password("right password", cost), clock);
    school = std::make_unique<server::SchoolServer>(*store, options);
    port = school->bind("127.0.0.1", 0);
    if (port <= 0) throw std::runtime_error("no port");
    thread_ = std::thread([this] { school->run(); });
    // Serving has begun once the page answers.
    for (int i = 0; i < 500 && call("GET", "/").status != 200; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

RunningServer::~RunningServer() {
    school->stop();
    thread_.join();
    school.reset();
    store.reset();
    database.reset();
    std::error_code ignored;
    std::filesystem::remove_all(site_, ignored);
}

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

Teacher RunningServer::sign_in(const std::string& name, const std::string& password) {
    const Reply r = call("POST", "/api/teacher/login", {},
                         "{\"name\":\"" + name + "\",\"password\":\"" + password + "\"}");
    EXPECT_EQ(r.status, 200) << r.body;
    Teacher t;
    const std::string cookie = r.header("Set-Cookie");
    t.cookie = cookie.substr(0, cookie.find(';'));
    t.csrf = json_field(r.body, "csrf");
    return t;
}

httplib::Headers RunningServer::as(const Teacher& t, bool with_csrf) const {
    httplib::Headers h{{"Cookie", t.cookie}};
    if (with_csrf) h.emplace("X-CSRF-Token", t.csrf);
    return h;
}

std::pair<int64_t, std::string> RunningServer::make_class(const Teacher& t, const std::string& name,
                                                          const std::string& csv) {
    const Reply made = call("POST", "/api/teacher/classes", as(t), "{\"name\":\"" + name + "\"}");
    EXPECT_EQ(made.status, 201) << made.body;
    const int64_t id = std::stoll(json_field(made.body, "id"));
    if (!csv.empty()) {
        const Reply roster =
            call("POST", "/api/teacher/classes/" + std::to_string(id) + "/roster", as(t), csv, "text/csv");
        EXPECT_EQ(roster.status, 200) << roster.body;
    }
    return {id, json_field(made.body, "code")};
}

std::string records_file(const char* const (&names)[3][2], int16_t level) {
    StudentTable table{};
    for (int k = 0; k < STUDENT_COUNT; ++k) {
        StudentRecord& r = table.records[k];
        make_fresh_record(r);
        std::strncpy(r.first_name, names[k][0], NAME_SIZE - 1);
        std::strncpy(r.last_name, names[k][1], NAME_SIZE - 1);
        if (names[k][0][0] != '\0') r.progress[SLOT_ADD].level = level;
    }
    const std::vector<uint8_t> bytes = encode_table(table);
    return std::string(bytes.begin(), bytes.end());
}

std::string first_name_in(const std::string& bytes, int slot) {
    StudentTable table{};
    decode_table(std::vector<uint8_t>(bytes.begin(), bytes.end()), table);
    return pc_text_to_utf8(table.records[slot].first_name, NAME_SIZE);
}

std::string json_field(const std::string& body, const std::string& key) {
    const std::regex pattern("\"" + key + "\":(\"((?:[^\"\\\\]|\\\\.)*)\"|(-?[0-9]+)|null)");
    std::smatch m;
    if (!std::regex_search(body, m, pattern)) return "";
    return m[2].matched ? m[2].str() : m[3].str();
}

} // namespace server_fixture
