// SPDX-License-Identifier: GPL-3.0-or-later
// The embedded engine: one SQLite file in the data directory, in WAL mode
// (readers never wait for the writer), every commit synced before a save is
// answered, and a busy timeout so that a second process (add-teacher while
// the server runs) waits its turn instead of failing.
#include <sqlite3.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>

#include "server/database.h"

namespace server {
namespace {

// Which file the server works on: the one it found (or made) at its first
// connection. A file removed or replaced under the running server is not
// that file any more, and a save written there would be lost (into a removed
// file) or land beside the school's records: every write is refused then.
struct FileIdentity {
    std::mutex mutex;
    bool known = false;
    dev_t device = 0;
    ino_t inode = 0;
    std::atomic<bool> said{false};
};

class SqliteConnection : public Connection {
public:
    SqliteConnection(const std::string& file, std::mutex& writers, FileIdentity& identity)
        : file_(file), writers_(writers), identity_(identity) {
        // Only the first connection may make the file: once the server works
        // on a file, one missing is an error, not an empty database to start.
        bool first;
        {
            std::lock_guard<std::mutex> lock(identity_.mutex);
            first = !identity_.known;
        }
        const int create = first ? SQLITE_OPEN_CREATE : 0;
        if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | create | SQLITE_OPEN_NOMUTEX, nullptr) !=
            SQLITE_OK) {
            const std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
            sqlite3_close(db_);
            db_ = nullptr;
            throw DatabaseError("cannot open " + file + ": " + why);
        }
        sqlite3_busy_timeout(db_, 10000);
        script("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON;");
        struct stat st {};
        std::lock_guard<std::mutex> lock(identity_.mutex);
        if (!identity_.known && ::stat(file_.c_str(), &st) == 0) {
            identity_.known = true;
            identity_.device = st.st_dev;
            identity_.inode = st.st_ino;
        }
    }
    ~SqliteConnection() override { sqlite3_close(db_); }

    std::vector<SqlRow> query(const std::string& sql, const std::vector<SqlValue>& params) override {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &stmt, nullptr) != SQLITE_OK)
            fail("prepare");
        struct Finalize {
            sqlite3_stmt* s;
            ~Finalize() { sqlite3_finalize(s); }
        } finalize{stmt};
        for (size_t i = 0; i < params.size(); ++i) {
            std::string name(1, '$');
            name += std::to_string(i + 1);
            const int at = sqlite3_bind_parameter_index(stmt, name.c_str());
            if (at == 0) continue;  // a parameter the statement does not use
            const SqlValue& v = params[i];
            int rc = SQLITE_OK;
            switch (v.kind) {
            case SqlValue::null: rc = sqlite3_bind_null(stmt, at); break;
            case SqlValue::integer: rc = sqlite3_bind_int64(stmt, at, v.number); break;
            case SqlValue::text:
                rc = sqlite3_bind_text(stmt, at, v.bytes.data(), static_cast<int>(v.bytes.size()), SQLITE_TRANSIENT);
                break;
            case SqlValue::blob:
                rc = sqlite3_bind_blob(stmt, at, v.bytes.data(), static_cast<int>(v.bytes.size()), SQLITE_TRANSIENT);
                break;
            }
            if (rc != SQLITE_OK) fail("bind");
        }
        std::vector<SqlRow> rows;
        for (;;) {
            const int rc = sqlite3_step(stmt);
            if (rc == SQLITE_DONE) break;
            if (rc != SQLITE_ROW) fail("step");
            SqlRow row;
            const int columns = sqlite3_column_count(stmt);
            for (int c = 0; c < columns; ++c) {
                const int type = sqlite3_column_type(stmt, c);
                if (type == SQLITE_NULL) {
                    row.emplace_back(std::nullopt);
                } else if (type == SQLITE_BLOB) {
                    const auto* p = static_cast<const char*>(sqlite3_column_blob(stmt, c));
                    row.emplace_back(std::string(p ? p : "", static_cast<size_t>(sqlite3_column_bytes(stmt, c))));
                } else {
                    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
                    row.emplace_back(std::string(p ? p : "", static_cast<size_t>(sqlite3_column_bytes(stmt, c))));
                }
            }
            rows.push_back(std::move(row));
        }
        return rows;
    }

    void script(const std::string& sql) override {
        char* message = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
            const std::string why = message ? message : "unknown error";
            sqlite3_free(message);
            throw DatabaseError("SQLite: " + why);
        }
    }

    void begin(bool write) override {
        if (!write) return script("BEGIN");
        writing_ = std::unique_lock<std::mutex>(writers_);
        try {
            script("BEGIN IMMEDIATE");
            check_same_file();
        } catch (...) {
            rollback();
            throw;
        }
    }
    void commit() override {
        script("COMMIT");
        writing_ = {};
    }
    void rollback() override {
        if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        writing_ = {};
    }
    bool usable() const override { return db_ != nullptr && !lost_; }

private:
    void check_same_file() {
        struct stat st {};
        const bool present = ::stat(file_.c_str(), &st) == 0;
        {
            std::lock_guard<std::mutex> lock(identity_.mutex);
            if (present && identity_.known && st.st_dev == identity_.device && st.st_ino == identity_.inode) return;
        }
        lost_ = true;
        const std::string why = "the database file " + file_ + (present ? " was replaced" : " was removed") +
                                " while the server ran; nothing is saved until the file is back and the server is "
                                "started again";
        if (!identity_.said.exchange(true)) std::fprintf(stderr, "tallybrook-server: %s\n", why.c_str());
        throw DatabaseError(why);
    }
    [[noreturn]] void fail(const char* step) {
        throw DatabaseError(std::string("SQLite ") + step + ": " + sqlite3_errmsg(db_));
    }
    std::string file_;
    sqlite3* db_ = nullptr;
    bool lost_ = false;
    std::mutex& writers_;
    FileIdentity& identity_;
    std::unique_lock<std::mutex> writing_;
};

class SqliteEngine : public Engine {
public:
    explicit SqliteEngine(std::string file) : file_(std::move(file)) {}
    std::unique_ptr<Connection> connect() override { return std::make_unique<SqliteConnection>(file_, writers_, identity_); }
    bool postgres() const override { return false; }

private:
    std::string file_;
    std::mutex writers_;
    FileIdentity identity_;
};

} // namespace

std::unique_ptr<Engine> sqlite_engine(const std::string& file) { return std::make_unique<SqliteEngine>(file); }

} // namespace server
