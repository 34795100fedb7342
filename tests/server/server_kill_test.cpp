// SPDX-License-Identifier: GPL-3.0-or-later
// The real tallybrook-server killed (SIGKILL) again and again while a device
// saves as fast as it can: after each restart every group holds exactly the
// file that was sent for its version, and no answered save is lost. On
// SQLite and, with TALLYBROOK_TEST_POSTGRES, on PostgreSQL.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <random>
#include <regex>
#include <thread>

#include "server_fixture.h"
#include "support/subprocess.h"
#include "support/test_paths.h"

namespace {

using server_fixture::json_field;

constexpr int KILLS = 20;
constexpr int GROUPS = 2;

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

TEST_P(ServerKill, EveryGroupHoldsAFileThatWasSent) {
    if (GetParam() == "postgres" && !server_fixture::postgres_conninfo()) GTEST_SKIP() << server_fixture::skip_message();
    server_fixture::ScratchDatabase db(GetParam());
    int64_t class_id = 0;
    std::string code;
    {
        server::Store store(db.engine());
        store.add_teacher("ann", "x", 0);
        const auto made = store.add_class(store.teacher_password("ann")->first.id, "Room 4", "killtestcode0000000000", 0);
        class_id = made.first;
        code = made.second;
        std::vector<server::NewChild> kids(GROUPS * 3, server::NewChild{"Kid", "Test"});
        ASSERT_TRUE(store.add_children(store.teacher_password("ann")->first.id, class_id, kids, 0));
    }
    const std::filesystem::path dir = test_support::fresh_dir("server-kill-" + GetParam());
    std::vector<std::string> args = {TALLYBROOK_SERVER_BIN, "--listen", "127.0.0.1:0", "--site", dir.string()};
    if (GetParam() == "postgres") {
        args.insert(args.end(), {"--data", dir.string(), "--database",
                                 std::string(server_fixture::postgres_conninfo()) + " options='-csearch_path=" +
                                     db.schema + "'"});
    } else {
        args.insert(args.end(), {"--data", db.dir});
    }

    // What was sent for each version of each group, and the last answered.
    std::map<int64_t, std::string> sent[GROUPS + 1];
    int64_t answered[GROUPS + 1] = {};
    std::mt19937 random(20261214);
    int saves = 0;
    int16_t level = 1;
    const char* const names[3][2] = {{"Kid", "Test"}, {"Kid", "Test"}, {"Kid", "Test"}};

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
        std::string tokens[GROUPS + 1];
        int64_t version[GROUPS + 1] = {};
        // After the restart: each group is the file sent for its version,
        // never older than the last save that was answered.
        for (int g = 1; g <= GROUPS; ++g) {
            const std::string path = "/api/play/" + code + "/groups/" + std::to_string(g);
            const auto lease = client.Post(path + "/lease", "{\"device\":\"tab-" + std::to_string(g) + "\"}",
                                           "application/json");
            ASSERT_TRUE(lease && lease->status == 200) << "round " << round;
            tokens[g] = json_field(lease->body, "lease");
            const auto records = client.Get(path + "/records", {{"Tallybrook-Lease", tokens[g]}});
            ASSERT_TRUE(records && records->status == 200);
            version[g] = std::stoll(records->get_header_value("Tallybrook-Version"));
            EXPECT_GE(version[g], answered[g]) << "round " << round << ", group " << g << ": an answered save was lost";
            if (sent[g].count(version[g]))
                EXPECT_EQ(records->body, sent[g][version[g]]) << "round " << round << ", group " << g;
            else
                EXPECT_EQ(version[g], 1) << "a version nobody sent";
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
            for (int g = 1; g <= GROUPS && alive; ++g) {
                ++level;
                const std::string bytes = server_fixture::records_file(names, level);
                sent[g][version[g] + 1] = bytes;
                const auto r = client.Put("/api/play/" + code + "/groups/" + std::to_string(g) + "/records",
                                          {{"Tallybrook-Lease", tokens[g]},
                                           {"Tallybrook-Base-Version", std::to_string(version[g])}},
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
                version[g] = std::stoll(json_field(r->body, "version"));
                answered[g] = version[g];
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
