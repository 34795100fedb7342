// SPDX-License-Identifier: GPL-3.0-or-later
// What the school server keeps: teachers and their sessions, classes with
// their rosters, and each group's records file with its version, lease and
// history. One interface over either engine; every change is one
// transaction, so a killed server leaves each group's file as it was before
// or after a save, byte for byte.
//
// Times are seconds since 1970, given by the caller (`now`): the server
// passes its clock, the tests a clock they move.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "server/database.h"

namespace server {

struct ChildRow {
    int64_t child = 0;
    std::string first, last;   // UTF-8, as the records file's names read
    int group = 0;
    int slot = 0;
};

struct LeaseRow {
    std::string device;
    int64_t expires = 0;
};

struct GroupRow {
    int group = 0;
    int64_t version = 0;
    int64_t saved = 0;
    std::optional<LeaseRow> lease;   // only a live one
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

// A name as the records file holds it (PC character set bytes) and as the
// roster shows it (UTF-8).
struct NewChild {
    std::string first_pc, last_pc;
};

enum class LeaseResult { granted, busy, no_group };
enum class SaveResult { saved, stale, lease, no_group };

// How long a lease lives without a renew or a save.
constexpr int64_t LEASE_SECONDS = 300;
// A teacher's session, from sign-in.
constexpr int64_t SESSION_SECONDS = 12 * 3600;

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
    // Failures within the window for the name and for the address, and the
    // time of the oldest one counted.
    struct Failures {
        int by_name = 0, by_address = 0;
        int64_t oldest = 0;
    };
    Failures recent_failures(const std::string& name, const std::string& address, int64_t since);
    void add_failure(const std::string& name, const std::string& address, int64_t now);
    void clear_failures(const std::string& name);

    // Classes, scoped to their teacher.
    std::pair<int64_t, std::string> add_class(int64_t teacher, const std::string& name, const std::string& code,
                                              int64_t now);
    std::vector<ClassRow> classes(int64_t teacher);
    std::optional<ClassRow> class_detail(int64_t teacher, int64_t id, int64_t now);
    bool delete_class(int64_t teacher, int64_t id);
    // The class of a code, for the children's side (no teacher).
    std::optional<ClassRow> class_by_code(const std::string& code);
    std::vector<ChildRow> children(int64_t class_id);

    // New children fill the free slots of groups not playing now, then new
    // groups; each group file changed gets the names and a new version.
    // Empty when the class is not the teacher's.
    std::optional<std::vector<ChildRow>> add_children(int64_t teacher, int64_t class_id,
                                                      const std::vector<NewChild>& names, int64_t now);
    // The child's record is made fresh; false when no such child.
    bool delete_child(int64_t teacher, int64_t class_id, int64_t child, int64_t now);

    // Leases (the class is known by now, by its code or its teacher).
    struct LeaseGrant {
        LeaseResult result = LeaseResult::no_group;
        std::string token;
        int64_t version = 0;
    };
    LeaseGrant take_lease(int64_t class_id, int group, const std::string& device, const std::string& fresh_token,
                          int64_t now);
    void release_lease(int64_t class_id, int group, const std::string& token);
    bool drop_lease(int64_t teacher, int64_t class_id, int group);
    bool lease_is_live(int64_t class_id, int group, const std::string& token, int64_t now);

    // Records.
    struct Records {
        std::string bytes;
        int64_t version = 0;
        int64_t saved = 0;
    };
    std::optional<Records> records(int64_t class_id, int group);
    struct SaveAnswer {
        SaveResult result = SaveResult::no_group;
        int64_t version = 0;
    };
    // A child's save: only with the live lease and on the current version;
    // renews the lease.
    SaveAnswer save_records(int64_t class_id, int group, const std::string& token, int64_t base_version,
                            const std::string& bytes, int64_t now);
    // The teacher's upload: the roster follows the file's names (`names`:
    // the three records' first and last names, UTF-8, empty first name for
    // an empty record).
    std::optional<int64_t> upload_records(int64_t teacher, int64_t class_id, int group, const std::string& bytes,
                                          const std::vector<std::pair<std::string, std::string>>& names,
                                          int64_t now);
    bool add_history(int64_t class_id, int group, const std::string& token, const std::string& lines, int64_t now);
    std::string history(int64_t class_id, int group);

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
