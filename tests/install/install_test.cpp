// What is installed beside the program: the manual page against --help, and
// the setup script's package lists (the play command installs what building
// and playing need and nothing that only the tests or the checks use).
#include "support/subprocess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace fs = std::filesystem;
using test_support::fresh_dir;
using test_support::read_text;
using test_support::run;

namespace {

const fs::path source_dir = TALLYBROOK_SOURCE_DIR;

std::set<std::string> packages(const std::vector<std::string>& options) {
    std::vector<std::string> args = {"sh", (source_dir / "scripts" / "setup.sh").string(), "--list"};
    args.insert(args.end(), options.begin(), options.end());
    const test_support::ProcessResult r = run(args, fresh_dir("setup_lists"));
    EXPECT_EQ(r.status, 0) << r.err;
    std::istringstream words(r.out);
    std::set<std::string> names;
    for (std::string name; words >> name;) names.insert(name);
    return names;
}

TEST(SetupLists, PlayingInstallsNoTestTool) {
    const std::set<std::string> play = packages({});
    const std::set<std::string> all = packages({"--tests"});
    ASSERT_FALSE(play.empty());
    for (const char* needed : {"cmake", "libsdl2-dev", "libpng-dev", "hershey-fonts-data"})
        EXPECT_TRUE(play.count(needed)) << needed;
    for (const std::string& name : play) EXPECT_TRUE(all.count(name)) << name << " is missing from --tests";
    // Packages that only the tests, benchmarks and checks use (or nothing
    // uses any more).
    const char* test_only[] = {"gtest", "gmock", "benchmark", "xvfb", "xauth", "clang", "appstream",
                               "desktop-file-utils", "imagemagick", "valgrind", "emscripten",
                               "chromium", "selenium", "libstb"};
    for (const std::string& name : play)
        for (const char* part : test_only) EXPECT_EQ(name.find(part), std::string::npos) << name;
    for (const char* part : {"gtest", "xvfb", "desktop-file-utils", "appstream"}) {
        bool found = false;
        for (const std::string& name : all) found = found || name.find(part) != std::string::npos;
        EXPECT_TRUE(found) << part << " is missing from --tests";
    }

    // The play command asks for the play list, the test command for all.
    const std::string start = read_text(source_dir / "scripts" / "start.sh");
    const std::string test = read_text(source_dir / "scripts" / "test.sh");
    EXPECT_NE(start.find("scripts/setup.sh\n"), std::string::npos) << start;
    EXPECT_NE(test.find("scripts/setup.sh --tests\n"), std::string::npos) << test;
}

// The options a text names: "--word" and "-x".
std::set<std::string> options_in(const std::string& text) {
    static const std::regex option(R"((^|[^-\w])(--[a-z][a-z-]*[a-z]|-[a-z])\b)");
    std::set<std::string> found;
    for (std::sregex_iterator it(text.begin(), text.end(), option), end; it != end; ++it)
        found.insert((*it)[2].str());
    return found;
}

// Every option the program's help lists has an entry in the manual page's
// OPTIONS section, and the section has no option the program lacks.
TEST(ManualPage, ListsTheOptionsOfTheHelp) {
    const test_support::ProcessResult help = run({TALLYBROOK_BIN, "--help"}, fresh_dir("manual_page"));
    ASSERT_EQ(help.status, 0);
    std::string help_options;
    std::istringstream help_lines(help.out);
    for (std::string line; std::getline(help_lines, line);)
        if (line.rfind("  -", 0) == 0) help_options += line.substr(0, line.find(' ', 3)) + "\n";

    const std::string page = read_text(source_dir / "doc" / "tallybrook.6");
    const size_t from = page.find("\n.SH OPTIONS\n");
    ASSERT_NE(from, std::string::npos);
    const size_t to = page.find("\n.SH ", from + 1);
    // Entries are the lines after .TP; "\-" is the page's hyphen.
    std::string entries;
    std::istringstream page_lines(page.substr(from, to - from));
    bool after_tp = false;
    for (std::string line; std::getline(page_lines, line);) {
        if (after_tp) entries += std::regex_replace(line, std::regex(R"(\\-)"), "-") + "\n";
        after_tp = line == ".TP";
    }
    const std::set<std::string> in_help = options_in(help_options);
    EXPECT_TRUE(in_help.count("--records") && in_help.count("--user-records") && in_help.count("-o"));
    EXPECT_EQ(options_in(entries), in_help);
}

} // namespace
