// SPDX-License-Identifier: GPL-3.0-or-later
// The children's side of the school server, on SQLite and on PostgreSQL:
// each child plays their own record on a device of their own, a device may
// change only what playing changes, a child's history is theirs and bounded,
// and a save the database cannot keep is never answered as kept.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "options/options.h"
#include "records/records_bytes.h"
#include "server_fixture.h"

namespace play_test {

using server_fixture::device_file;
using server_fixture::fresh_record;
using server_fixture::Json;
using server_fixture::play_set;
using server_fixture::Reply;
using server_fixture::RunningServer;
using server_fixture::same_record;
using server_fixture::table_of;
using server_fixture::Teacher;

// Each test gets its own server on the engine named by the parameter, with the teacher ann signed
// in and a class of four children. Tests read children by first name through child().
class ServerPlay : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        // A skip in SetUp also stops the test body, so no test here runs against PostgreSQL
        // without a connection string.
        if (GetParam() == "postgres" && !server_fixture::postgres_conninfo()) GTEST_SKIP() << server_fixture::skip_message();
        s = std::make_unique<RunningServer>(GetParam());
        // Signing in comes first because make_class acts as ann, using her cookie and CSRF token.
        ann = s->sign_in("ann");
        // The next test expects these four to fill group 1 with Ann, Bo and Cy in places 0 to 2,
        // and to put Dee alone at place 0 of group 2.
        std::tie(room, code) = s->make_class(ann, "Room 4", "Ann,Lee\nBo,Park\nCy,Diaz\nDee,Ng\n");
    }
    // Gives 0 when the class has no child of that first name, so a misspelt name yields requests
    // for child 0.
    int64_t child(const std::string& first) { return s->child_id(room, first); }

    std::unique_ptr<RunningServer> s;
    Teacher ann;
    int64_t room = 0;
    std::string code;
};

// A tapped name gives the device a records file whose first record is that
// child, whatever their place in the group, so that the program's own
// sign-in asks about them first; the other two places are fresh and empty.
TEST_P(ServerPlay, ATappedChildIsTheFilesFirstRecord) {
    struct Case {
        const char* first;
        const char* last;
        int group, slot;
    };
    // group and slot say where the teacher's file of a group holds the child. Dee, the fourth
    // child, is expected in group 2, place 0, yet her own file must still open with her.
    const Case cases[] = {{"Ann", "Lee", 1, 0}, {"Bo", "Park", 1, 1}, {"Cy", "Diaz", 1, 2}, {"Dee", "Ng", 2, 0}};
    for (const Case& c : cases) {
        const int64_t id = child(c.first);
        // Each child is leased by a device of its own name, so no lease here is refused for being
        // held by another device.
        const std::string token = s->lease(code, id, std::string("tab-") + c.first);
        ASSERT_FALSE(token.empty()) << c.first;
        const Reply r = s->load(code, id, token);
        ASSERT_EQ(r.status, 200) << c.first;
        // The body's bytes are copied into a byte vector because is_records_file takes one.
        EXPECT_TRUE(is_records_file(std::vector<uint8_t>(r.body.begin(), r.body.end()))) << c.first;
        const StudentTable t = table_of(r.body);
        EXPECT_EQ(pc_text_to_utf8(t.records[0].first_name, NAME_SIZE), c.first);
        EXPECT_EQ(pc_text_to_utf8(t.records[0].last_name, NAME_SIZE), c.last);
        // The first record is compared whole, not only by its names: a child who has never played
        // must come back as a freshly named record.
        EXPECT_TRUE(same_record(t.records[0], server_fixture::named_record(c.first, c.last))) << c.first;
        EXPECT_TRUE(same_record(t.records[1], fresh_record())) << c.first;
        EXPECT_TRUE(same_record(t.records[2], fresh_record())) << c.first;
        // The version a load reports is the one the store holds, which is the base a later save
        // must send.
        EXPECT_EQ(r.header("Tallybrook-Version"), std::to_string(s->stored(room, id).version));
        // The teacher's file of the group still holds the child in their place.
        const std::string group = s->call("GET", "/api/teacher/classes/" + std::to_string(room) + "/groups/" +
                                                     std::to_string(c.group) + "/records",
                                          s->as(ann, false))
                                      .body;
        // Loading one child's file leaves the teacher's group file unchanged: the child is still
        // found at their own place in it.
        EXPECT_EQ(server_fixture::first_name_in(group, c.slot), c.first);
    }
}

// The three children of one group play at once on three devices; each
// keeps only their own progress.
TEST_P(ServerPlay, AGroupPlaysAtOnceEachOnTheirOwnRecord) {
    struct Player {
        const char* first;
        int slot;
        int saves = 0;
        std::string failure;
    };
    // Each player plays a different activity, so progress saved into the wrong child's record
    // would show up in a slot that should stay at zero.
    Player players[] = {{"Ann", SLOT_ADD, 0, ""}, {"Bo", SLOT_SUBTRACT, 0, ""}, {"Cy", SLOT_MULTIPLY, 0, ""}};
    constexpr int SETS = 6;
    std::vector<std::thread> devices;
    for (Player& p : players)
        devices.emplace_back([&, id = child(p.first)] {
            const std::string token = s->lease(code, id, std::string("tab-") + p.first);
            // A thread cannot end the test with ASSERT, so it writes the reason into p.failure and
            // returns; the main thread checks it after join.
            if (token.empty()) return void(p.failure = "no lease");
            const Reply loaded = s->load(code, id, token);
            if (loaded.status != 200) return void(p.failure = "not loaded: " + loaded.body);
            StudentRecord record = table_of(loaded.body).records[0];
            // The base of each save is the version the previous answer gave, so the saves form an
            // unbroken chain from the loaded version.
            int64_t version = std::stoll(loaded.header("Tallybrook-Version"));
            for (int set = 0; set < SETS; ++set) {
                // Each set plays four problems with three right and no level change. After SETS =
                // 6 sets the own slot holds tried 24 and right 18.
                play_set(record, p.slot, 3, false);
                const Reply r = s->save(code, id, token, version, device_file(record));
                if (r.status != 200) return void(p.failure = "save " + std::to_string(set) + ": " + r.body);
                version = r.json()["version"].get<int64_t>();
                ++p.saves;
            }
        });
    for (std::thread& t : devices) t.join();
    for (const Player& p : players) {
        EXPECT_EQ(p.failure, "") << p.first;
        EXPECT_EQ(p.saves, SETS) << p.first;
        const StudentRecord stored = s->stored(room, child(p.first)).record();
        EXPECT_EQ(pc_text_to_utf8(stored.first_name, NAME_SIZE), p.first);
        for (int slot = 0; slot < ACTIVITY_ROWS; ++slot) {
            const bool own = slot == p.slot;
            // Any nonzero count outside the player's own slot would mean another device's set
            // landed in this record.
            EXPECT_EQ(stored.progress[slot].tried, own ? 4 * SETS : 0) << p.first << ", slot " << slot;
            EXPECT_EQ(stored.progress[slot].right, own ? 3 * SETS : 0) << p.first << ", slot " << slot;
        }
    }
    // A fourth device asking for one of them is told to wait; Dee, of the
    // next group, plays meanwhile.
    EXPECT_TRUE(s->lease(code, child("Bo"), "tab-x").empty());
    // tab-x was just refused Bo, who is still leased to tab-Bo. It is granted Dee, so the refusal
    // concerned that child, not the device.
    EXPECT_FALSE(s->lease(code, child("Dee"), "tab-x").empty());
}

// What a device may change: the progress that playing makes, forwards only.
TEST_P(ServerPlay, ADeviceChangesOnlyWhatPlayingChanges) {
    const int64_t id = child("Ann");
    const std::string token = s->lease(code, id, "tab-a");
    ASSERT_FALSE(token.empty());
    // Two sets of Add (one passed) and two of Counting (both passed) first.
    StudentRecord stored = s->stored(room, id).record();
    play_set(stored, SLOT_ADD, 2, false);
    // The second Add set passes and raises the level. The baseline Add counts are then tried 8 and
    // right 6, the numbers the refused changes below work from.
    play_set(stored, SLOT_ADD, 4, true);
    play_set(stored, SLOT_COUNTING, 4, true);
    play_set(stored, SLOT_COUNTING, 4, true);
    // The base comes from the store, since the child has not saved before this.
    Reply r = s->save(code, id, token, s->stored(room, id).version, device_file(stored));
    ASSERT_EQ(r.status, 200) << r.body;
    int64_t version = r.json()["version"].get<int64_t>();

    using Change = std::function<void(StudentRecord&)>;
    struct Refused {
        const char* what;
        Change change;
    };
    // Each refused change is made on a copy of the accepted record, so every case differs from the
    // stored one by that change alone.
    const Refused refused[] = {
        {"a level out of its table",
         [](StudentRecord& x) {
             play_set(x, SLOT_ADD, 4, false);
             // A set is played first so the counts stay valid and only the level is out of range.
             x.progress[SLOT_ADD].level = 32767;
         }},
        {"Counting above its table", [](StudentRecord& x) { x.progress[SLOT_COUNTING].level = 7; }},
        {"a level of 0", [](StudentRecord& x) { x.progress[SLOT_COUNTING].level = 0; }},
        {"right above tried", [](StudentRecord& x) { play_set(x, SLOT_ADD, 5, false); }},
        {"tried not whole sets", [](StudentRecord& x) { x.progress[SLOT_ADD].tried += 3; }},
        {"counts lower", [](StudentRecord& x) {
             // Taking one whole set away keeps tried a multiple of four and right no larger than
             // tried: tried goes from 8 to 4 and right from 6 to 2. Only the counts going
             // backwards is left to refuse.
             x.progress[SLOT_ADD].tried -= 4;
             x.progress[SLOT_ADD].right -= 4;
         }},
        {"right lower", [](StudentRecord& x) {
             play_set(x, SLOT_ADD, 0, false);
             // After a set with none right, right stays at 6 and tried rises to 12. Taking one off
             // gives right 5, lower than the stored 6.
             x.progress[SLOT_ADD].right -= 1;
         }},
        {"name changed", [](StudentRecord& x) { std::strcpy(x.first_name, "Eve"); }},
        {"last name changed", [](StudentRecord& x) { std::strcpy(x.last_name, "Lea"); }},
        {"name without its end byte", [](StudentRecord& x) { std::memset(x.first_name, 'A', NAME_SIZE); }},
        {"word-problem names changed", [](StudentRecord& x) { std::strcpy(x.word_problem_names[0], "Rex"); }},
        {"encouraging words changed", [](StudentRecord& x) { std::strcpy(x.encouraging_words[3], "Meh"); }},
        {"spare words changed", [](StudentRecord& x) { x.spare_a = 7; }},
        {"a level jump without sets", [](StudentRecord& x) { x.progress[SLOT_SUBTRACT].level += 1; }},
        {"two levels in one set", [](StudentRecord& x) {
             play_set(x, SLOT_ADD, 4, true);
             // A passing set may raise the level by one. The extra raise here is refused, unlike
             // the multiplication drill's case below.
             x.progress[SLOT_ADD].level++;
         }},
        {"a level down", [](StudentRecord& x) {
             play_set(x, SLOT_ADD, 4, false);
             x.progress[SLOT_ADD].level--;
         }},
        {"another child's record", [](StudentRecord& x) { x = server_fixture::named_record("Bo", "Park"); }},
    };
    // Snapshot of the stored bytes; no refused save may change them or the version.
    const std::string before = s->stored(room, id).bytes;
    for (const Refused& c : refused) {
        StudentRecord changed = stored;
        c.change(changed);
        r = s->save(code, id, token, version, device_file(changed));
        EXPECT_EQ(r.status, 422) << c.what << ": " << r.body;
        EXPECT_EQ(r.code(), "refused") << c.what;
        // rfind with position 0 returns 0 only when the message starts with the given sentence.
        EXPECT_EQ(r.json().value("error", "").rfind("The school server did not keep this save. ", 0), 0u)
            << c.what << ": " << r.body;
        EXPECT_EQ(s->stored(room, id).bytes, before) << c.what << ": nothing is stored";
        EXPECT_EQ(s->stored(room, id).version, version) << c.what;
    }

    struct Accepted {
        const char* what;
        Change change;
        bool new_version;
    };
    // Unlike the refused list, these changes build on one another. Each is applied to stored
    // itself, so each save's base is the version the previous one returned.
    const Accepted accepted[] = {
        {"a passing set raises the level by one", [](StudentRecord& x) { play_set(x, SLOT_ADD, 4, true); }, true},
        {"a failed set keeps the level", [](StudentRecord& x) { play_set(x, SLOT_SUBTRACT, 1, false); }, true},
        {"the multiplication drill's set may add one more",
         [](StudentRecord& x) {
             play_set(x, SLOT_MULTIPLY, 4, true);
             // The multiplication drill alone is expected to accept one more level on top of the
             // one its passing set earns.
             x.progress[SLOT_MULTIPLY].level++;
         }, true},
        {"Counting put back to 2", [](StudentRecord& x) { x.progress[SLOT_COUNTING].level = 2; }, true},
        {"sets played offline saved at once",
         [](StudentRecord& x) {
             play_set(x, SLOT_TELL_TIME, 4, true);
             play_set(x, SLOT_TELL_TIME, 1, false);
             // Three sets sent in one save are accepted: each of the two passing sets raises Tell
             // Time by one level.
             play_set(x, SLOT_TELL_TIME, 4, true);
         },
         true},
        {"a save identical to the stored one", [](StudentRecord&) {}, false},
    };
    for (const Accepted& c : accepted) {
        c.change(stored);
        r = s->save(code, id, token, version, device_file(stored));
        ASSERT_EQ(r.status, 200) << c.what << ": " << r.body;
        const int64_t now = r.json()["version"].get<int64_t>();
        // From version v, a changing save answers v + 1. The identical save answers v again, so an
        // unchanged record does not advance the version.
        EXPECT_EQ(now, c.new_version ? version + 1 : version) << c.what;
        version = now;
        EXPECT_TRUE(same_record(s->stored(room, id).record(), stored)) << c.what;
        EXPECT_EQ(s->stored(room, id).version, version) << c.what;
    }

    // The file's other two places are the device's own (a name typed at its
    // sign-in): they are not taken, and the next load gives fresh ones.
    StudentTable typed{};
    typed.records[0] = stored;
    typed.records[1] = server_fixture::named_record("Zed", "Typed");
    typed.records[2] = fresh_record();
    // The second place holds a name typed on the device, with a played set; the server keeps only
    // place 0.
    play_set(typed.records[1], SLOT_ADD, 4, true);
    r = s->save(code, id, token, version, server_fixture::file_of(typed));
    ASSERT_EQ(r.status, 200) << r.body;
    // The version stays the same because place 0 matches what is stored, so the server treats the
    // save as identical.
    EXPECT_EQ(r.json()["version"], version);
    // The next load again gives the stored record first and fresh records after it; the typed
    // place is not handed back.
    EXPECT_EQ(s->load(code, id, token).body, device_file(stored));
    EXPECT_EQ(s->call("GET", "/api/play/" + code).body.find("Zed"), std::string::npos);
    const std::string group =
        s->call("GET", "/api/teacher/classes/" + std::to_string(room) + "/groups/1/records", s->as(ann, false)).body;
    // Zed appears neither in the play listing nor in the teacher's file of group 1.
    EXPECT_EQ(group.find("Zed"), std::string::npos);
}

// A child's history holds only the lines of their own sets, at most
// HISTORY_LINES of them, the newest.
TEST_P(ServerPlay, HistoryKeepsOwnLinesBounded) {
    const int64_t ann_id = child("Ann"), bo_id = child("Bo");
    const std::string ann_lease = s->lease(code, ann_id, "tab-a"), bo_lease = s->lease(code, bo_id, "tab-b");
    const auto line = [](const std::string& time, const std::string& record, const std::string& name,
                         const std::string& rest) { return time + "\t" + record + "\t" + name + "\tAdd\t" + rest; };
    const std::string t = "2027-01-15T12:00:00+00:00";
    // A name that makes the line exactly 255 bytes long, and one 256.
    const std::string base = line(t, "1", "", "1\t2\t4\t4");
    // base is the line with an empty name, so padding the name by 255 − base.size() bytes makes
    // the line exactly 255 bytes long. The count leaves out the newline.
    const std::string longest = line(t, "1", std::string(255 - base.size(), 'n'), "1\t2\t4\t4");
    const std::string too_long = line(t, "1", std::string(256 - base.size(), 'n'), "1\t2\t4\t4");
    ASSERT_EQ(longest.size(), 255u);
    struct Kind {
        const char* what;
        std::string text;
        bool kept;
    };
    // Only well-formed lines of the file's first place are expected to be kept, in the order they
    // were posted.
    const Kind kinds[] = {
        {"a set of this child", line(t, "1", "Ann Lee", "1\t2\t4\t4"), true},
        {"a set of the file's second place", line(t, "2", "Zed Typed", "1\t2\t4\t4"), false},
        {"a set of the file's third place", line(t, "3", "Zed Typed", "1\t1\t1\t4"), false},
        {"a note", "# time\trecord\tname\tactivity\tlevel before\tlevel after\tright\tproblems", false},
        {"seven fields", line(t, "1", "Ann Lee", "1\t2\t4"), false},
        {"right above the problems", line(t, "1", "Ann Lee", "1\t2\t5\t4"), false},
        {"no time", line("yesterday", "1", "Ann Lee", "1\t2\t4\t4"), false},
        {"an empty line", "", false},
        {"a line of 255 bytes", longest, true},
        {"a line of 256 bytes", too_long, false},
        {"another set of this child", line(t, "1", "Ann Lee", "2\t2\t1\t4"), true},
    };
    std::string body;
    std::vector<std::string> kept;
    for (const Kind& k : kinds) {
        body += k.text + "\n";
        // The expected history keeps each line's trailing newline, as the store returns it.
        if (k.kept) kept.push_back(k.text + "\n");
    }
    // The post is answered 204 even though most of its lines are dropped.
    ASSERT_EQ(s->post_history(code, ann_id, ann_lease, body).status, 204);
    EXPECT_EQ(s->store->history(ann_id), kept);

    // Bo's history, posted 900 lines at a time: only the newest 2000 stay.
    constexpr int POSTS = 3, PER_POST = 900;
    std::vector<std::string> all;
    for (int post = 0; post < POSTS; ++post) {
        std::string text;
        for (int i = 0; i < PER_POST; ++i) {
            // Timestamps one second apart, starting at 1800000000, make every line distinct and
            // ordered. right cycles from 0 to 4 of four problems.
            const std::time_t when = 1800000000 + static_cast<std::time_t>(all.size());
            std::tm utc{};
            gmtime_r(&when, &utc);
            char stamp[40];
            std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S+00:00", &utc);
            all.push_back(line(stamp, "1", "Bo Park", "1\t1\t" + std::to_string(all.size() % 5) + "\t4") + "\n");
            text += all.back();
        }
        ASSERT_EQ(s->post_history(code, bo_id, bo_lease, text).status, 204) << "post " << post;
    }
    const std::vector<std::string> bo = s->store->history(bo_id);
    // 3 × 900 = 2700 lines were posted, so with a bound of 2000 the oldest 700 are gone and the
    // front is all[700].
    ASSERT_EQ(bo.size(), static_cast<size_t>(server::HISTORY_LINES));
    EXPECT_EQ(bo.front(), all[all.size() - server::HISTORY_LINES]);
    EXPECT_EQ(bo.back(), all.back());
    EXPECT_EQ(bo, std::vector<std::string>(all.end() - server::HISTORY_LINES, all.end()));
    // Bo's trimming leaves Ann's two kept lines untouched.
    EXPECT_EQ(s->store->history(ann_id), kept) << "one child's bound takes nothing of another's";
    // The report of a class with a full history still comes.
    const Reply report = s->call("GET", "/api/teacher/classes/" + std::to_string(room) + "/report", s->as(ann, false));
    EXPECT_EQ(report.status, 200);
    // The report counts all 2000 kept sets. Every one of Bo's lines is at level 1 before and
    // after, hence "level 1 to 1".
    EXPECT_TRUE(std::regex_search(report.body, std::regex("<title>2000 sets (on|from) [^<]*: level 1 to 1 of \\d</title>")));
}

// The test names take the engine name as their suffix, so the two runs can be told apart.
INSTANTIATE_TEST_SUITE_P(Engines, ServerPlay, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return info.param; });

// The SQLite file removed, or another file put in its place, while the
// server runs: a save is answered 503, never 200, and is written nowhere.
TEST(ServerSqliteFile, AFileRemovedOrReplacedTakesNoSave) {
    struct Case {
        const char* what;
        std::function<void(const std::filesystem::path&)> act;
        const char* said;
    };
    const Case cases[] = {
        {"removed", [](const std::filesystem::path& file) { std::filesystem::remove(file); }, "was removed"},
        {"replaced",
         [](const std::filesystem::path& file) {
             const std::filesystem::path copy = file.string() + ".copy";
             std::filesystem::copy_file(file, copy);
             // The copy is renamed over the original: the path holds the same contents but is a
             // different file from the one the server opened.
             std::filesystem::rename(copy, file);
         },
         "was replaced"},
    };
    for (const Case& c : cases) {
        // Each case starts a fresh server, because the previous case left its database file
        // removed or replaced.
        RunningServer s("sqlite");
        const Teacher ann = s.sign_in("ann");
        const auto [room, code] = s.make_class(ann, "Room 4", "Ann,Lee\nBo,Park\n");
        const int64_t id = s.child_id(room, "Ann"), bo = s.child_id(room, "Bo");
        const std::string token = s.lease(code, id, "tab-a");
        StudentRecord record = s.stored(room, id).record();
        play_set(record, SLOT_ADD, 4, true);
        // Base 1 is the version of a child who has never saved; this save makes version 2, the
        // base of the saves that follow.
        Reply r = s.save(code, id, token, 1, device_file(record));
        ASSERT_EQ(r.status, 200) << c.what << ": " << r.body;

        // Capture starts before the file is touched, so everything the server writes to stderr
        // about the change is collected.
        testing::internal::CaptureStderr();
        c.act(std::filesystem::path(s.database->dir) / "tallybrook.sqlite3");
        std::vector<int> answers;
        for (int set = 0; set < 3; ++set) {
            play_set(record, SLOT_SUBTRACT, 2, false);
            // Each save asks for 503 with code "unavailable". None may answer 200, because the
            // write would land in a file the server no longer shares with its path.
            r = s.save(code, id, token, 2, device_file(record));
            answers.push_back(r.status);
            EXPECT_EQ(r.code(), "unavailable") << c.what << ": " << r.body;
        }
        const std::string bo_path = "/api/play/" + code + "/children/" + std::to_string(bo) + "/lease";
        // A lease for another child fails the same way, so the failure covers more than Ann's
        // saves.
        const std::string lease = s.call("POST", bo_path, {}, "{\"device\":\"tab-b\"}").body;
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(answers, (std::vector<int>{503, 503, 503})) << c.what;
        // Parsing without exceptions keeps a non-JSON answer from throwing here; the body is
        // printed when the check fails.
        EXPECT_EQ(Json::parse(lease, nullptr, false).value("code", ""), "unavailable") << c.what << ": " << lease;
        // stderr must name what happened to the file, "was removed" or "was replaced".
        EXPECT_NE(said.find(c.said), std::string::npos) << c.what << ": " << said;
    }
}

} // namespace play_test
