// SPDX-License-Identifier: GPL-3.0-or-later
// The real tallybrook-server's page at start: a site folder without
// index.html is said on standard error (with how to build the page and
// name it), and the program of a build tree serves, when no --site is
// given, the page that the page's build wrote into its source tree.
#include <gtest/gtest.h>

#include <httplib.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "support/subprocess.h"
#include "support/test_paths.h"

namespace server_start_test {

namespace fs = std::filesystem;

void write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

struct Answered {
    std::string out, err;
    int port = 0;
    int status = 0;        // of GET /
    std::string body;
};

// Starts the program, asks for the page's address once it listens, stops it.
Answered start_and_ask(const std::vector<std::string>& args, const fs::path& dir) {
    Answered run;
    const pid_t pid = test_support::spawn(args, dir, {}, dir / "out.txt", dir / "err.txt");
    const std::regex listening("listening on 127\\.0\\.0\\.1:([0-9]+)\n");
    test_support::wait_until(
        [&] {
            std::smatch m;
            const std::string text = test_support::read_text(dir / "out.txt");
            if (!std::regex_search(text, m, listening)) return false;
            run.port = std::stoi(m[1]);
            return true;
        },
        std::chrono::milliseconds(5));
    if (run.port > 0) {
        httplib::Client client("127.0.0.1", run.port);
        client.set_connection_timeout(5);
        client.set_read_timeout(30);
        if (const auto page = client.Get("/")) {
            run.status = page->status;
            run.body = page->body;
        }
    }
    kill(pid, SIGTERM);
    test_support::wait_status(pid);
    run.out = test_support::read_text(dir / "out.txt");
    run.err = test_support::read_text(dir / "err.txt");
    return run;
}

TEST(ServerStart, SaysWhereThePageIsOrThatThereIsNone) {
    const std::string page = "<!doctype html><title>the page under test</title>\n";
    const std::string no_page_said = "has no index.html";
    const std::string source_said = "serving the page of this build's sources";
    struct Case {
        const char* name;
        bool site_given;        // --site names the folder `site` of the case
        bool site_has_page;
        bool build_tree;        // the program runs from a build tree (a CMakeCache.txt beside it)
        bool source_has_page;   // build-web/site/index.html in that tree's sources
        bool served;            // GET / answers the page
        std::optional<bool> says_no_page;   // unset: depends on the installed page
    };
    const Case cases[] = {
        {"empty-site", true, false, false, false, false, true},
        {"site-with-page", true, true, false, false, true, false},
        {"build-tree-page", false, false, true, true, true, false},
        {"site-before-build-tree", true, false, true, true, false, true},
        {"build-tree-no-page", false, false, true, false, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dir = test_support::fresh_dir(std::string("server-start-") + c.name);
        const fs::path site = dir / "site";
        fs::create_directories(site);
        if (c.site_has_page) write(site / "index.html", page);
        std::string program = TALLYBROOK_SERVER_BIN;
        if (c.build_tree) {
            // The program in a build folder of a source tree of its own, as
            // a build by hand leaves it: a second name of the same file where
            // the file system allows one, else a copy.
            const fs::path build = dir / "tree" / "build";
            fs::create_directories(build);
            std::error_code linked;
            fs::create_hard_link(TALLYBROOK_SERVER_BIN, build / "tallybrook-server", linked);
            if (linked) fs::copy_file(TALLYBROOK_SERVER_BIN, build / "tallybrook-server");
            write(build / "CMakeCache.txt", "# This is the CMakeCache file.\n"
                                            "CMAKE_HOME_DIRECTORY:INTERNAL=" + (dir / "tree").string() + "\n");
            if (c.source_has_page) write(dir / "tree" / "build-web" / "site" / "index.html", page);
            program = (build / "tallybrook-server").string();
        }
        std::vector<std::string> args = {program, "--data", (dir / "data").string(), "--listen", "127.0.0.1:0"};
        if (c.site_given) {
            args.push_back("--site");
            args.push_back(site.string());
        }
        const Answered run = start_and_ask(args, dir);
        ASSERT_GT(run.port, 0) << run.err;
        EXPECT_EQ(run.status == 200 && run.body == page, c.served) << run.status << " " << run.body;
        EXPECT_EQ(run.err.find(source_said) != std::string::npos, !c.site_given && c.source_has_page) << run.err;
        EXPECT_EQ(run.out.rfind("listening on ", 0), 0u) << run.out;
        const bool said = run.err.find(no_page_said) != std::string::npos;
        if (c.says_no_page) {
            EXPECT_EQ(said, *c.says_no_page) << run.err;
        }
        // Saying there is no page says how to make one and where to name it.
        if (said) {
            EXPECT_NE(run.err.find("./scripts/build-web.sh"), std::string::npos) << run.err;
            EXPECT_NE(run.err.find("--site"), std::string::npos) << run.err;
            if (c.site_given) {
                EXPECT_NE(run.err.find(site.string()), std::string::npos) << run.err;
            }
        }
    }
}

} // namespace server_start_test
