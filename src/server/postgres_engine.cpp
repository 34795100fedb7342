// SPDX-License-Identifier: GPL-3.0-or-later
// The district's engine: PostgreSQL through libpq. Parameters go as text
// (integers, names) or binary (records bytes); results come as text, bytea
// columns decoded from their hex form.
#include <libpq-fe.h>

#include <string>

#include "server/database.h"

namespace server {
namespace {

// The type oid PostgreSQL reports for bytea. Columns of this type are decoded from hex text.
constexpr Oid BYTEA_OID = 17;

// Any character that is not a hex digit gives 0.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;
}

// A text-format bytea arrives as a backslash, an x and two hex digits per byte; for example, that
// prefix followed by 4142 gives the bytes 0x41 0x42. Text without the prefix is returned
// unchanged, and an odd trailing digit is ignored.
std::string bytea_from_hex(const char* text, int length) {
    std::string out;
    if (length < 2 || text[0] != '\\' || text[1] != 'x') return std::string(text, static_cast<size_t>(length));
    out.reserve(static_cast<size_t>(length - 2) / 2);
    for (int i = 2; i + 1 < length; i += 2)
        out += static_cast<char>(hex_value(text[i]) * 16 + hex_value(text[i + 1]));
    return out;
}

class PostgresConnection : public Connection {
public:
    // Connects at once. On failure it frees the connection and throws DatabaseError with libpq's
    // message, so no half-open connection is kept.
    PostgresConnection(const std::string& conninfo, const std::string& schema) {
        conn_ = PQconnectdb(conninfo.c_str());
        if (PQstatus(conn_) != CONNECTION_OK) {
            const std::string why = PQerrorMessage(conn_);
            PQfinish(conn_);
            conn_ = nullptr;
            throw DatabaseError("PostgreSQL: " + why);
        }
        // Raises the notice threshold so that CREATE SCHEMA IF NOT EXISTS does not send a notice
        // on every connection.
        script("SET client_min_messages TO warning");
        if (!schema.empty()) {
            // libpq quotes the schema name as an identifier before it goes into the SQL text. The
            // schema is created if needed and put on the search path, so unqualified table names
            // resolve inside it.
            char* quoted = PQescapeIdentifier(conn_, schema.c_str(), schema.size());
            const std::string name = quoted ? quoted : "";
            PQfreemem(quoted);
            script("CREATE SCHEMA IF NOT EXISTS " + name + "; SET search_path TO " + name);
        }
    }
    ~PostgresConnection() override { PQfinish(conn_); }

    // Runs one parameterised statement. Integers go as decimal text, text as C strings, blobs in
    // binary with their length, and NULL as a null pointer. All results are requested in text
    // format.
    std::vector<SqlRow> query(const std::string& sql, const std::vector<SqlValue>& params) override {
        std::vector<const char*> values(params.size());
        std::vector<int> lengths(params.size());
        std::vector<int> formats(params.size());
        // numbers keeps the decimal strings alive until PQexecParams returns, because values holds
        // pointers into them.
        std::vector<std::string> numbers(params.size());
        for (size_t i = 0; i < params.size(); ++i) {
            const SqlValue& v = params[i];
            switch (v.kind) {
            case SqlValue::null: values[i] = nullptr; break;
            case SqlValue::integer:
                numbers[i] = std::to_string(v.number);
                values[i] = numbers[i].c_str();
                break;
            case SqlValue::text: values[i] = v.bytes.c_str(); break;
            case SqlValue::blob:
                // Binary format needs an explicit length, since records bytes can contain zero
                // bytes. For the other kinds, lengths and formats stay 0, which means text.
                values[i] = v.bytes.data();
                lengths[i] = static_cast<int>(v.bytes.size());
                formats[i] = 1;
                break;
            }
        }
        // Passing nullptr for the parameter types lets the server infer each type.
        PGresult* res = PQexecParams(conn_, sql.c_str(), static_cast<int>(params.size()), nullptr, values.data(),
                                     lengths.data(), formats.data(), 0);
        const ExecStatusType status = PQresultStatus(res);
        // Any status other than returned rows or a completed command throws, after the result has
        // been freed.
        if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
            const std::string why = PQresultErrorMessage(res);
            PQclear(res);
            throw DatabaseError("PostgreSQL: " + why);
        }
        std::vector<SqlRow> rows;
        const int count = PQntuples(res);
        const int columns = PQnfields(res);
        for (int r = 0; r < count; ++r) {
            SqlRow row;
            for (int c = 0; c < columns; ++c) {
                if (PQgetisnull(res, r, c)) {
                    row.emplace_back(std::nullopt);
                    continue;
                }
                const char* text = PQgetvalue(res, r, c);
                const int length = PQgetlength(res, r, c);
                // Columns are told apart by type oid: bytea values are decoded to raw bytes, and
                // everything else is kept as the server's text.
                if (PQftype(res, c) == BYTEA_OID)
                    row.emplace_back(bytea_from_hex(text, length));
                else
                    row.emplace_back(std::string(text, static_cast<size_t>(length)));
            }
            rows.push_back(std::move(row));
        }
        PQclear(res);
        return rows;
    }

    void script(const std::string& sql) override {
        PGresult* res = PQexec(conn_, sql.c_str());
        const ExecStatusType status = PQresultStatus(res);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
            const std::string why = PQresultErrorMessage(res);
            PQclear(res);
            throw DatabaseError("PostgreSQL: " + why);
        }
        PQclear(res);
    }

    // Read transactions are opened READ ONLY, so any write inside one fails at the server.
    void begin(bool write) override { script(write ? "BEGIN" : "BEGIN READ ONLY"); }
    void commit() override { script("COMMIT"); }
    // Rolls back only on a live connection with a transaction open. The result is not checked, and
    // this method never throws.
    void rollback() override {
        if (PQstatus(conn_) == CONNECTION_OK && PQtransactionStatus(conn_) != PQTRANS_IDLE) {
            PGresult* res = PQexec(conn_, "ROLLBACK");
            PQclear(res);
        }
    }
    // False once the connection has been lost.
    bool usable() const override { return conn_ && PQstatus(conn_) == CONNECTION_OK; }

private:
    PGconn* conn_ = nullptr;
};

class PostgresEngine : public Engine {
public:
    PostgresEngine(std::string conninfo, std::string schema)
        : conninfo_(std::move(conninfo)), schema_(std::move(schema)) {}
    // Each call opens a new libpq connection with the same settings and schema.
    std::unique_ptr<Connection> connect() override {
        return std::make_unique<PostgresConnection>(conninfo_, schema_);
    }
    bool postgres() const override { return true; }

private:
    std::string conninfo_, schema_;
};

} // namespace

std::unique_ptr<Engine> postgres_engine(const std::string& conninfo, const std::string& schema) {
    return std::make_unique<PostgresEngine>(conninfo, schema);
}

} // namespace server
