// SPDX-License-Identifier: GPL-3.0-or-later
// The real tallybrook-server killed (SIGKILL) again and again while devices
// save as fast as they can, one device per child, each save a set played as
// the program plays it: after each restart every child's record is exactly
// the one sent for its version, and no answered save is lost. On SQLite and,
// with TALLYBROOK_TEST_POSTGRES, on PostgreSQL.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <random>
#include <regex>
#include <thread>

#include "options/options.h"
#include "server_fixture.h"
#include "support/subprocess.h"
#include "support/test_paths.h"

namespace {

using server_fixture::json_field;

constexpr int KILLS = 20;
constexpr int CHILDREN = 5;   // two groups, the second not full

class ServerKill : public ::testing::TestWithParam<std::string> {};

struct Started {
    pid_t pid = -1;
    int port = 0;
};

Started start_server(const std::vector<std::string>& args, const std::filesystem::path& dir) {
    Started s;
    const std::filesystem::path out = dir / "out.txt";
    // The last run's line must not be taken for this one's.
    std::filesystem::remove(out);
    s.pid = test_support::spawn(args, dir, {}, out, dir / "err.txt");
    const std::regex listening("listening on 127\\.0\\.0\\.1:([0-9]+)\n");
    test_support::wait_until(
        [&] {
            std::smatch m;
            const std::string text = test_support::read_text(out);
            if (!std::regex_search(text, m, listening)) return false;
            s.port = std::stoi(m[1]);
            return true;
        },
        std::chrono::milliseconds(5));
    return s;
}

// The next set a child plays, as the program records it: four problems more,
// some of them right, and a level up now and then within the activity's table.
void next_set(StudentRecord& record, std::mt19937& random) {
    const int slot = std::uniform_int_distribution<int>(0, 8)(random);
    const int right = std::uniform_int_distribution<int>(0, 4)(random);
    const bool up = right == 4 && record.progress[slot].level <= activity_top_levels[slot];
    server_fixture::play_set(record, slot, right, up);
}

TEST_P(ServerKill, EveryChildHoldsARecordThatWasSent) {
    if (GetParam() == "postgres" && !server_fixture::postgres_conninfo()) GTEST_SKIP() << server_fixture::skip_message();
    server_fixture::ScratchDatabase db(GetParam());
    std::string code;
    std::vector<int64_t> children;
    {
        server::Store store(db.engine());
        store.add_teacher("ann", "x", 0);
        const int64_t teacher = store.teacher_password("ann")->first.id;
        const auto made = store.add_class(teacher, "Room 4", "killtestcode0000000000", 0);
        ASSERT_TRUE(made);
        code = made->second;
        std::vector<server::NewChild> kids;
        for (int k = 0; k < CHILDREN; ++k) kids.push_back({"Kid", std::string(1, static_cast<char>('A' + k))});
        const auto added = store.add_children(teacher, made->first, kids, 0);
        ASSERT_TRUE(added);
        ASSERT_EQ(added->added.size(), static_cast<size_t>(CHILDREN));
        for (const server::ChildRow& c : added->added) children.push_back(c.child);
    }
    const std::filesystem::path dir = test_support::fresh_dir("server-kill-" + GetParam());
    std::vector<std::string> args = {TALLYBROOK_SERVER_BIN, "--listen", "127.0.0.1:0", "--site", dir.string()};
    for (const std::string& a : db.program_arguments()) args.push_back(a);

    // What was sent for each version of each child, and the last answered;
    // each device plays on from the record it was given.
    std::vector<std::map<int64_t, std::string>> sent(CHILDREN);
    std::vector<int64_t> answered(CHILDREN, 0);
    std::mt19937 random(20261214);
    int saves = 0;

    for (int round = 0; round <= KILLS; ++round) {
        const Started server = start_server(args, dir);
        // A failed check ends the test early: the server does not outlive it.
        struct Reaper {
            pid_t pid;
            ~Reaper() {
                if (pid > 0) {
                    kill(pid, SIGKILL);
                    test_support::wait_status(pid);
                }
            }
        } reaper{server.pid};
        ASSERT_GT(server.port, 0) << "round " << round << ": " << test_support::read_text(dir / "err.txt");
        httplib::Client client("127.0.0.1", server.port);
        client.set_connection_timeout(5);
        client.set_read_timeout(30);
        std::vector<std::string> tokens(CHILDREN);
        std::vector<int64_t> version(CHILDREN, 0);
        std::vector<StudentRecord> playing(CHILDREN);
        // After the restart: each child's record is the one sent for its
        // version, never older than the last save that was answered.
        for (int k = 0; k < CHILDREN; ++k) {
            const std::string path = "/api/play/" + code + "/children/" + std::to_string(children[k]);
            const auto lease = client.Post(path + "/lease", "{\"device\":\"tab-" + std::to_string(k) + "\"}",
                                           "application/json");
            ASSERT_TRUE(lease && lease->status == 200) << "round " << round;
            tokens[k] = json_field(lease->body, "lease");
            const auto records = client.Get(path + "/records", {{"Tallybrook-Lease", tokens[k]}});
            ASSERT_TRUE(records && records->status == 200);
            version[k] = std::stoll(records->get_header_value("Tallybrook-Version"));
            EXPECT_GE(version[k], answered[k]) << "round " << round << ", child " << k << ": an answered save was lost";
            if (sent[k].count(version[k]))
                EXPECT_EQ(records->body, sent[k][version[k]]) << "round " << round << ", child " << k;
            else
                EXPECT_EQ(version[k], 1) << "a version nobody sent";
            playing[k] = server_fixture::table_of(records->body).records[0];
        }
        if (round == KILLS) {
            kill(server.pid, SIGTERM);
            EXPECT_EQ(test_support::wait_status(server.pid), 0) << "SIGTERM ends the server cleanly";
            reaper.pid = -1;
            break;
        }
        // Saves until the kill, which comes after a random while.
        std::thread killer([pid = server.pid, wait = std::uniform_int_distribution<int>(30, 250)(random)] {
            std::this_thread::sleep_for(std::chrono::milliseconds(wait));
            kill(pid, SIGKILL);
        });
        for (bool alive = true; alive;) {
            for (int k = 0; k < CHILDREN && alive; ++k) {
                StudentRecord next = playing[k];
                next_set(next, random);
                const std::string bytes = server_fixture::device_file(next);
                sent[k][version[k] + 1] = bytes;
                const auto r = client.Put("/api/play/" + code + "/children/" + std::to_string(children[k]) + "/records",
                                          {{"Tallybrook-Lease", tokens[k]},
                                           {"Tallybrook-Base-Version", std::to_string(version[k])}},
                                          bytes, "application/octet-stream");
                if (!r) {
                    alive = false;
                    break;
                }
                if (r->status != 200) {
                    ADD_FAILURE() << "a save refused: " << r->body;
                    alive = false;
                    break;
                }
                const int64_t saved = std::stoll(json_field(r->body, "version"));
                EXPECT_EQ(saved, version[k] + 1) << "every set changes the record";
                version[k] = saved;
                answered[k] = version[k];
                playing[k] = next;
                ++saves;
            }
        }
        killer.join();
        EXPECT_EQ(test_support::wait_status(server.pid), 128 + SIGKILL);
        reaper.pid = -1;
    }
    EXPECT_GT(saves, KILLS) << "the saves went on between the kills";
}

INSTANTIATE_TEST_SUITE_P(Engines, ServerKill, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return info.param; });

} // namespace
