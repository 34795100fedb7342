// SPDX-License-Identifier: GPL-3.0-or-later
// The window lives in a module that the program loads only when it opens a
// window: a headless run never loads SDL, and a program whose module is
// missing, cut short or of another interface number says so and ends with
// status 1.
#include <gtest/gtest.h>

#include <link.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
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

// The end of the module's loaded segments in its file.
uint64_t loaded_end(const std::string& bytes) {
    ElfW(Ehdr) header{};
    if (bytes.size() < sizeof header) return 0;
    std::memcpy(&header, bytes.data(), sizeof header);
    uint64_t end = 0;
    for (unsigned i = 0; i < header.e_phnum; ++i) {
        ElfW(Phdr) segment{};
        const uint64_t at = header.e_phoff + uint64_t{i} * sizeof segment;
        if (at + sizeof segment > bytes.size()) return 0;
        std::memcpy(&segment, bytes.data() + at, sizeof segment);
        if (segment.p_type == PT_LOAD) end = std::max<uint64_t>(end, segment.p_offset + segment.p_filesz);
    }
    return end;
}

// A module cut short (a copy that stopped part way) is refused with a
// message before it is loaded: loaded, the first touch of a page past its
// end would kill the program with SIGBUS. Without a display, a whole module
// gets as far as looking for one.
TEST(WindowModule, AModuleCutShortIsRefusedBeforeItIsLoaded) {
    const fs::path dir = fresh_dir("window_module_cut");
    fs::copy_file(TALLYBROOK_BIN, dir / "tallybrook");
    ASSERT_EQ(run({(dir / "tallybrook").string(), "--new-records"}, dir).status, 0);
    const std::string module = test_support::read_text(fs::path(TALLYBROOK_BIN).parent_path() / "tallybrook-window.so");
    const uint64_t loaded = loaded_end(module);
    ASSERT_GT(loaded, 4096u);
    ASSERT_LE(loaded, module.size());
    // The same module without its section headers, which loading does not
    // need: only its segments tell how long it must be.
    std::string unsectioned = module;
    ElfW(Ehdr) header{};
    std::memcpy(&header, unsectioned.data(), sizeof header);
    header.e_shoff = 0;
    header.e_shnum = 0;
    header.e_shstrndx = 0;
    std::memcpy(unsectioned.data(), &header, sizeof header);
    const struct {
        const char* what;
        const std::string& bytes;
        uint64_t size;
        bool whole;
    } cases[] = {
        {"the whole module", module, module.size(), true},
        {"the whole module without section headers", unsectioned, unsectioned.size(), true},
        {"cut in its code", module, loaded / 2, false},
        {"cut in its last loaded segment", module, loaded - 1, false},
        {"one byte short", module, module.size() - 1, false},
        {"without section headers, cut in its code", unsectioned, loaded / 2, false},
        {"without section headers, cut in its last loaded segment", unsectioned, loaded - 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(dir / "tallybrook-window.so", std::ios::binary | std::ios::trunc)
            .write(c.bytes.data(), static_cast<std::streamsize>(c.size));
        const test_support::ProcessResult r =
            run({(dir / "tallybrook").string(), "--mute"}, dir, {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}});
        EXPECT_EQ(r.status, 1) << r.err;
        if (c.whole) {
            EXPECT_NE(r.err.find("cannot open a window"), std::string::npos) << r.err;
            EXPECT_EQ(r.err.find("cut short"), std::string::npos) << r.err;
        } else {
            EXPECT_NE(r.err.find("cannot load the window: " + (fs::canonical(dir) / "tallybrook-window.so").string() +
                                 " is cut short: " + std::to_string(c.size) + " bytes"),
                      std::string::npos)
                << r.err;
        }
    }
}

// A module of another build whose boundary number is not the program's is
// refused by its number, with both numbers named, and none of its code is
// called; a module from before the number counts as 0. This build's own
// module passes the check and goes on to look for a display.
TEST(WindowModule, AModuleOfAnotherInterfaceNumberIsRefused) {
    const fs::path dir = fresh_dir("window_module_abi");
    fs::copy_file(TALLYBROOK_BIN, dir / "tallybrook");
    ASSERT_EQ(run({(dir / "tallybrook").string(), "--new-records"}, dir).status, 0);
    const fs::path built = fs::path(TALLYBROOK_BIN).parent_path();
    const struct {
        const char* module;
        const char* number;   // the number named ("" when the module is taken)
    } cases[] = {
        {"planted-window-other_abi.so", "1000"},
        {"planted-window-no_abi.so", "0"},
        {"tallybrook-window.so", ""},
    };
    const std::string ours = std::to_string(pc::detail::WINDOW_ABI);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.module);
        fs::copy_file(built / c.module, dir / "tallybrook-window.so", fs::copy_options::overwrite_existing);
        const test_support::ProcessResult r =
            run({(dir / "tallybrook").string(), "--mute"}, dir, {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}});
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_EQ(r.err.find("planted window module was called"), std::string::npos) << r.err;
        if (c.number[0] == '\0') {
            EXPECT_NE(r.err.find("cannot open a window"), std::string::npos) << r.err;
            EXPECT_EQ(r.err.find("window interface"), std::string::npos) << r.err;
        } else {
            EXPECT_NE(r.err.find("cannot load the window: " + (fs::canonical(dir) / "tallybrook-window.so").string() +
                                 " is of window interface " + c.number + ", this program takes interface " + ours),
                      std::string::npos)
                << r.err;
        }
    }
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
