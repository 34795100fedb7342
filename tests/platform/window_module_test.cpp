// SPDX-License-Identifier: GPL-3.0-or-later
// The window lives in a module that the program loads only when it opens a
// window: a headless run never loads SDL, and a program whose module is
// missing says so and ends with status 1.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/desktop/window_module.h"
#include "support/subprocess.h"
#include "support/test_paths.h"

namespace fs = std::filesystem;
using test_support::fresh_dir;
using test_support::run;

namespace {

TEST(WindowModule, HeadlessRunsLoadNoWindowLibraries) {
    const fs::path dir = fresh_dir("window_module_headless");
    ASSERT_EQ(run({TALLYBROOK_BIN, "--new-records"}, dir).status, 0);
    // The dynamic loader lists every library it loads on standard error.
    const test_support::ProcessResult r =
        run({TALLYBROOK_BIN, "--headless", "--keys", "/dev/null"}, dir, {{"LD_DEBUG", "files"}});
    EXPECT_EQ(r.status, 3) << r.err.substr(0, 500);
    EXPECT_NE(r.err.find("libpng"), std::string::npos) << "the loader's list was not seen";
    EXPECT_EQ(r.err.find("libSDL2"), std::string::npos);
    EXPECT_EQ(r.err.find("tallybrook-window"), std::string::npos);
}

TEST(WindowModule, AProgramWithoutItsModuleSaysSo) {
    const fs::path dir = fresh_dir("window_module_missing");
    fs::copy_file(TALLYBROOK_BIN, dir / "tallybrook");
    ASSERT_EQ(run({(dir / "tallybrook").string(), "--new-records"}, dir).status, 0);
    const test_support::ProcessResult r = run({(dir / "tallybrook").string()}, dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("tallybrook-window.so is not installed beside the program"), std::string::npos) << r.err;
    // Headless, the same program needs no module.
    EXPECT_EQ(run({(dir / "tallybrook").string(), "--headless", "--keys", "/dev/null"}, dir).status, 3);
}

} // namespace

namespace {

// The module is looked for only where the program is installed or beside
// the program itself, never relative to the current folder: a program run
// from a folder someone else controls must not load their code.
TEST(WindowModule, LookedForOnlyBesideTheProgramOrInTheInstallPrefix) {
    const std::vector<std::string> installed = pc::detail::window_module_places("/opt/tb/bin/");
    ASSERT_EQ(installed.size(), 2u);
    EXPECT_EQ(installed[0].rfind("/opt/tb/bin/", 0), 0u) << installed[0];
    EXPECT_NE(installed[0].find("/lib"), std::string::npos) << installed[0];
    EXPECT_EQ(installed[1], "/opt/tb/bin/tallybrook-window.so");
    // The program's folder unknown (no /proc) or not absolute: only the
    // absolute install prefix.
    for (const char* unknown : {"", "bin/", "./"}) {
        const std::vector<std::string> places = pc::detail::window_module_places(unknown);
        ASSERT_FALSE(places.empty());
        for (const std::string& p : places) {
            EXPECT_EQ(p[0], '/') << p;
            EXPECT_EQ(p.find("/../"), std::string::npos) << p;
        }
    }
}

} // namespace
