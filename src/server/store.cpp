// SPDX-License-Identifier: GPL-3.0-or-later
// The Store's procedures, one statement set for both engines.
#include "server/store.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <ctime>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <tuple>

#include "records/records_bytes.h"
#include "records/student_table.h"
#include "server/names.h"
#include "server/records_check.h"

namespace server {
namespace {

// The schema, step by step. A step is never changed once released: a new
// one is added. Each engine has its own words for a table's own key
// (@KEY@) and for bytes (@BYTES@).
struct Migration {
    // Step number written into schema_migrations once the step's script and its data move have
    // run; a step runs only while its number is missing there, so a number, once released, keeps
    // meaning the same change.
    int version;
    // SQL text passed through in_words_of before it runs, so the @KEY@ and @BYTES@ placeholders
    // become the engine's own column types.
    const char* script;
    // Runs inside the same transaction as the script and before the version row is written, so a
    // throw here undoes the step's tables together with its data.
    void (*then)(Connection&, bool postgres);   // data moved by the program, or nullptr
};

// Declared ahead of its definition because the migrations table below names it as the second
// step's data move.
void records_per_child(Connection& c, bool postgres);

// The order of this array is the order the steps are applied in by migrate, each in a transaction
// of its own, so step 2 may rely on the tables step 1 made.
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
          FOREIGN KEY (class_id, group_no) REFERENCES record_groups (class_id, group_no) ON DELETE CASCADE);)",
     nullptr},
    // Each child gets a record, a version, a lease and a history of their
    // own, taken from their group's file (record_groups keeps the groups, and
    // its old file stays as it was at this step).
    {2,
     R"(ALTER TABLE children ADD COLUMN record @BYTES@;
        ALTER TABLE children ADD COLUMN version BIGINT NOT NULL DEFAULT 0;
        ALTER TABLE children ADD COLUMN saved BIGINT NOT NULL DEFAULT 0;
        ALTER TABLE children ADD COLUMN lease_device TEXT;
        ALTER TABLE children ADD COLUMN lease_token TEXT;
        ALTER TABLE children ADD COLUMN lease_expires BIGINT;
        CREATE TABLE child_history (id @KEY@,
          child_id BIGINT NOT NULL REFERENCES children(id) ON DELETE CASCADE,
          line @BYTES@ NOT NULL, at BIGINT NOT NULL);
        CREATE INDEX child_history_child ON child_history (child_id, id);
        CREATE INDEX children_class ON children (class_id, group_no, slot);)",
     records_per_child},
};

// Swaps every placeholder for this engine's words. For example, "id @KEY@" becomes "id INTEGER
// PRIMARY KEY" on SQLite and "id BIGSERIAL PRIMARY KEY" on PostgreSQL, and "@BYTES@" becomes BLOB
// or BYTEA.
std::string in_words_of(const Engine& engine, std::string script) {
    const bool pg = engine.postgres();
    for (const auto& [word, sqlite, postgres] : {std::tuple{"@KEY@", "INTEGER PRIMARY KEY", "BIGSERIAL PRIMARY KEY"},
                                                 std::tuple{"@BYTES@", "BLOB", "BYTEA"}}) {
        const std::string with = pg ? postgres : sqlite;
        // The next search starts just past the inserted text, so words already put in are not
        // searched again; each placeholder is replaced where it stood, left to right.
        for (size_t at = script.find(word); at != std::string::npos; at = script.find(word, at + with.size()))
            script.replace(at, std::strlen(word), with);
    }
    return script;
}

// A NULL cell reads as 0; for example, MAX(version) over an empty schema_migrations gives NULL and
// so 0. Text is read with std::stoll.
int64_t to_int(const std::optional<std::string>& cell) { return cell ? std::stoll(*cell) : 0; }
// A NULL cell reads as the empty string, so a missing name or record comes back as "".
std::string to_text(const std::optional<std::string>& cell) { return cell ? *cell : std::string(); }


// Starts from a zero-filled table, then has decode_table fill it from the stored bytes of a
// group's file.
StudentTable table_of(const std::string& bytes) {
    StudentTable table{};
    decode_table(std::vector<uint8_t>(bytes.begin(), bytes.end()), table);
    return table;
}

// A name goes into its field with its NUL, as the sign-in copies it; at most
// 17 characters (the caller has checked them).
void put_name(char (&field)[NAME_SIZE], const std::string& pc) {
    // Leaves room for the terminator: a longer name is cut to NAME_SIZE - 1 bytes. Any bytes after
    // the NUL stay as they were in the record.
    const size_t n = std::min(pc.size(), static_cast<size_t>(NAME_SIZE - 1));
    std::memcpy(field, pc.data(), n);
    field[n] = '\0';
}

// The stored form of a child's record is the struct's own bytes, exactly sizeof(StudentRecord) of
// them, with no encoding step.
std::string record_text(const StudentRecord& record) {
    return std::string(reinterpret_cast<const char*>(&record), sizeof record);
}

// Builds a new record from make_fresh_record and puts the two names, which are already in the
// record's character set, into their fields.
std::string fresh_record_text(const std::string& first_pc, const std::string& last_pc) {
    StudentRecord record{};
    make_fresh_record(record);
    put_name(record.first_name, first_pc);
    put_name(record.last_name, last_pc);
    return record_text(record);
}

// Splits each group's single file into per-child records. The group's decoded table is walked slot
// by slot and matched to the roster's children by slot. A child is added where a device typed in a
// name the roster lacked. Each child receives its slot's record, or a fresh one when the device
// emptied that slot, together with the group's version and save time. Finally, the group's history
// is split line by line among the children.
void records_per_child(Connection& c, bool) {
    std::vector<SqlRow> groups =
        c.query("SELECT class_id, group_no, records, version, saved FROM record_groups ORDER BY class_id, group_no");
    for (const SqlRow& g : groups) {
        const int64_t class_id = to_int(g[0]), group = to_int(g[1]);
        const StudentTable table = table_of(to_text(g[2]));
        // Slot number to children.id for the roster of this group; it also receives the children
        // inserted below, so the history pass sees them too.
        std::map<int, int64_t> child_at;
        for (const SqlRow& r : c.query("SELECT id, slot FROM children WHERE class_id = $1 AND group_no = $2",
                                       {sql_int(class_id), sql_int(group)}))
            child_at[static_cast<int>(to_int(r[1]))] = to_int(r[0]);
        for (int slot = 0; slot < STUDENT_COUNT; ++slot) {
            const StudentRecord& record = table.records[slot];
            auto at = child_at.find(slot);
            if (at == child_at.end()) {
                // A child typed in at a device's sign-in, whom the roster
                // never had: kept as a child of the class.
                if (record_is_empty(record)) continue;
                const auto made = c.query(
                    "INSERT INTO children (class_id, group_no, slot, first_name, last_name) VALUES ($1, $2, $3, $4, $5) "
                    "RETURNING id",
                    {sql_int(class_id), sql_int(group), sql_int(slot),
                     sql_text(pc_text_to_utf8(record.first_name, NAME_SIZE)),
                     sql_text(pc_text_to_utf8(record.last_name, NAME_SIZE))});
                // The id that RETURNING gave for the new child, kept in child_at so the updates
                // below and the history lines can reach that child.
                at = child_at.emplace(slot, to_int(made.at(0).at(0))).first;
            }
            std::string text = record_text(record);
            if (record_is_empty(record)) {
                // The roster has a child whose place a device emptied (the
                // names editor could delete a group-mate): a fresh record
                // with the roster's names.
                const auto names = c.query("SELECT first_name, last_name FROM children WHERE id = $1",
                                           {sql_int(at->second)});
                // The roster's UTF-8 names are converted back through check_name to the record's
                // character set before they go into the fresh record. Its second argument is false
                // here.
                text = fresh_record_text(check_name(to_text(names.at(0).at(0)), false).pc,
                                         check_name(to_text(names.at(0).at(1)), false).pc);
            } else {
                // The record's names are the ones the program shows the child.
                c.query("UPDATE children SET first_name = $1, last_name = $2 WHERE id = $3",
                        {sql_text(pc_text_to_utf8(record.first_name, NAME_SIZE)),
                         sql_text(pc_text_to_utf8(record.last_name, NAME_SIZE)), sql_int(at->second)});
            }
            // Every child of the group gets the group's own version and saved time, so a device
            // that saved at version N finds the same N on the child's record.
            c.query("UPDATE children SET record = $1, version = $2, saved = $3 WHERE id = $4",
                    {sql_blob(text), sql_int(to_int(g[3])), sql_int(to_int(g[4])), sql_int(at->second)});
        }
        // History rows are read oldest first (by id), so each child's lines are inserted in the
        // order they were played, and each keeps the time of the row it came from.
        for (const SqlRow& h : c.query("SELECT lines, at FROM group_history WHERE class_id = $1 AND group_no = $2 "
                                       "ORDER BY id",
                                       {sql_int(class_id), sql_int(group)})) {
            const std::string text = to_text(h[0]);
            size_t start = 0;
            // Cuts the text at each newline; a final line with no newline is still taken, and an
            // empty text gives no lines.
            while (start < text.size()) {
                size_t end = text.find('\n', start);
                if (end == std::string::npos) end = text.size();
                const std::string line = text.substr(start, end - start);
                start = end + 1;
                for (const auto& [slot, child] : child_at) {
                    // Each line is offered to each child by one-based slot number (slot 0 is asked
                    // about as 1); only a line that history_line_moved returns a value for is
                    // stored, with a newline put back at its end.
                    const auto own = history_line_moved(line, slot + 1, 1);
                    if (own)
                        c.query("INSERT INTO child_history (child_id, line, at) VALUES ($1, $2, $3)",
                                {sql_int(child), sql_blob(*own + "\n"), sql_int(to_int(h[1]))});
                }
            }
        }
    }
}

} // namespace

// The schema is brought up to date before the Store can be used, so every procedure below can rely
// on the latest tables; a failing step throws out of the constructor.
Store::Store(std::unique_ptr<Engine> engine) : engine_(std::move(engine)) { migrate(); }
Store::~Store() = default;

// Idle connections are reused last in, first out. The lock is held only while one is taken from
// the list, so a new connection, made when none is idle, is opened outside it.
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
    // A connection that reports itself unusable is not kept; it is closed when the unique_ptr goes
    // out of scope. The SQLite engine reports this once its file was removed or replaced.
    if (!connection->usable()) return;
    std::lock_guard<std::mutex> lock(idle_mutex_);
    idle_.push_back(std::move(connection));
}

// Runs work inside one transaction on a borrowed connection: begin, work, commit, then the
// connection goes back to the pool. Any exception, from begin, work or commit, rolls back, returns
// the connection and is thrown again. A work that returns a value has that value returned after
// the commit.
template <typename F>
auto Store::transaction(F&& work, bool write) {
    std::unique_ptr<Connection> c = borrow();
    try {
        c->begin(write);
        // Chosen at compile time: a work that returns nothing gives this function a void result,
        // so there is no value to return.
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

// Applies the steps not yet recorded in schema_migrations, in array order. Each step runs in its
// own write transaction, so steps that finished stay applied when a later one throws. The
// connection comes from the engine directly, not the pool, and joins the pool only after every
// step is committed.
void Store::migrate() {
    std::unique_ptr<Connection> c = engine_->connect();
    // Made outside any step's transaction and only if missing, so each start can ask it which
    // steps are done.
    c->script("CREATE TABLE IF NOT EXISTS schema_migrations (version INTEGER PRIMARY KEY, applied BIGINT NOT NULL)");
    for (const Migration& m : migrations) {
        c->begin(true);
        try {
            // Two servers starting at once on one database apply each step once.
            if (engine_->postgres()) c->query("SELECT pg_advisory_xact_lock(271828)");
            // The check is made inside the step's transaction, after the lock, so it sees the row
            // written by a server that finished the step first.
            const auto done = c->query("SELECT 1 FROM schema_migrations WHERE version = $1", {sql_int(m.version)});
            if (done.empty()) {
                // The whole script, placeholders replaced, goes to script() in one call, so one
                // step's several statements run together.
                c->script(in_words_of(*engine_, m.script));
                if (m.then) m.then(*c, engine_->postgres());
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

// The highest step applied; a database with no recorded steps reads as 0, because MAX over no rows
// is NULL.
int Store::schema_version() {
    return static_cast<int>(reading([](Connection& c) {
        return to_int(c.query("SELECT MAX(version) FROM schema_migrations").at(0).at(0));
    }));
}

// Returns false, and writes nothing, when a teacher of that name already exists; the name's UNIQUE
// rule in the schema backs the check.
bool Store::add_teacher(const std::string& name, const std::string& password_hash, int64_t now) {
    return transaction([&](Connection& c) {
        if (!c.query("SELECT id FROM teachers WHERE name = $1", {sql_text(name)}).empty()) return false;
        c.query("INSERT INTO teachers (name, password_hash, created) VALUES ($1, $2, $3)",
                {sql_text(name), sql_text(password_hash), sql_int(now)});
        return true;
    });
}

// Gives the teacher's row and the stored password hash together, or nothing when no teacher has
// that name.
std::optional<std::pair<TeacherRow, std::string>> Store::teacher_password(const std::string& name) {
    return reading([&](Connection& c) -> std::optional<std::pair<TeacherRow, std::string>> {
        const auto rows = c.query("SELECT id, name, password_hash FROM teachers WHERE name = $1", {sql_text(name)});
        if (rows.empty()) return std::nullopt;
        return std::make_pair(TeacherRow{to_int(rows[0][0]), to_text(rows[0][1])}, to_text(rows[0][2]));
    });
}

// The session lasts SESSION_SECONDS from now. Only the hash of its token is stored.
void Store::add_session(const std::string& token_hash, int64_t teacher, int64_t now) {
    transaction([&](Connection& c) {
        // Old sessions go whenever a new one is made.
        c.query("DELETE FROM sessions WHERE expires <= $1", {sql_int(now)});
        c.query("INSERT INTO sessions (token_hash, teacher_id, expires) VALUES ($1, $2, $3)",
                {sql_text(token_hash), sql_int(teacher), sql_int(now + SESSION_SECONDS)});
    });
}

// A session counts only while its expiry is strictly later than now; one that expires exactly now
// is already past, as it is for add_session's delete.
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

// Returns false when no teacher has that name. Every other session of that teacher is ended, but
// the one whose token hash is keep stays signed in.
bool Store::set_password(const std::string& name, const std::string& password_hash, const std::string& keep) {
    return transaction([&](Connection& c) {
        const auto rows = c.query("UPDATE teachers SET password_hash = $1 WHERE name = $2 RETURNING id",
                                  {sql_text(password_hash), sql_text(name)});
        if (rows.empty()) return false;
        c.query("DELETE FROM sessions WHERE teacher_id = $1 AND token_hash <> $2",
                {sql_int(to_int(rows[0][0])), sql_text(keep)});
        return true;
    });
}

// Each try is first recorded as a failure, and the row's id comes back as attempt; signed_in
// removes a name's failures from that address when the password proves right. Failures older than
// a day are purged first.
Store::SignInTry Store::begin_sign_in(const std::string& name, const std::string& address, int64_t now) {
    const bool pg = engine_->postgres();
    return transaction([&](Connection& c) {
        // PostgreSQL: tries of one name from one address are counted one at a
        // time (SQLite has one writer at a time anyway).
        if (pg) c.query("SELECT pg_advisory_xact_lock(hashtextextended($1, 0))", {sql_text(name + "\n" + address)});
        c.query("DELETE FROM login_failures WHERE at <= $1", {sql_int(now - 24 * 3600)});
        SignInTry result;
        // Tries of this name from this address within the last SIGN_IN_WINDOW seconds, with the
        // time of the latest one.
        const auto pair = c.query("SELECT COUNT(*), MAX(at) FROM login_failures WHERE name = $1 AND address = $2 "
                                  "AND at > $3",
                                  {sql_text(name), sql_text(address), sql_int(now - SIGN_IN_WINDOW)});
        // Tries of any name from this address in the same window, so guessing many names from one
        // address is slowed too.
        const auto from_address = c.query("SELECT COUNT(*), MAX(at) FROM login_failures WHERE address = $1 AND at > $2",
                                          {sql_text(address), sql_int(now - SIGN_IN_WINDOW)});
        const int64_t tries = to_int(pair[0][0]);
        const int64_t all_tries = to_int(from_address[0][0]);
        int64_t wait = 0;
        // With tries = SIGN_IN_FREE_TRIES + 2, past is 2 and the delay is SIGN_IN_FIRST_WAIT × 4,
        // capped at SIGN_IN_WINDOW; the wait is what remains of that delay after the latest try.
        if (tries >= SIGN_IN_FREE_TRIES) {
            // Each try past the free ones doubles the wait after the last.
            const int64_t past = std::min<int64_t>(tries - SIGN_IN_FREE_TRIES, 16);
            // The shift is capped at 16 before the window cap is applied, so the delay stays
            // bounded however many tries there were.
            const int64_t delay = std::min<int64_t>(SIGN_IN_FIRST_WAIT << past, SIGN_IN_WINDOW);
            wait = std::max<int64_t>(wait, to_int(pair[0][1]) + delay - now);
        }
        // Past SIGN_IN_ADDRESS_TRIES from one address, each new try waits until 60 seconds after
        // that address's latest try. The larger of the two waits wins.
        if (all_tries >= SIGN_IN_ADDRESS_TRIES) wait = std::max<int64_t>(wait, to_int(from_address[0][1]) + 60 - now);
        if (wait > 0) {
            result.wait = wait;
            return result;
        }
        result.allowed = true;
        // Only an allowed try is recorded; a refused one (wait > 0) writes nothing, so waiting out
        // the delay does not lengthen it.
        result.attempt = to_int(c.query("INSERT INTO login_failures (name, address, at) VALUES ($1, $2, $3) RETURNING id",
                                        {sql_text(name), sql_text(address), sql_int(now)})
                                    .at(0)
                                    .at(0));
        return result;
    });
}

// Clears only this name's failures from this address; tries counted against the address under
// other names remain.
void Store::signed_in(const std::string& name, const std::string& address) {
    transaction([&](Connection& c) {
        c.query("DELETE FROM login_failures WHERE name = $1 AND address = $2", {sql_text(name), sql_text(address)});
    });
}

namespace {

// The column order here is the index order child_of reads: 0 id, 1 first name, 2 last name, 3
// group, 4 slot, 5 version, 6 saved, 7 lease device, 8 lease expiry.
const char* const CHILD_COLUMNS =
    "ch.id, ch.first_name, ch.last_name, ch.group_no, ch.slot, ch.version, ch.saved, ch.lease_device, "
    "ch.lease_expires";

ChildRow child_of(const SqlRow& r, int64_t now) {
    ChildRow child{to_int(r[0]), to_text(r[1]), to_text(r[2]), static_cast<int>(to_int(r[3])),
                   static_cast<int>(to_int(r[4])), to_int(r[5]), to_int(r[6]), std::nullopt};
    // A lease is shown only when a device is set and its expiry is later than now. Called with now
    // = 0, any stored lease with a positive expiry shows.
    if (r[7] && to_int(r[8]) > now) child.lease = LeaseRow{*r[7], to_int(r[8])};
    return child;
}

// True only when the class exists and belongs to this teacher. With lock_it on PostgreSQL, the
// class row stays locked until the transaction ends.
bool is_teachers_class(Connection& c, int64_t teacher, int64_t class_id, bool lock_it, bool postgres) {
    // The class row is locked (PostgreSQL; SQLite has one writer) so that two
    // changes of one roster at once do not pick the same free places.
    const std::string sql = std::string("SELECT id FROM classes WHERE id = $1 AND teacher_id = $2") +
                            (lock_it && postgres ? " FOR UPDATE" : "");
    return !c.query(sql, {sql_int(class_id), sql_int(teacher)}).empty();
}

// The same name, as a class list is matched against the roster: letters
// of either case alike.
std::string name_key(const std::string& first, const std::string& last) {
    // The tab keeps the two names apart, so "Ann" + "a" and "Anna" + "" give different keys.
    std::string key = first + '\t' + last;
    // Each byte is lowered on its own through std::tolower, taken as unsigned so that bytes above
    // 127 are valid arguments.
    for (char& ch : key) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return key;
}

} // namespace

// On PostgreSQL the teacher's row is locked first, so two adds for one teacher are counted one
// after the other and cannot both pass CLASS_LIMIT. A code already in use breaks the UNIQUE rule
// on classes.code, so the insert throws and the transaction rolls back.
std::optional<std::pair<int64_t, std::string>> Store::add_class(int64_t teacher, const std::string& name,
                                                                const std::string& code, int64_t now) {
    const char* lock = engine_->postgres() ? " FOR UPDATE" : "";
    return transaction([&](Connection& c) -> std::optional<std::pair<int64_t, std::string>> {
        c.query(std::string("SELECT id FROM teachers WHERE id = $1") + lock, {sql_int(teacher)});
        if (to_int(c.query("SELECT COUNT(*) FROM classes WHERE teacher_id = $1", {sql_int(teacher)}).at(0).at(0)) >=
            CLASS_LIMIT)
            return std::nullopt;
        const auto rows = c.query(
            "INSERT INTO classes (teacher_id, name, code, created) VALUES ($1, $2, $3, $4) RETURNING id",
            {sql_int(teacher), sql_text(name), sql_text(code), sql_int(now)});
        return std::make_pair(to_int(rows.at(0).at(0)), code);
    });
}

// Each class comes with its number of children, counted in a subquery; at most CLASS_LIMIT classes
// are listed, oldest id first.
std::vector<ClassRow> Store::classes(int64_t teacher) {
    return reading([&](Connection& c) {
        std::vector<ClassRow> out;
        for (const SqlRow& r : c.query("SELECT k.id, k.name, k.code, "
                                       "(SELECT COUNT(*) FROM children ch WHERE ch.class_id = k.id) "
                                       "FROM classes k WHERE k.teacher_id = $1 ORDER BY k.id LIMIT $2",
                                       {sql_int(teacher), sql_int(CLASS_LIMIT)}))
            out.push_back(ClassRow{to_int(r[0]), to_text(r[1]), to_text(r[2]), static_cast<int>(to_int(r[3])), {}});
        return out;
    });
}

// Rows are read with now = 0, so every stored lease with a positive expiry is reported; at most
// CHILD_LIMIT * 2 children are listed.
std::vector<ChildRow> Store::children(int64_t class_id) {
    return reading([&](Connection& c) {
        std::vector<ChildRow> out;
        for (const SqlRow& r : c.query(std::string("SELECT ") + CHILD_COLUMNS +
                                           " FROM children ch WHERE ch.class_id = $1 ORDER BY ch.group_no, ch.slot "
                                           "LIMIT $2",
                                       {sql_int(class_id), sql_int(CHILD_LIMIT * 2)}))
            out.push_back(child_of(r, 0));
        return out;
    });
}

// Only the owning teacher gets the class. Children come ordered by group and slot, so a new
// GroupRow starts whenever the group number changes: groups 1, 1, 2 give two groups with two
// children and one child.
std::optional<ClassRow> Store::class_detail(int64_t teacher, int64_t id, int64_t now) {
    return reading([&](Connection& c) -> std::optional<ClassRow> {
        const auto rows = c.query("SELECT id, name, code FROM classes WHERE id = $1 AND teacher_id = $2",
                                  {sql_int(id), sql_int(teacher)});
        if (rows.empty()) return std::nullopt;
        ClassRow k{to_int(rows[0][0]), to_text(rows[0][1]), to_text(rows[0][2]), 0, {}};
        for (const SqlRow& r : c.query(std::string("SELECT ") + CHILD_COLUMNS +
                                           " FROM children ch WHERE ch.class_id = $1 ORDER BY ch.group_no, ch.slot "
                                           "LIMIT $2",
                                       {sql_int(id), sql_int(CHILD_LIMIT * 2)})) {
            const ChildRow child = child_of(r, now);
            ++k.children;
            if (k.groups.empty() || k.groups.back().group != child.group) k.groups.push_back(GroupRow{child.group, {}});
            k.groups.back().children.push_back(child);
        }
        return k;
    });
}

// Rows go in dependency order: history, then children, then groups, then the class, so no step
// leaves a row pointing at one already gone.
bool Store::delete_class(int64_t teacher, int64_t id) {
    return transaction([&](Connection& c) {
        if (c.query("SELECT id FROM classes WHERE id = $1 AND teacher_id = $2", {sql_int(id), sql_int(teacher)})
                .empty())
            return false;
        c.query("DELETE FROM child_history WHERE child_id IN (SELECT id FROM children WHERE class_id = $1)",
                {sql_int(id)});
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

// Places each new name in the class unless the class already has that name. Names are compared by
// name_key, so case does not matter, and this includes names added earlier in the same call. A
// full class turns the name away. Otherwise it takes the first free slot of the lowest group, or
// slot 0 of a new group. Each outcome is returned by the name's index in the input list.
std::optional<Store::Added> Store::add_children(int64_t teacher, int64_t class_id, const std::vector<NewChild>& names,
                                                int64_t now) {
    const bool pg = engine_->postgres();
    return transaction([&](Connection& c) -> std::optional<Added> {
        if (!is_teachers_class(c, teacher, class_id, true, pg)) return std::nullopt;
        // (group, slot) pairs in use, existing groups, and children by name_key, all built from
        // the stored roster and kept up to date as names are added below.
        std::set<std::pair<int, int>> taken;
        std::set<int> groups;
        std::map<std::string, ChildRow> by_name;
        int count = 0;
        for (const SqlRow& r : c.query(std::string("SELECT ") + CHILD_COLUMNS +
                                           " FROM children ch WHERE ch.class_id = $1 ORDER BY ch.group_no, ch.slot",
                                       {sql_int(class_id)})) {
            const ChildRow child = child_of(r, now);
            taken.insert({child.group, child.slot});
            by_name.emplace(name_key(child.first, child.last), child);
            ++count;
        }
        for (const SqlRow& r : c.query("SELECT group_no FROM record_groups WHERE class_id = $1", {sql_int(class_id)}))
            groups.insert(static_cast<int>(to_int(r[0])));

        Added result;
        for (size_t i = 0; i < names.size(); ++i) {
            const NewChild& n = names[i];
            // The length passed includes the terminating NUL, matching how record fields of
            // NAME_SIZE bytes are converted.
            const std::string first = pc_text_to_utf8(n.first_pc.c_str(), static_cast<int>(n.first_pc.size()) + 1);
            const std::string last = pc_text_to_utf8(n.last_pc.c_str(), static_cast<int>(n.last_pc.size()) + 1);
            const auto same = by_name.find(name_key(first, last));
            if (same != by_name.end()) {
                result.matched.emplace_back(i, same->second);
                continue;
            }
            // Checked after the name match, so a name already in a full class is still reported as
            // matched rather than full.
            if (count >= CHILD_LIMIT) {
                result.full.push_back(i);
                continue;
            }
            int group = 0, slot = -1;
            // Groups are tried in ascending order, slots from 0. For example, with group 1 full
            // and slots 0 and 1 of group 2 taken, the child goes to group 2, slot 2.
            for (const int g : groups) {
                for (int s = 0; s < STUDENT_COUNT && slot < 0; ++s)
                    if (!taken.count({g, s})) {
                        group = g;
                        slot = s;
                    }
                if (slot >= 0) break;
            }
            if (slot < 0) {
                // One above the highest group, or 1 for a class with none; a record_groups row
                // with an empty file is made because children reference it by foreign key.
                group = groups.empty() ? 1 : *groups.rbegin() + 1;
                slot = 0;
                groups.insert(group);
                // The group's own file is no longer kept: each child's record is.
                c.query("INSERT INTO record_groups (class_id, group_no, records, version, saved) "
                        "VALUES ($1, $2, $3, 0, $4)",
                        {sql_int(class_id), sql_int(group), sql_blob(""), sql_int(now)});
            }
            // Version 1 and a saved time of now, matching the values inserted with the fresh
            // record below.
            ChildRow child{0, first, last, group, slot, 1, now, std::nullopt};
            child.child = to_int(c.query("INSERT INTO children (class_id, group_no, slot, first_name, last_name, "
                                         "record, version, saved) VALUES ($1, $2, $3, $4, $5, $6, 1, $7) RETURNING id",
                                         {sql_int(class_id), sql_int(group), sql_int(slot), sql_text(first),
                                          sql_text(last), sql_blob(fresh_record_text(n.first_pc, n.last_pc)),
                                          sql_int(now)})
                                     .at(0)
                                     .at(0));
            taken.insert({group, slot});
            by_name.emplace(name_key(first, last), child);
            ++count;
            result.added.push_back(child);
        }
        return result;
    });
}

// Only a child of this class whose class belongs to this teacher is removed; its history goes
// first, because history rows reference the child.
bool Store::delete_child(int64_t teacher, int64_t class_id, int64_t child) {
    return transaction([&](Connection& c) {
        const auto rows = c.query("SELECT ch.id FROM children ch JOIN classes k ON k.id = ch.class_id "
                                  "WHERE ch.id = $1 AND ch.class_id = $2 AND k.teacher_id = $3",
                                  {sql_int(child), sql_int(class_id), sql_int(teacher)});
        if (rows.empty()) return false;
        c.query("DELETE FROM child_history WHERE child_id = $1", {sql_int(child)});
        c.query("DELETE FROM children WHERE id = $1", {sql_int(child)});
        return true;
    });
}

// Grants the lease, with its token and the record's version, or reports the child busy or missing.
Store::LeaseGrant Store::take_lease(int64_t class_id, int64_t child, const std::string& device,
                                    const std::string& fresh_token, int64_t now) {
    return transaction([&](Connection& c) {
        LeaseGrant grant;
        // The same device keeps its token; a free or lapsed lease goes to
        // whoever asks; a live one of another device is left alone.
        const auto rows = c.query(
            "UPDATE children SET "
            "lease_token = CASE WHEN lease_device = $1 AND lease_token IS NOT NULL THEN lease_token ELSE $2 END, "
            "lease_device = $1, lease_expires = $3 "
            "WHERE id = $4 AND class_id = $5 "
            "AND (lease_device IS NULL OR lease_device = $1 OR lease_expires <= $6) "
            "RETURNING lease_token, version",
            {sql_text(device), sql_text(fresh_token), sql_int(now + LEASE_SECONDS), sql_int(child), sql_int(class_id),
             sql_int(now)});
        // One row updated means the lease is this device's now. For example, device B asking after
        // device A's lease has lapsed gets B's fresh token, while device A asking again during its
        // own lease keeps its old token and gets a new expiry.
        if (!rows.empty()) {
            grant.result = LeaseResult::granted;
            grant.token = to_text(rows[0][0]);
            grant.version = to_int(rows[0][1]);
            return grant;
        }
        // Nothing was updated: either no such child is in this class, or another device holds a
        // live lease.
        grant.result =
            c.query("SELECT id FROM children WHERE id = $1 AND class_id = $2", {sql_int(child), sql_int(class_id)})
                    .empty()
                ? LeaseResult::no_child
                : LeaseResult::busy;
        return grant;
    });
}

// Clears the lease only when the token matches; a wrong or old token changes nothing and reports
// nothing.
void Store::release_lease(int64_t class_id, int64_t child, const std::string& token) {
    transaction([&](Connection& c) {
        c.query("UPDATE children SET lease_device = NULL, lease_token = NULL, lease_expires = NULL "
                "WHERE id = $1 AND class_id = $2 AND lease_token = $3",
                {sql_int(child), sql_int(class_id), sql_text(token)});
    });
}

// The teacher's way to free a child: any lease is cleared, whatever its token, if the class is
// this teacher's. It returns whether a child row matched.
bool Store::drop_lease(int64_t teacher, int64_t class_id, int64_t child) {
    return transaction([&](Connection& c) {
        return !c.query("UPDATE children SET lease_device = NULL, lease_token = NULL, lease_expires = NULL "
                        "WHERE id = $1 AND class_id = $2 "
                        "AND class_id IN (SELECT id FROM classes WHERE teacher_id = $3) RETURNING id",
                        {sql_int(child), sql_int(class_id), sql_int(teacher)})
                    .empty();
    });
}

// The record is given only to the holder of a live lease: the token must match and the expiry must
// be later than now.
std::optional<Store::Record> Store::leased_record(int64_t class_id, int64_t child, const std::string& token,
                                                  int64_t now) {
    return reading([&](Connection& c) -> std::optional<Record> {
        const auto rows = c.query("SELECT record, version, saved FROM children WHERE id = $1 AND class_id = $2 "
                                  "AND lease_token = $3 AND lease_expires > $4",
                                  {sql_int(child), sql_int(class_id), sql_text(token), sql_int(now)});
        if (rows.empty()) return std::nullopt;
        return Record{to_text(rows[0][0]), to_int(rows[0][1]), to_int(rows[0][2])};
    });
}

// Checks run in a fixed order: the lease first, then the version, then the change check, and only
// then is the record written. A save from base version 4 onto stored version 4 stores version 5; a
// second save still based on 4 is then stale.
Store::SaveAnswer Store::save_record(int64_t class_id, int64_t child, const std::string& token, int64_t base_version,
                                     const std::string& record, const ChangeCheck& problem, int64_t now) {
    const char* lock = engine_->postgres() ? " FOR UPDATE" : "";
    return transaction([&](Connection& c) {
        SaveAnswer answer;
        // The row is locked while it is checked and written: the lease, the
        // version and the change are judged on what is stored at that moment.
        const auto rows = c.query(std::string("SELECT record, version, lease_token, lease_expires FROM children "
                                              "WHERE id = $1 AND class_id = $2") +
                                      lock,
                                  {sql_int(child), sql_int(class_id)});
        // No such child in this class: the answer goes back with its default result and nothing is
        // written.
        if (rows.empty()) return answer;
        answer.version = to_int(rows[0][1]);
        // A lease that is missing, belongs to another token or has lapsed (its expiry is at or
        // before now) refuses the save, and the stored version comes back in the answer.
        if (!rows[0][2] || *rows[0][2] != token || to_int(rows[0][3]) <= now) {
            answer.result = SaveResult::lease;
            return answer;
        }
        if (answer.version != base_version) {
            answer.result = SaveResult::stale;
            return answer;
        }
        const std::string stored = to_text(rows[0][0]);
        // The check sees the stored bytes and the new ones; an empty answer means the change is
        // accepted.
        answer.refused = problem(stored, record);
        if (!answer.refused.empty()) {
            answer.result = SaveResult::refused;
            return answer;
        }
        answer.result = SaveResult::saved;
        // An unchanged record only renews the lease; the version and saved time stay, so devices
        // holding the same version are not made stale.
        if (stored == record) {
            c.query("UPDATE children SET lease_expires = $1 WHERE id = $2", {sql_int(now + LEASE_SECONDS), sql_int(child)});
            return answer;
        }
        // The version goes up by one in the same statement that writes the record, and the new
        // value is returned to the saving device as its next base.
        answer.version = to_int(c.query("UPDATE children SET record = $1, version = version + 1, saved = $2, "
                                        "lease_expires = $3 WHERE id = $4 RETURNING version",
                                        {sql_blob(record), sql_int(now), sql_int(now + LEASE_SECONDS), sql_int(child)})
                                    .at(0)
                                    .at(0));
        return answer;
    });
}

// Every child's record of one group, by slot, for the owning teacher. saved is the latest save
// time among them; an unknown group gives nothing.
std::optional<Store::GroupRecords> Store::group_records(int64_t teacher, int64_t class_id, int group) {
    return reading([&](Connection& c) -> std::optional<GroupRecords> {
        if (!is_teachers_class(c, teacher, class_id, false, false)) return std::nullopt;
        if (c.query("SELECT group_no FROM record_groups WHERE class_id = $1 AND group_no = $2",
                    {sql_int(class_id), sql_int(group)})
                .empty())
            return std::nullopt;
        GroupRecords out;
        for (const SqlRow& r : c.query("SELECT slot, record, saved FROM children WHERE class_id = $1 AND group_no = $2 "
                                       "ORDER BY slot",
                                       {sql_int(class_id), sql_int(group)})) {
            out.records.emplace_back(static_cast<int>(to_int(r[0])), to_text(r[1]));
            out.saved = std::max(out.saved, to_int(r[2]));
        }
        return out;
    });
}

// Writes a group's records slot by slot: an empty record removes that slot's child and its
// history. A slot with no child gets a new child at version 1. An existing child gets the record
// and names with its version raised. names must have an entry for every slot walked.
bool Store::upload_group(int64_t teacher, int64_t class_id, int group, const std::vector<std::string>& records,
                         const std::vector<std::pair<std::string, std::string>>& names, int64_t now) {
    const bool pg = engine_->postgres();
    return transaction([&](Connection& c) {
        if (!is_teachers_class(c, teacher, class_id, true, pg)) return false;
        if (c.query("SELECT group_no FROM record_groups WHERE class_id = $1 AND group_no = $2",
                    {sql_int(class_id), sql_int(group)})
                .empty())
            return false;
        // Slots beyond the records given, or beyond STUDENT_COUNT, are not touched.
        for (int slot = 0; slot < static_cast<int>(records.size()) && slot < STUDENT_COUNT; ++slot) {
            const auto& [first, last] = names[static_cast<size_t>(slot)];
            const auto child = c.query("SELECT id FROM children WHERE class_id = $1 AND group_no = $2 AND slot = $3",
                                       {sql_int(class_id), sql_int(group), sql_int(slot)});
            if (records[static_cast<size_t>(slot)].empty()) {
                if (!child.empty()) {
                    c.query("DELETE FROM child_history WHERE child_id = $1", {sql_int(to_int(child[0][0]))});
                    c.query("DELETE FROM children WHERE id = $1", {sql_int(to_int(child[0][0]))});
                }
            } else if (child.empty()) {
                c.query("INSERT INTO children (class_id, group_no, slot, first_name, last_name, record, version, saved) "
                        "VALUES ($1, $2, $3, $4, $5, $6, 1, $7)",
                        {sql_int(class_id), sql_int(group), sql_int(slot), sql_text(first), sql_text(last),
                         sql_blob(records[static_cast<size_t>(slot)]), sql_int(now)});
            } else {
                // A device playing this child finds its next save stale, and
                // stops rather than overwrite what the teacher put here.
                c.query("UPDATE children SET first_name = $1, last_name = $2, record = $3, version = version + 1, "
                        "saved = $4 WHERE id = $5",
                        {sql_text(first), sql_text(last), sql_blob(records[static_cast<size_t>(slot)]), sql_int(now),
                         sql_int(to_int(child[0][0]))});
            }
        }
        return true;
    });
}

// Adds played lines for the child whose live lease has this token, then keeps only the newest
// HISTORY_LINES rows. It returns false, writing nothing, when the lease does not hold.
bool Store::add_history(int64_t class_id, int64_t child, const std::string& token,
                        const std::vector<std::string>& lines, int64_t now) {
    return transaction([&](Connection& c) {
        if (c.query("SELECT 1 FROM children WHERE id = $1 AND class_id = $2 AND lease_token = $3 AND lease_expires > $4",
                    {sql_int(child), sql_int(class_id), sql_text(token), sql_int(now)})
                .empty())
            return false;
        // Only the newest HISTORY_LINES are ever needed: of a larger post the
        // older lines are not stored at all.
        const size_t first = lines.size() > static_cast<size_t>(HISTORY_LINES) ? lines.size() - HISTORY_LINES : 0;
        for (size_t i = first; i < lines.size(); ++i)
            c.query("INSERT INTO child_history (child_id, line, at) VALUES ($1, $2, $3)",
                    {sql_int(child), sql_blob(lines[i]), sql_int(now)});
        // OFFSET picks the newest row just past the limit, and it and all older rows go. With a
        // limit of 3 and ids 1 to 5, the offset finds id 2, so ids 1 and 2 are removed. With too
        // few rows the subquery gives NULL and nothing is deleted.
        c.query("DELETE FROM child_history WHERE child_id = $1 AND id <= (SELECT id FROM child_history "
                "WHERE child_id = $1 ORDER BY id DESC LIMIT 1 OFFSET $2)",
                {sql_int(child), sql_int(HISTORY_LINES)});
        return true;
    });
}

// The newest HISTORY_LINES lines are chosen newest first, then put back into ascending id order,
// so they read in the order they were played.
std::vector<std::string> Store::history(int64_t child) {
    return reading([&](Connection& c) {
        std::vector<std::string> out;
        // The newest lines, in the order they were played.
        for (const SqlRow& r : c.query("SELECT line FROM (SELECT id, line FROM child_history WHERE child_id = $1 "
                                       "ORDER BY id DESC LIMIT $2) newest ORDER BY id",
                                       {sql_int(child), sql_int(HISTORY_LINES)}))
            out.push_back(to_text(r[0]));
        return out;
    });
}

} // namespace server
