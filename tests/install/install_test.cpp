// SPDX-License-Identifier: GPL-3.0-or-later
// What is installed beside the program: the manual page against --help, the
// setup script's package lists (the play command installs what building and
// playing need and nothing that only the tests or the checks use), one
// version everywhere it is named, the menu entry's second action, the
// README's pages and the AppStream screenshot's build step.
#include "support/subprocess.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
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
                               "chromium", "selenium", "libstb", "lintian", "x11-utils"};
    for (const std::string& name : play)
        for (const char* part : test_only) EXPECT_EQ(name.find(part), std::string::npos) << name;
    for (const char* part : {"gtest", "xvfb", "desktop-file-utils", "appstream", "lintian", "x11-utils"}) {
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

// The version of a release is named in four places: the program's own
// --version, the Debian changelog, the AppStream release and the CHANGELOG
// for people; each names the newest release first, with one date.
TEST(Release, OneVersionAndDateEverywhere) {
    const test_support::ProcessResult version = run({TALLYBROOK_BIN, "--version"}, fresh_dir("release_version"));
    ASSERT_EQ(version.status, 0);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(version.out, m, std::regex(R"(^tallybrook (\S+)\n$)"))) << version.out;
    const std::string program = m[1];

    const std::string debian = read_text(source_dir / "packaging" / "changelog");
    ASSERT_TRUE(std::regex_search(debian, m, std::regex(R"(^tallybrook \(([^)]+)\) )"))) << debian;
    EXPECT_EQ(m[1], program) << "packaging/changelog";
    // The first entry's trailer: " -- NAME <MAIL>  Day, DD Mon YYYY HH:MM:SS +ZZZZ".
    ASSERT_TRUE(std::regex_search(debian, m, std::regex(R"(\n -- [^<\n]+<[^>\n]+>  \w{3}, (\d\d) (\w{3}) (\d{4}) )")))
        << debian;
    const std::string months = "JanFebMarAprMayJunJulAugSepOctNovDec";
    const size_t month = months.find(m[2].str());
    ASSERT_NE(month, std::string::npos) << m[2];
    const int month_number = static_cast<int>(month / 3 + 1);
    const std::string date =
        m[3].str() + (month_number < 10 ? "-0" : "-") + std::to_string(month_number) + "-" + m[1].str();

    const std::string metainfo = read_text(source_dir / "data" / "org.tallybrook.tallybrook.metainfo.xml.in");
    ASSERT_TRUE(std::regex_search(metainfo, m, std::regex(R"re(<release version="([^"]+)" date="([^"]+)")re")))
        << metainfo;
    EXPECT_EQ(m[1], program) << "the AppStream release";
    EXPECT_EQ(m[2], date) << "the AppStream release";

    const std::string people = read_text(source_dir / "CHANGELOG");
    ASSERT_TRUE(std::regex_search(people, m, std::regex(R"(\n(\S+) \((\d{4}-\d\d-\d\d)\)\n---)"))) << people;
    EXPECT_EQ(m[1], program) << "CHANGELOG";
    EXPECT_EQ(m[2], date) << "CHANGELOG";
}

// The menu entry's "Progress report" action, run as the desktop runs it
// (its Exec line, split at spaces, the program found on PATH): the page is
// written in the data directory and handed to xdg-open, which runs on its
// own: its note is waited for.
TEST(MenuEntry, ProgressReportActionOpensThePage) {
    const std::string entry = read_text(source_dir / "data" / "org.tallybrook.tallybrook.desktop");
    ASSERT_NE(entry.find("\nActions=read-aloud;progress-report;\n"), std::string::npos) << entry;
    const size_t group = entry.find("\n[Desktop Action progress-report]\n");
    ASSERT_NE(group, std::string::npos) << entry;
    const std::string action = entry.substr(group);
    EXPECT_NE(action.find("\nName=Progress report\n"), std::string::npos) << action;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(action, m, std::regex(R"(\nExec=([^\n]+)\n)"))) << action;
    std::vector<std::string> command;
    std::istringstream words(m[1].str());
    for (std::string word; words >> word;) command.push_back(word);
    ASSERT_FALSE(command.empty());
    EXPECT_EQ(command[0], "tallybrook");

    const fs::path dir = fresh_dir("menu_entry_report");
    fs::create_directories(dir / "bin");
    fs::create_symlink(TALLYBROOK_BIN, dir / "bin" / "tallybrook");
    std::ofstream(dir / "bin" / "xdg-open")
        << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$OPENED.part\"\n/bin/mv \"$OPENED.part\" \"$OPENED\"\n";
    fs::permissions(dir / "bin" / "xdg-open", fs::perms::owner_all);
    // A child has played: the records are in the data directory.
    ASSERT_EQ(run({TALLYBROOK_BIN, "--user-records", "--new-records"}, dir, {{"XDG_DATA_HOME", (dir / "data").string()}})
                  .status,
              0);
    const test_support::ProcessResult r =
        run(command, dir,
            {{"PATH", (dir / "bin").string()}, {"XDG_DATA_HOME", (dir / "data").string()},
             {"OPENED", (dir / "opened.txt").string()}});
    EXPECT_EQ(r.status, 0) << r.err;
    const fs::path page = dir / "data" / "tallybrook" / "progress-report.html";
    EXPECT_NE(read_text(page).find("<html"), std::string::npos);
    EXPECT_TRUE(
        test_support::wait_until([&] { return fs::exists(dir / "opened.txt"); }, std::chrono::milliseconds(10)));
    EXPECT_EQ(read_text(dir / "opened.txt"), fs::canonical(page).string() + "\n");
}

// The menu entry's second way in: the program as the first, read aloud.
TEST(MenuEntry, ReadAloudActionStartsTheProgramWithSpeech) {
    const std::string entry = read_text(source_dir / "data" / "org.tallybrook.tallybrook.desktop");
    const size_t group = entry.find("\n[Desktop Action read-aloud]\n");
    ASSERT_NE(group, std::string::npos) << entry;
    const std::string action = entry.substr(group, entry.find("\n[", group + 1) - group);
    EXPECT_NE(action.find("\nName=Tallybrook 1+2 (read aloud)\n"), std::string::npos) << action;
    std::smatch main_exec, action_exec;
    ASSERT_TRUE(std::regex_search(entry, main_exec, std::regex(R"(\nExec=([^\n]+)\n)")));
    ASSERT_TRUE(std::regex_search(action, action_exec, std::regex(R"(\nExec=([^\n]+)\n)"))) << action;
    EXPECT_EQ(action_exec[1].str(), main_exec[1].str() + " --speech");
}

} // namespace

// The README and its pages under doc/: every link between them finds its
// file, and every page is installed beside the README, where the links
// look. The README opens with the two commands that CI and newcomers run.
TEST(Documents, LinksFindTheirFilesAndPagesAreInstalled) {
    const std::string readme = read_text(source_dir / "README.md");
    EXPECT_EQ(readme.rfind("    ./scripts/start.sh ", 0), 0u) << readme.substr(0, 200);
    const size_t second = readme.find('\n') + 1;
    EXPECT_EQ(readme.compare(second, 22, "    ./scripts/test.sh "), 0) << readme.substr(0, 200);

    std::vector<fs::path> documents = {source_dir / "README.md"};
    for (const fs::directory_entry& entry : fs::directory_iterator(source_dir / "doc"))
        if (entry.path().extension() == ".md") documents.push_back(entry.path());
    ASSERT_GT(documents.size(), 1u);
    const std::string install_rules = read_text(source_dir / "cmake" / "desktop_install.cmake");
    static const std::regex link(R"(\]\(([^)#:]+)(#[^)]*)?\))");
    for (const fs::path& document : documents) {
        const std::string text = read_text(document);
        for (std::sregex_iterator it(text.begin(), text.end(), link), end; it != end; ++it)
            EXPECT_TRUE(fs::exists(document.parent_path() / (*it)[1].str())) << document << " links " << (*it)[1];
        if (document.parent_path().filename() == "doc") {
            EXPECT_NE(install_rules.find("doc/" + document.filename().string()), std::string::npos)
                << document << " is not installed";
        }
    }
}

// The AppStream screenshot's build step, as the build runs it, into a folder
// that does not exist yet: a build with CMake's default generator does not
// make a custom command's output folder, so the step makes it itself.
TEST(Screenshot, StepMakesItsFolder) {
    const fs::path dir = fresh_dir("screenshot_step");
    const fs::path shot = dir / "not-made-yet" / "screenshots" / "main-menu.png";
    const test_support::ProcessResult r =
        run({"cmake", "-DPROGRAM=" + std::string(TALLYBROOK_BIN), "-DWORK=" + (dir / "run").string(),
             "-DSHOT=" + shot.string(), "-P", (source_dir / "cmake" / "make_screenshot.cmake").string()},
            dir);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string png = read_text(shot);
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8)) << shot;
}

namespace {

// The install scripts of the build this test belongs to: they lie in the
// build folder and those of its source folders; the tests' output, which
// other tests write meanwhile, is not read.
std::string install_scripts() {
    const fs::path build = fs::path(TALLYBROOK_OUTPUT_DIR).parent_path();
    std::string scripts;
    std::error_code error;
    for (fs::recursive_directory_iterator it(build, error), end; !error && it != end; it.increment(error)) {
        if (it->path().filename() == "test-output") {
            it.disable_recursion_pending();
            continue;
        }
        if (it->path().filename() == "cmake_install.cmake") scripts += read_text(it->path());
    }
    EXPECT_FALSE(error) << error.message();
    return scripts;
}

} // namespace

// An install by hand (`cmake --install build`, to /usr/local or the prefix
// given) writes nothing outside its prefix; only the package's prefix, /usr,
// puts the server's systemd unit in /lib/systemd/system.
TEST(InstallRules, NothingOutsideThePrefixButThePackages) {
    const fs::path build = fs::path(TALLYBROOK_OUTPUT_DIR).parent_path();
    const std::string cache = read_text(build / "CMakeCache.txt");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(cache, m, std::regex(R"(\nCMAKE_INSTALL_PREFIX:[A-Z]+=([^\n]*)\n)")));
    const bool package_prefix = m[1] == "/usr";
    const std::string scripts = install_scripts();
    std::string outside;
    const std::regex destination(R"rx(DESTINATION "(/[^"]*)")rx");
    for (std::sregex_iterator d(scripts.begin(), scripts.end(), destination), none; d != none; ++d)
        outside += (*d)[1].str() + " ";
    if (package_prefix) {
        EXPECT_TRUE(outside.empty() || outside == "/lib/systemd/system ") << outside;
    } else {
        EXPECT_EQ(outside, "") << "installed outside the prefix";
    }
}

// The Debian packages are made of the install's components, one package
// each: "program" (tallybrook) and "server" (tallybrook-server). A rule that
// named no component, or another, would be left out of both packages.
TEST(InstallRules, EveryRuleGoesIntoAPackage) {
    const std::string scripts = install_scripts();
    const std::regex rule(R"rx(\n *if\(CMAKE_INSTALL_COMPONENT STREQUAL "([^"]*)" OR NOT CMAKE_INSTALL_COMPONENT\))rx");
    std::map<std::string, int> rules;
    for (std::sregex_iterator r(scripts.begin(), scripts.end(), rule), none; r != none; ++r) ++rules[(*r)[1].str()];
    EXPECT_GT(rules["program"], 0);
    const std::string cache = read_text(fs::path(TALLYBROOK_OUTPUT_DIR).parent_path() / "CMakeCache.txt");
    const bool server_built = cache.find("\nTALLYBROOK_SERVER:BOOL=ON\n") != std::string::npos;
    EXPECT_EQ(rules.count("server") == 1, server_built);
    for (const auto& [component, count] : rules)
        EXPECT_TRUE(component == "program" || component == "server") << count << " rules of " << component;
}
