// SPDX-License-Identifier: GPL-3.0-or-later
// The Store's procedures, one statement set for both engines.
#include "server/store.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <tuple>

#include "records/records_bytes.h"
#include "records/student_table.h"

namespace server {
namespace {

// The schema, step by step. A step is never changed once released: a new
// one is added. Each engine has its own words for a table's own key
// (@KEY@) and for bytes (@BYTES@).
struct Migration {
    int version;
    const char* script;
};

const Migration migrations[] = {
    {1,
     R"(CREATE TABLE teachers (id @KEY@, name TEXT NOT NULL UNIQUE,
          password_hash TEXT NOT NULL, created BIGINT NOT NULL);
        CREATE TABLE sessions (token_hash TEXT PRIMARY KEY,
          teacher_id BIGINT NOT NULL REFERENCES teachers(id) ON DELETE CASCADE, expires BIGINT NOT NULL);
        CREATE TABLE login_failures (id @KEY@, name TEXT NOT NULL, address TEXT NOT NULL,
          at BIGINT NOT NULL);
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
          FOREIGN KEY (class_id, group_no) REFERENCES record_groups (class_id, group_no) ON DELETE CASCADE);)"},
};

std::string in_words_of(const Engine& engine, std::string script) {
    const bool pg = engine.postgres();
    for (const auto& [word, sqlite, postgres] : {std::tuple{"@KEY@", "INTEGER PRIMARY KEY", "BIGSERIAL PRIMARY KEY"},
                                                 std::tuple{"@BYTES@", "BLOB", "BYTEA"}}) {
        const std::string with = pg ? postgres : sqlite;
        for (size_t at = script.find(word); at != std::string::npos; at = script.find(word, at + with.size()))
            script.replace(at, std::strlen(word), with);
    }
    return script;
}

int64_t to_int(const std::optional<std::string>& cell) { return cell ? std::stoll(*cell) : 0; }
std::string to_text(const std::optional<std::string>& cell) { return cell ? *cell : std::string(); }

std::string table_bytes(const StudentTable& table) {
    const std::vector<uint8_t> file = encode_table(table);
    return std::string(file.begin(), file.end());
}

StudentTable table_of(const std::string& bytes) {
    StudentTable table{};
    decode_table(std::vector<uint8_t>(bytes.begin(), bytes.end()), table);
    return table;
}

// A name goes into its field with its NUL, as the sign-in copies it; at most
// 17 characters (the caller has checked them).
void put_name(char (&field)[NAME_SIZE], const std::string& pc) {
    const size_t n = std::min(pc.size(), static_cast<size_t>(NAME_SIZE - 1));
    std::memcpy(field, pc.data(), n);
    field[n] = '\0';
}

StudentTable fresh_table() {
    StudentTable table{};
    for (StudentRecord& record : table.records) make_fresh_record(record);
    return table;
}

} // namespace

Store::Store(std::unique_ptr<Engine> engine) : engine_(std::move(engine)) { migrate(); }
Store::~Store() = default;

std::unique_ptr<Connection> Store::borrow() {
    {
        std::lock_guard<std::mutex> lock(idle_mutex_);
        if (!idle_.empty()) {
            std::unique_ptr<Connection> c = std::move(idle_.back());
            idle_.pop_back();
            return c;
        }
    }
    return engine_->connect();
}

void Store::give_back(std::unique_ptr<Connection> connection) {
    if (!connection->usable()) return;
    std::lock_guard<std::mutex> lock(idle_mutex_);
    idle_.push_back(std::move(connection));
}

template <typename F>
auto Store::transaction(F&& work, bool write) {
    std::unique_ptr<Connection> c = borrow();
    try {
        c->begin(write);
        if constexpr (std::is_void_v<decltype(work(*c))>) {
            work(*c);
            c->commit();
            give_back(std::move(c));
        } else {
            auto result = work(*c);
            c->commit();
            give_back(std::move(c));
            return result;
        }
    } catch (...) {
        c->rollback();
        give_back(std::move(c));
        throw;
    }
}

void Store::migrate() {
    std::unique_ptr<Connection> c = engine_->connect();
    c->script("CREATE TABLE IF NOT EXISTS schema_migrations (version INTEGER PRIMARY KEY, applied BIGINT NOT NULL)");
    for (const Migration& m : migrations) {
        c->begin(true);
        try {
            // Two servers starting at once on one database apply each step once.
            if (engine_->postgres()) c->query("SELECT pg_advisory_xact_lock(271828)");
            const auto done = c->query("SELECT 1 FROM schema_migrations WHERE version = $1", {sql_int(m.version)});
            if (done.empty()) {
                c->script(in_words_of(*engine_, m.script));
                c->query("INSERT INTO schema_migrations (version, applied) VALUES ($1, $2)",
                         {sql_int(m.version), sql_int(static_cast<int64_t>(std::time(nullptr)))});
            }
            c->commit();
        } catch (...) {
            c->rollback();
            throw;
        }
    }
    give_back(std::move(c));
}

int Store::schema_version() {
    return static_cast<int>(reading([](Connection& c) {
        return to_int(c.query("SELECT MAX(version) FROM schema_migrations").at(0).at(0));
    }));
}

bool Store::add_teacher(const std::string& name, const std::string& password_hash, int64_t now) {
    return transaction([&](Connection& c) {
        if (!c.query("SELECT id FROM teachers WHERE name = $1", {sql_text(name)}).empty()) return false;
        c.query("INSERT INTO teachers (name, password_hash, created) VALUES ($1, $2, $3)",
                {sql_text(name), sql_text(password_hash), sql_int(now)});
        return true;
    });
}

std::optional<std::pair<TeacherRow, std::string>> Store::teacher_password(const std::string& name) {
    return reading([&](Connection& c) -> std::optional<std::pair<TeacherRow, std::string>> {
        const auto rows = c.query("SELECT id, name, password_hash FROM teachers WHERE name = $1", {sql_text(name)});
        if (rows.empty()) return std::nullopt;
        return std::make_pair(TeacherRow{to_int(rows[0][0]), to_text(rows[0][1])}, to_text(rows[0][2]));
    });
}

void Store::add_session(const std::string& token_hash, int64_t teacher, int64_t now) {
    transaction([&](Connection& c) {
        // Old sessions go whenever a new one is made.
        c.query("DELETE FROM sessions WHERE expires <= $1", {sql_int(now)});
        c.query("INSERT INTO sessions (token_hash, teacher_id, expires) VALUES ($1, $2, $3)",
                {sql_text(token_hash), sql_int(teacher), sql_int(now + SESSION_SECONDS)});
    });
}

std::optional<TeacherRow> Store::session_teacher(const std::string& token_hash, int64_t now) {
    return reading([&](Connection& c) -> std::optional<TeacherRow> {
        const auto rows = c.query(
            "SELECT t.id, t.name FROM sessions s JOIN teachers t ON t.id = s.teacher_id "
            "WHERE s.token_hash = $1 AND s.expires > $2",
            {sql_text(token_hash), sql_int(now)});
        if (rows.empty()) return std::nullopt;
        return TeacherRow{to_int(rows[0][0]), to_text(rows[0][1])};
    });
}

void Store::drop_session(const std::string& token_hash) {
    transaction([&](Connection& c) { c.query("DELETE FROM sessions WHERE token_hash = $1", {sql_text(token_hash)}); });
}

Store::Failures Store::recent_failures(const std::string& name, const std::string& address, int64_t since) {
    return reading([&](Connection& c) {
        Failures f;
        const auto by_name =
            c.query("SELECT COUNT(*), MIN(at) FROM login_failures WHERE name = $1 AND at > $2",
                    {sql_text(name), sql_int(since)});
        const auto by_address =
            c.query("SELECT COUNT(*), MIN(at) FROM login_failures WHERE address = $1 AND at > $2",
                    {sql_text(address), sql_int(since)});
        f.by_name = static_cast<int>(to_int(by_name[0][0]));
        f.by_address = static_cast<int>(to_int(by_address[0][0]));
        const int64_t a = by_name[0][1] ? to_int(by_name[0][1]) : std::numeric_limits<int64_t>::max();
        const int64_t b = by_address[0][1] ? to_int(by_address[0][1]) : std::numeric_limits<int64_t>::max();
        f.oldest = std::min(a, b) == std::numeric_limits<int64_t>::max() ? 0 : std::min(a, b);
        return f;
    });
}

void Store::add_failure(const std::string& name, const std::string& address, int64_t now) {
    transaction([&](Connection& c) {
        c.query("DELETE FROM login_failures WHERE at <= $1", {sql_int(now - 24 * 3600)});
        c.query("INSERT INTO login_failures (name, address, at) VALUES ($1, $2, $3)",
                {sql_text(name), sql_text(address), sql_int(now)});
    });
}

void Store::clear_failures(const std::string& name) {
    transaction([&](Connection& c) { c.query("DELETE FROM login_failures WHERE name = $1", {sql_text(name)}); });
}

std::pair<int64_t, std::string> Store::add_class(int64_t teacher, const std::string& name, const std::string& code,
                                                 int64_t now) {
    return transaction([&](Connection& c) {
        const auto rows = c.query(
            "INSERT INTO classes (teacher_id, name, code, created) VALUES ($1, $2, $3, $4) RETURNING id",
            {sql_int(teacher), sql_text(name), sql_text(code), sql_int(now)});
        return std::make_pair(to_int(rows.at(0).at(0)), code);
    });
}

std::vector<ClassRow> Store::classes(int64_t teacher) {
    return reading([&](Connection& c) {
        std::vector<ClassRow> out;
        for (const SqlRow& r : c.query("SELECT k.id, k.name, k.code, "
                                       "(SELECT COUNT(*) FROM children ch WHERE ch.class_id = k.id) "
                                       "FROM classes k WHERE k.teacher_id = $1 ORDER BY k.id",
                                       {sql_int(teacher)}))
            out.push_back(ClassRow{to_int(r[0]), to_text(r[1]), to_text(r[2]), static_cast<int>(to_int(r[3])), {}});
        return out;
    });
}

std::vector<ChildRow> Store::children(int64_t class_id) {
    return reading([&](Connection& c) {
        std::vector<ChildRow> out;
        for (const SqlRow& r : c.query("SELECT id, first_name, last_name, group_no, slot FROM children "
                                       "WHERE class_id = $1 ORDER BY group_no, slot",
                                       {sql_int(class_id)}))
            out.push_back(ChildRow{to_int(r[0]), to_text(r[1]), to_text(r[2]), static_cast<int>(to_int(r[3])),
                                   static_cast<int>(to_int(r[4]))});
        return out;
    });
}

std::optional<ClassRow> Store::class_detail(int64_t teacher, int64_t id, int64_t now) {
    return reading([&](Connection& c) -> std::optional<ClassRow> {
        const auto rows = c.query("SELECT id, name, code FROM classes WHERE id = $1 AND teacher_id = $2",
                                  {sql_int(id), sql_int(teacher)});
        if (rows.empty()) return std::nullopt;
        ClassRow k{to_int(rows[0][0]), to_text(rows[0][1]), to_text(rows[0][2]), 0, {}};
        std::map<int, size_t> at;
        for (const SqlRow& r : c.query("SELECT group_no, version, saved, lease_device, lease_expires "
                                       "FROM record_groups WHERE class_id = $1 ORDER BY group_no",
                                       {sql_int(id)})) {
            GroupRow g;
            g.group = static_cast<int>(to_int(r[0]));
            g.version = to_int(r[1]);
            g.saved = to_int(r[2]);
            if (r[3] && to_int(r[4]) > now) g.lease = LeaseRow{*r[3], to_int(r[4])};
            at[g.group] = k.groups.size();
            k.groups.push_back(g);
        }
        for (const SqlRow& r : c.query("SELECT id, first_name, last_name, group_no, slot FROM children "
                                       "WHERE class_id = $1 ORDER BY group_no, slot",
                                       {sql_int(id)})) {
            ChildRow child{to_int(r[0]), to_text(r[1]), to_text(r[2]), static_cast<int>(to_int(r[3])),
                           static_cast<int>(to_int(r[4]))};
            ++k.children;
            const auto g = at.find(child.group);
            if (g != at.end()) k.groups[g->second].children.push_back(child);
        }
        return k;
    });
}

bool Store::delete_class(int64_t teacher, int64_t id) {
    return transaction([&](Connection& c) {
        if (c.query("SELECT id FROM classes WHERE id = $1 AND teacher_id = $2", {sql_int(id), sql_int(teacher)})
                .empty())
            return false;
        c.query("DELETE FROM group_history WHERE class_id = $1", {sql_int(id)});
        c.query("DELETE FROM children WHERE class_id = $1", {sql_int(id)});
        c.query("DELETE FROM record_groups WHERE class_id = $1", {sql_int(id)});
        c.query("DELETE FROM classes WHERE id = $1", {sql_int(id)});
        return true;
    });
}

std::optional<ClassRow> Store::class_by_code(const std::string& code) {
    return reading([&](Connection& c) -> std::optional<ClassRow> {
        const auto rows = c.query("SELECT id, name, code FROM classes WHERE code = $1", {sql_text(code)});
        if (rows.empty()) return std::nullopt;
        return ClassRow{to_int(rows[0][0]), to_text(rows[0][1]), to_text(rows[0][2]), 0, {}};
    });
}

std::optional<std::vector<ChildRow>> Store::add_children(int64_t teacher, int64_t class_id,
                                                         const std::vector<NewChild>& names, int64_t now) {
    const char* lock = engine_->postgres() ? " FOR UPDATE" : "";
    return transaction([&](Connection& c) -> std::optional<std::vector<ChildRow>> {
        // The class row is locked so that two rosters typed at once do not
        // pick the same free slots.
        if (c.query(std::string("SELECT id FROM classes WHERE id = $1 AND teacher_id = $2") + lock,
                    {sql_int(class_id), sql_int(teacher)})
                .empty())
            return std::nullopt;
        std::map<int, std::pair<StudentTable, bool>> tables;   // group -> its records, changed
        std::map<int, bool> playing;
        int last_group = 0;
        for (const SqlRow& r : c.query("SELECT group_no, records, lease_expires FROM record_groups "
                                       "WHERE class_id = $1 ORDER BY group_no",
                                       {sql_int(class_id)})) {
            const int g = static_cast<int>(to_int(r[0]));
            tables[g] = {table_of(to_text(r[1])), false};
            playing[g] = r[2] && to_int(r[2]) > now;
            last_group = std::max(last_group, g);
        }
        std::set<std::pair<int, int>> taken;
        for (const SqlRow& r :
             c.query("SELECT group_no, slot FROM children WHERE class_id = $1", {sql_int(class_id)}))
            taken.insert({static_cast<int>(to_int(r[0])), static_cast<int>(to_int(r[1]))});

        std::vector<ChildRow> added;
        for (const NewChild& n : names) {
            int group = 0, slot = -1;
            for (auto& [g, entry] : tables) {
                if (playing[g]) continue;
                for (int s = 0; s < STUDENT_COUNT && slot < 0; ++s) {
                    // A record that holds a child the roster does not know
                    // (typed in at the sign-in) is not taken over.
                    if (!taken.count({g, s}) && record_is_empty(entry.first.records[s])) {
                        group = g;
                        slot = s;
                    }
                }
                if (slot >= 0) break;
            }
            if (slot < 0) {
                group = ++last_group;
                tables[group] = {fresh_table(), true};
                playing[group] = false;
                c.query("INSERT INTO record_groups (class_id, group_no, records, version, saved) "
                        "VALUES ($1, $2, $3, 0, $4)",
                        {sql_int(class_id), sql_int(group), sql_blob(table_bytes(tables[group].first)), sql_int(now)});
                slot = 0;
            }
            StudentRecord& record = tables[group].first.records[slot];
            make_fresh_record(record);
            put_name(record.first_name, n.first_pc);
            put_name(record.last_name, n.last_pc);
            tables[group].second = true;
            taken.insert({group, slot});
            ChildRow child{0, pc_text_to_utf8(record.first_name, NAME_SIZE),
                           pc_text_to_utf8(record.last_name, NAME_SIZE), group, slot};
            child.child = to_int(c.query("INSERT INTO children (class_id, group_no, slot, first_name, last_name) "
                                         "VALUES ($1, $2, $3, $4, $5) RETURNING id",
                                         {sql_int(class_id), sql_int(group), sql_int(slot), sql_text(child.first),
                                          sql_text(child.last)})
                                     .at(0)
                                     .at(0));
            added.push_back(child);
        }
        for (auto& [g, entry] : tables) {
            if (!entry.second) continue;
            c.query("UPDATE record_groups SET records = $1, version = version + 1, saved = $2 "
                    "WHERE class_id = $3 AND group_no = $4",
                    {sql_blob(table_bytes(entry.first)), sql_int(now), sql_int(class_id), sql_int(g)});
        }
        return added;
    });
}

bool Store::delete_child(int64_t teacher, int64_t class_id, int64_t child, int64_t now) {
    return transaction([&](Connection& c) {
        const auto rows = c.query(
            "SELECT ch.group_no, ch.slot, g.records FROM children ch "
            "JOIN classes k ON k.id = ch.class_id "
            "JOIN record_groups g ON g.class_id = ch.class_id AND g.group_no = ch.group_no "
            "WHERE ch.id = $1 AND ch.class_id = $2 AND k.teacher_id = $3",
            {sql_int(child), sql_int(class_id), sql_int(teacher)});
        if (rows.empty()) return false;
        const int64_t group = to_int(rows[0][0]);
        StudentTable table = table_of(to_text(rows[0][2]));
        make_fresh_record(table.records[to_int(rows[0][1])]);
        c.query("DELETE FROM children WHERE id = $1", {sql_int(child)});
        c.query("UPDATE record_groups SET records = $1, version = version + 1, saved = $2 "
                "WHERE class_id = $3 AND group_no = $4",
                {sql_blob(table_bytes(table)), sql_int(now), sql_int(class_id), sql_int(group)});
        return true;
    });
}

Store::LeaseGrant Store::take_lease(int64_t class_id, int group, const std::string& device,
                                    const std::string& fresh_token, int64_t now) {
    return transaction([&](Connection& c) {
        LeaseGrant grant;
        // The same device keeps its token; a free or lapsed lease goes to
        // whoever asks; a live one of another device is left alone.
        const auto rows = c.query(
            "UPDATE record_groups SET "
            "lease_token = CASE WHEN lease_device = $1 AND lease_token IS NOT NULL THEN lease_token ELSE $2 END, "
            "lease_device = $1, lease_expires = $3 "
            "WHERE class_id = $4 AND group_no = $5 "
            "AND (lease_device IS NULL OR lease_device = $1 OR lease_expires <= $6) "
            "RETURNING lease_token, version",
            {sql_text(device), sql_text(fresh_token), sql_int(now + LEASE_SECONDS), sql_int(class_id),
             sql_int(group), sql_int(now)});
        if (!rows.empty()) {
            grant.result = LeaseResult::granted;
            grant.token = to_text(rows[0][0]);
            grant.version = to_int(rows[0][1]);
            return grant;
        }
        grant.result = c.query("SELECT version FROM record_groups WHERE class_id = $1 AND group_no = $2",
                               {sql_int(class_id), sql_int(group)})
                               .empty()
                           ? LeaseResult::no_group
                           : LeaseResult::busy;
        return grant;
    });
}

void Store::release_lease(int64_t class_id, int group, const std::string& token) {
    transaction([&](Connection& c) {
        c.query("UPDATE record_groups SET lease_device = NULL, lease_token = NULL, lease_expires = NULL "
                "WHERE class_id = $1 AND group_no = $2 AND lease_token = $3",
                {sql_int(class_id), sql_int(group), sql_text(token)});
    });
}

bool Store::drop_lease(int64_t teacher, int64_t class_id, int group) {
    return transaction([&](Connection& c) {
        return !c.query("UPDATE record_groups SET lease_device = NULL, lease_token = NULL, lease_expires = NULL "
                        "WHERE class_id = $1 AND group_no = $2 "
                        "AND class_id IN (SELECT id FROM classes WHERE teacher_id = $3) RETURNING group_no",
                        {sql_int(class_id), sql_int(group), sql_int(teacher)})
                    .empty();
    });
}

bool Store::lease_is_live(int64_t class_id, int group, const std::string& token, int64_t now) {
    return reading([&](Connection& c) {
        return !c.query("SELECT 1 FROM record_groups WHERE class_id = $1 AND group_no = $2 "
                        "AND lease_token = $3 AND lease_expires > $4",
                        {sql_int(class_id), sql_int(group), sql_text(token), sql_int(now)})
                    .empty();
    });
}

std::optional<Store::Records> Store::records(int64_t class_id, int group) {
    return reading([&](Connection& c) -> std::optional<Records> {
        const auto rows = c.query("SELECT records, version, saved FROM record_groups "
                                  "WHERE class_id = $1 AND group_no = $2",
                                  {sql_int(class_id), sql_int(group)});
        if (rows.empty()) return std::nullopt;
        return Records{to_text(rows[0][0]), to_int(rows[0][1]), to_int(rows[0][2])};
    });
}

Store::SaveAnswer Store::save_records(int64_t class_id, int group, const std::string& token, int64_t base_version,
                                      const std::string& bytes, int64_t now) {
    return transaction([&](Connection& c) {
        SaveAnswer answer;
        // One statement checks the lease and the base and writes: it either
        // happens whole or not at all.
        const auto rows = c.query(
            "UPDATE record_groups SET records = $1, version = version + 1, saved = $2, lease_expires = $3 "
            "WHERE class_id = $4 AND group_no = $5 AND lease_token = $6 AND lease_expires > $2 AND version = $7 "
            "RETURNING version",
            {sql_blob(bytes), sql_int(now), sql_int(now + LEASE_SECONDS), sql_int(class_id), sql_int(group),
             sql_text(token), sql_int(base_version)});
        if (!rows.empty()) {
            answer.result = SaveResult::saved;
            answer.version = to_int(rows[0][0]);
            return answer;
        }
        const auto why = c.query("SELECT version, lease_token, lease_expires FROM record_groups "
                                 "WHERE class_id = $1 AND group_no = $2",
                                 {sql_int(class_id), sql_int(group)});
        if (why.empty()) return answer;
        answer.version = to_int(why[0][0]);
        const bool lease_ok = why[0][1] && *why[0][1] == token && to_int(why[0][2]) > now;
        answer.result = lease_ok ? SaveResult::stale : SaveResult::lease;
        return answer;
    });
}

std::optional<int64_t> Store::upload_records(int64_t teacher, int64_t class_id, int group, const std::string& bytes,
                                             const std::vector<std::pair<std::string, std::string>>& names,
                                             int64_t now) {
    return transaction([&](Connection& c) -> std::optional<int64_t> {
        const auto rows = c.query(
            "UPDATE record_groups SET records = $1, version = version + 1, saved = $2 "
            "WHERE class_id = $3 AND group_no = $4 "
            "AND class_id IN (SELECT id FROM classes WHERE teacher_id = $5) RETURNING version",
            {sql_blob(bytes), sql_int(now), sql_int(class_id), sql_int(group), sql_int(teacher)});
        if (rows.empty()) return std::nullopt;
        for (int slot = 0; slot < static_cast<int>(names.size()); ++slot) {
            const auto& [first, last] = names[static_cast<size_t>(slot)];
            const auto child = c.query("SELECT id FROM children WHERE class_id = $1 AND group_no = $2 AND slot = $3",
                                       {sql_int(class_id), sql_int(group), sql_int(slot)});
            if (first.empty()) {
                c.query("DELETE FROM children WHERE class_id = $1 AND group_no = $2 AND slot = $3",
                        {sql_int(class_id), sql_int(group), sql_int(slot)});
            } else if (child.empty()) {
                c.query("INSERT INTO children (class_id, group_no, slot, first_name, last_name) "
                        "VALUES ($1, $2, $3, $4, $5)",
                        {sql_int(class_id), sql_int(group), sql_int(slot), sql_text(first), sql_text(last)});
            } else {
                c.query("UPDATE children SET first_name = $1, last_name = $2 WHERE id = $3",
                        {sql_text(first), sql_text(last), sql_int(to_int(child[0][0]))});
            }
        }
        return to_int(rows[0][0]);
    });
}

bool Store::add_history(int64_t class_id, int group, const std::string& token, const std::string& lines,
                        int64_t now) {
    return transaction([&](Connection& c) {
        if (c.query("SELECT 1 FROM record_groups WHERE class_id = $1 AND group_no = $2 "
                    "AND lease_token = $3 AND lease_expires > $4",
                    {sql_int(class_id), sql_int(group), sql_text(token), sql_int(now)})
                .empty())
            return false;
        c.query("INSERT INTO group_history (class_id, group_no, lines, at) VALUES ($1, $2, $3, $4)",
                {sql_int(class_id), sql_int(group), sql_blob(lines), sql_int(now)});
        return true;
    });
}

std::string Store::history(int64_t class_id, int group) {
    return reading([&](Connection& c) {
        std::string text;
        for (const SqlRow& r : c.query("SELECT lines FROM group_history WHERE class_id = $1 AND group_no = $2 "
                                       "ORDER BY id",
                                       {sql_int(class_id), sql_int(group)}))
            text += to_text(r[0]);
        return text;
    });
}

} // namespace server
