// SPDX-License-Identifier: GPL-3.0-or-later
// The two database engines under the Store: SQLite in the data directory and
// PostgreSQL for several servers. Both take the same statements, written
// with numbered parameters ($1, $2, ...); each engine gives its own words for
// the few places where they differ (the schema's types, row locks).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace server {

// Thrown when the database cannot be reached or refuses a statement; the
// request that met it is answered with an error and nothing is kept.
struct DatabaseError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct SqlValue {
    enum Kind { null, integer, text, blob } kind = null;
    int64_t number = 0;
    std::string bytes;
};
inline SqlValue sql_int(int64_t n) { return {SqlValue::integer, n, {}}; }
inline SqlValue sql_text(std::string s) { return {SqlValue::text, 0, std::move(s)}; }
inline SqlValue sql_blob(std::string s) { return {SqlValue::blob, 0, std::move(s)}; }
inline SqlValue sql_null() { return {}; }

// A row's cells: integers in decimal, text and blobs as their bytes.
using SqlRow = std::vector<std::optional<std::string>>;

class Connection {
public:
    virtual ~Connection() = default;
    virtual std::vector<SqlRow> query(const std::string& sql, const std::vector<SqlValue>& params = {}) = 0;
    // Statements without parameters, separated by semicolons.
    virtual void script(const std::string& sql) = 0;
    // A transaction. One that writes takes SQLite's write lock at once (and
    // this process's writers queue for it in turn rather than polling), so
    // that two writers never meet halfway; one that only reads waits for
    // nobody.
    virtual void begin(bool write) = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;
    // False once the connection is lost; it is not given out again.
    virtual bool usable() const = 0;
};

class Engine {
public:
    virtual ~Engine() = default;
    virtual std::unique_ptr<Connection> connect() = 0;
    virtual bool postgres() const = 0;
};

std::unique_ptr<Engine> sqlite_engine(const std::string& file);
// `schema`: when not empty, every connection works in that schema (the
// tests' own, dropped after them); it is made when missing.
std::unique_ptr<Engine> postgres_engine(const std::string& conninfo, const std::string& schema);

} // namespace server
