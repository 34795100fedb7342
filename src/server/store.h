// SPDX-License-Identifier: GPL-3.0-or-later
// What the school server keeps: teachers and their sessions, classes with
// their rosters, and each child's record with its version, lease and
// history. One interface over either engine; every change is one
// transaction, so a killed server leaves each child's record as it was
// before or after a save, byte for byte.
//
// Times are seconds since 1970, given by the caller (`now`): the server
// passes its clock, the tests a clock they move.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "server/database.h"

namespace server {

struct LeaseRow {
    std::string device;
    int64_t expires = 0;
};

// A child of a class. Each child has a record of their own (the 508 bytes
// the records file holds for a child), with its version and its lease: a
// device plays one child, so every child of a class can play at once. The
// group and place say where the record stands in a records file for the
// desktop (three children to a file).
struct ChildRow {
    int64_t child = 0;
    std::string first, last;   // UTF-8, as the records file's names read
    int group = 0;
    int slot = 0;
    int64_t version = 0;
    int64_t saved = 0;
    std::optional<LeaseRow> lease;   // only a live one
};

struct GroupRow {
    int group = 0;
    std::vector<ChildRow> children;
};

struct ClassRow {
    int64_t id = 0;
    std::string name, code;
    int children = 0;
    std::vector<GroupRow> groups;   // filled by class_detail only
};

struct TeacherRow {
    int64_t id = 0;
    std::string name;
};

// A name as the records file holds it (PC character set bytes).
struct NewChild {
    std::string first_pc, last_pc;
};

enum class LeaseResult { granted, busy, no_child };
enum class SaveResult { saved, stale, lease, refused, no_child };

// How long a lease lives without a renew or a save.
constexpr int64_t LEASE_SECONDS = 300;
// A teacher's session, from sign-in.
constexpr int64_t SESSION_SECONDS = 12 * 3600;
// What the server keeps at most: the oldest lines of a child's history go
// first (a line is at most HISTORY_LINE_BYTES), so a child's history and the
// class report's time stay bounded.
constexpr int HISTORY_LINES = 2000;
constexpr size_t HISTORY_LINE_BYTES = 256;
// Sign-in: a name may be tried SIGN_IN_FREE_TRIES times from one address
// within the window; then each further try waits, twice as long each time,
// from SIGN_IN_FIRST_WAIT up to the window. The same name from another
// address is not slowed. One address trying many names is slowed after
// SIGN_IN_ADDRESS_TRIES, to a try a minute.
constexpr int64_t SIGN_IN_WINDOW = 15 * 60;
constexpr int64_t SIGN_IN_FREE_TRIES = 5;
constexpr int64_t SIGN_IN_FIRST_WAIT = 30;
constexpr int64_t SIGN_IN_ADDRESS_TRIES = 30;
constexpr int CLASS_LIMIT = 100;      // classes of one teacher
constexpr int CHILD_LIMIT = 60;       // children of one class

class Store {
public:
    // The schema is brought up to date here (numbered migrations, each in
    // its own transaction). Throws DatabaseError when it cannot be.
    explicit Store(std::unique_ptr<Engine> engine);
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    int schema_version();

    // Teachers, sessions and failed sign-ins.
    bool add_teacher(const std::string& name, const std::string& password_hash, int64_t now);
    std::optional<std::pair<TeacherRow, std::string>> teacher_password(const std::string& name);
    void add_session(const std::string& token_hash, int64_t teacher, int64_t now);
    std::optional<TeacherRow> session_teacher(const std::string& token_hash, int64_t now);
    void drop_session(const std::string& token_hash);
    // A new password; every session of the teacher but `keep` (a session
    // token's hash, or "") ends. False when there is no such teacher.
    bool set_password(const std::string& name, const std::string& password_hash, const std::string& keep);

    // Sign-in tries. A try is counted before its password is looked at, in
    // one transaction with the count that allows it, so that tries made at
    // once cannot all pass the limit: `allowed` false says how long to wait.
    // A right password takes the try back (`signed_in`); a wrong one leaves
    // it counted.
    struct SignInTry {
        bool allowed = false;
        int64_t wait = 0;       // seconds, when not allowed
        int64_t attempt = 0;    // the try's row, when allowed
    };
    SignInTry begin_sign_in(const std::string& name, const std::string& address, int64_t now);
    void signed_in(const std::string& name, const std::string& address);

    // Classes, scoped to their teacher. Empty when the teacher has
    // CLASS_LIMIT classes already.
    std::optional<std::pair<int64_t, std::string>> add_class(int64_t teacher, const std::string& name,
                                                             const std::string& code, int64_t now);
    std::vector<ClassRow> classes(int64_t teacher);
    std::optional<ClassRow> class_detail(int64_t teacher, int64_t id, int64_t now);
    bool delete_class(int64_t teacher, int64_t id);
    // The class of a code, for the children's side (no teacher).
    std::optional<ClassRow> class_by_code(const std::string& code);
    std::vector<ChildRow> children(int64_t class_id);

    // New children fill the free places of the groups, then new groups. A
    // name the class has already (or that came earlier in `names`) is not
    // added again: it is matched to that child. Empty when the class is not
    // the teacher's.
    struct Added {
        std::vector<ChildRow> added;
        std::vector<std::pair<size_t, ChildRow>> matched;   // index in `names`, the child it is
        std::vector<size_t> full;                            // not added: the class has CHILD_LIMIT children
    };
    std::optional<Added> add_children(int64_t teacher, int64_t class_id, const std::vector<NewChild>& names,
                                      int64_t now);
    // The child, their record and their history are gone; false when no such child.
    bool delete_child(int64_t teacher, int64_t class_id, int64_t child);

    // Leases on one child's record (the class is known by now, by its code
    // or its teacher).
    struct LeaseGrant {
        LeaseResult result = LeaseResult::no_child;
        std::string token;
        int64_t version = 0;
    };
    LeaseGrant take_lease(int64_t class_id, int64_t child, const std::string& device, const std::string& fresh_token,
                          int64_t now);
    void release_lease(int64_t class_id, int64_t child, const std::string& token);
    bool drop_lease(int64_t teacher, int64_t class_id, int64_t child);

    // A child's record (508 bytes) with its version, for the holder of the
    // live lease; empty when the lease is not theirs or there is no child.
    struct Record {
        std::string bytes;
        int64_t version = 0;
        int64_t saved = 0;
    };
    std::optional<Record> leased_record(int64_t class_id, int64_t child, const std::string& token, int64_t now);
    struct SaveAnswer {
        SaveResult result = SaveResult::no_child;
        int64_t version = 0;
        std::string refused;   // why, for SaveResult::refused
    };
    // A device's save: only with the live lease and on the current version,
    // and only what `problem(stored, saved)` finds nothing wrong with (it
    // returns why not). Renews the lease; the version moves only when the
    // record changed.
    using ChangeCheck = std::function<std::string(const std::string& stored, const std::string& saved)>;
    SaveAnswer save_record(int64_t class_id, int64_t child, const std::string& token, int64_t base_version,
                           const std::string& record, const ChangeCheck& problem, int64_t now);

    // A group's records for the teacher: the children in their places.
    struct GroupRecords {
        std::vector<std::pair<int, std::string>> records;   // place, 508 bytes
        int64_t saved = 0;
    };
    std::optional<GroupRecords> group_records(int64_t teacher, int64_t class_id, int group);
    // The teacher's upload of a group's records file: the group's places
    // follow the file (`records`: three records of 508 bytes, "" for an
    // empty one; `names` their UTF-8 first and last names). False when the
    // group is not the teacher's.
    bool upload_group(int64_t teacher, int64_t class_id, int group, const std::vector<std::string>& records,
                      const std::vector<std::pair<std::string, std::string>>& names, int64_t now);

    // A child's history: lines for their own record, with the live lease.
    bool add_history(int64_t class_id, int64_t child, const std::string& token, const std::vector<std::string>& lines,
                     int64_t now);
    std::vector<std::string> history(int64_t child);

private:
    std::unique_ptr<Engine> engine_;
    std::mutex idle_mutex_;
    std::vector<std::unique_ptr<Connection>> idle_;
    std::unique_ptr<Connection> borrow();
    void give_back(std::unique_ptr<Connection> connection);
    template <typename F>
    auto transaction(F&& work, bool write = true);
    template <typename F>
    auto reading(F&& work) { return transaction(std::forward<F>(work), false); }
    void migrate();
};

} // namespace server
