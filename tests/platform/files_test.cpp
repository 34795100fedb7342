// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/files.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class Files : public ::testing::Test {
protected:
    void SetUp() override {
        // One directory per test: CTest runs the tests side by side.
        dir = fs::path(TALLYBROOK_OUTPUT_DIR) / "platform" /
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(dir);
        fs::create_directories(dir);
    }

    std::vector<uint8_t> contents(const fs::path& p) {
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(pc::read_file(p.string(), bytes));
        return bytes;
    }

    bool write(const fs::path& p, const std::vector<uint8_t>& bytes) {
        return pc::write_file_atomic(p.string(), bytes.data(), bytes.size());
    }

    size_t entries() { return static_cast<size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator())); }

    fs::path dir;
};

TEST_F(Files, WriteCreatesAndReplaces) {
    const fs::path f = dir / "RECS.DAT";
    EXPECT_FALSE(pc::file_exists(f.string()));
    std::vector<uint8_t> bytes;
    EXPECT_FALSE(pc::read_file(f.string(), bytes));

    std::vector<uint8_t> first(1524, 0x0A);
    first[0] = 0;
    ASSERT_TRUE(write(f, first));
    EXPECT_EQ(contents(f), first);

    const std::vector<uint8_t> second = {1, 2, 3};
    ASSERT_TRUE(write(f, second));
    EXPECT_EQ(contents(f), second);
    EXPECT_EQ(entries(), 1u);   // no temporary file left beside it
}

// A failed write leaves the old file as it was and no temporary file behind.
TEST_F(Files, FailedWriteKeepsTheOldFile) {
    const fs::path f = dir / "RECS.DAT";
    const std::vector<uint8_t> old = {'o', 'l', 'd'};
    ASSERT_TRUE(write(f, old));

    // Marked read-only: refused even for a user who could write it anyway.
    fs::permissions(f, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_FALSE(write(f, {'n', 'e', 'w'}));
    EXPECT_EQ(contents(f), old);
    fs::permissions(f, fs::perms::owner_write, fs::perm_options::add);

    // A directory in the way of the name.
    fs::create_directory(dir / "taken");
    EXPECT_FALSE(write(dir / "taken", old));

    // A directory that does not exist.
    EXPECT_FALSE(write(dir / "missing" / "RECS.DAT", old));

    EXPECT_EQ(contents(f), old);
    EXPECT_EQ(entries(), 2u);
}

TEST_F(Files, ReplacedFileKeepsItsPermissions) {
    const fs::path f = dir / "RECS.DAT";
    ASSERT_TRUE(write(f, {1}));
    fs::permissions(f, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ASSERT_TRUE(write(f, {2}));
    EXPECT_EQ(fs::status(f).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// A link to the records (kept elsewhere by a family or a school) stays a
// link: the file it points to is replaced, with its permission bits, and the
// temporary file is made beside that file, not beside the link.
TEST_F(Files, SymbolicLinksAreFollowed) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> links;   // link -> what it points to
        const char* real;                                          // the file they lead to
    };
    const Case cases[] = {
        {"absolute link", {{"RECS.DAT", "@/elsewhere/real.dat"}}, "elsewhere/real.dat"},
        {"relative link", {{"RECS.DAT", "elsewhere/real.dat"}}, "elsewhere/real.dat"},
        {"link to a link", {{"RECS.DAT", "hop"}, {"hop", "elsewhere/../elsewhere/real.dat"}}, "elsewhere/real.dat"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir);
        fs::create_directories(dir / "elsewhere");
        const fs::path real = dir / c.real;
        std::ofstream(real) << "old";
        fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                  fs::perms::group_write);
        for (const auto& [link, target] : c.links) {
            const std::string to = target[0] == '@' ? (dir / target.substr(2)).string() : target;
            fs::create_symlink(to, dir / link);
        }
        ASSERT_TRUE(write(dir / "RECS.DAT", {'n', 'e', 'w'}));
        for (const auto& [link, target] : c.links) EXPECT_TRUE(fs::is_symlink(dir / link)) << link;
        EXPECT_EQ(contents(real), (std::vector<uint8_t>{'n', 'e', 'w'}));
        EXPECT_EQ(fs::status(real).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::group_write);
        EXPECT_EQ(std::distance(fs::directory_iterator(dir / "elsewhere"), fs::directory_iterator()), 1);
    }
}

// Runs `body` in a child process without the power to ignore permissions
// (tests may run as root); true when it ends with status 0.
template <typename Body>
bool as_ordinary_user(Body body) {
    const pid_t pid = fork();
    if (pid == 0) {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(9);
        _exit(body() ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A directory nobody may write to, holding a records file that may be written
// (a common classroom set-up): no temporary file can be made, so the file is
// written in place. A file that may not be written stays as it was.
TEST_F(Files, ReadOnlyDirectoryIsWrittenInPlace) {
    // The ordinary user must be able to reach the directory, and the build
    // may lie in a folder that only its owner enters (a clone in mktemp -d):
    // this test's directory is in the system's temporary folder.
    std::string reachable = (fs::temp_directory_path() / "tallybrook-files-XXXXXX").string();
    ASSERT_NE(mkdtemp(reachable.data()), nullptr);
    dir = reachable;
    const fs::path f = dir / "RECS.DAT";
    std::ofstream(f) << "the old and longer contents";
    fs::permissions(f, fs::perms::all & ~(fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec));
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                             fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    EXPECT_TRUE(as_ordinary_user([&] { return write(f, {'n', 'e', 'w'}); }));
    EXPECT_EQ(contents(f), (std::vector<uint8_t>{'n', 'e', 'w'}));

    fs::permissions(f, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_FALSE(as_ordinary_user([&] { return write(f, {'x'}); }));
    EXPECT_EQ(contents(f), (std::vector<uint8_t>{'n', 'e', 'w'}));
    EXPECT_EQ(entries(), 1u);
    fs::permissions(dir, fs::perms::owner_all);
    fs::remove_all(dir);
}

TEST(TemporaryFiles, NamesTheProgramRecognises) {
    struct Case { const char* name; bool temporary; };
    const Case cases[] = {
        {".RECS.DAT.tmp-a1B2c3", true},
        {".RECS.DAT.tmp-XXXXXX", true},
        {"RECS.DAT", false},
        {"RECS.DAT.a1B2c3", false},          // a name a person may give a copy
        {".RECS.DAT.tmp-a1B2c", false},
        {".RECS.DAT.tmp-a1B2c34", false},
        {".RECS.DAT.tmp-a1B2c.", false},
        {".OTHER.DAT.tmp-a1B2c3", false},
        {"..RECS.DAT.tmp-a1B2c3", false},
    };
    for (const Case& c : cases) EXPECT_EQ(pc::is_temporary_name(c.name, "RECS.DAT"), c.temporary) << c.name;
}

// Opening the records removes the temporary files an interrupted save left
// (and nothing else), reads at most the limit, and refuses what is no file.
TEST_F(Files, HeldFileIsReadWithinItsLimitAndStaleTemporariesGo) {
    const fs::path f = dir / "RECS.DAT";
    std::vector<uint8_t> big(10000);
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 7);
    ASSERT_TRUE(write(f, big));
    for (const char* name : {".RECS.DAT.tmp-Ab12Cd", ".RECS.DAT.tmp-zzzzzz", "RECS.DAT.backup", ".RECS.DAT.tmp-short"})
        std::ofstream(dir / name) << "left";

    std::vector<uint8_t> bytes;
    std::string reason;
    ASSERT_EQ(pc::open_held_file(f.string(), 3049, bytes, &reason), pc::HeldFile::opened) << reason;
    EXPECT_EQ(bytes, std::vector<uint8_t>(big.begin(), big.begin() + 3049));
    EXPECT_FALSE(fs::exists(dir / ".RECS.DAT.tmp-Ab12Cd"));
    EXPECT_FALSE(fs::exists(dir / ".RECS.DAT.tmp-zzzzzz"));
    EXPECT_TRUE(fs::exists(dir / "RECS.DAT.backup"));
    EXPECT_TRUE(fs::exists(dir / ".RECS.DAT.tmp-short"));

    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0644), 0);
    fs::create_directory(dir / "folder");
    fs::create_symlink("/dev/zero", dir / "device");
    struct Case { const char* name; pc::HeldFile result; };
    const Case cases[] = {
        {"fifo", pc::HeldFile::not_a_file},     // opened without waiting for a writer
        {"folder", pc::HeldFile::not_a_file},
        {"device", pc::HeldFile::not_a_file},
        {"missing", pc::HeldFile::missing},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pc::open_held_file((dir / c.name).string(), 3049, bytes, &reason), c.result) << c.name;
        EXPECT_TRUE(bytes.empty()) << c.name;
    }
}

// Whether another process can take the file's lock now.
bool lock_free(const fs::path& f) {
    const pid_t pid = fork();
    if (pid == 0) {
        const int fd = open(f.c_str(), O_RDONLY);
        _exit(fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// One program per records file: the held file is locked from opening to the
// end, through every save (each replaces the file by a new one), and a
// second program is told the file is in use.
TEST_F(Files, HeldFileStaysLockedThroughSaves) {
    const fs::path f = dir / "RECS.DAT";
    ASSERT_TRUE(write(f, {1, 2, 3}));
    std::vector<uint8_t> bytes;
    std::string reason;
    ASSERT_EQ(pc::open_held_file(f.string(), 100, bytes, &reason), pc::HeldFile::opened) << reason;
    EXPECT_FALSE(lock_free(f));
    for (uint8_t round = 0; round < 3; ++round) {
        ASSERT_TRUE(write(f, {round}));
        EXPECT_FALSE(lock_free(f)) << "after save " << int(round);
    }
    const pid_t pid = fork();
    if (pid == 0) {
        std::vector<uint8_t> seen;
        _exit(pc::open_held_file(f.string(), 100, seen, nullptr) == pc::HeldFile::in_use ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    // Holding another file lets this one go.
    std::ofstream(dir / "OTHER.DAT") << "x";
    ASSERT_EQ(pc::open_held_file((dir / "OTHER.DAT").string(), 100, bytes, &reason), pc::HeldFile::opened);
    EXPECT_TRUE(lock_free(f));
}

TEST(Memory, AllocationsFailOnRequest) {
    pc::fail_next_allocations(2);
    EXPECT_EQ(pc::allocate(64), nullptr);
    EXPECT_EQ(pc::allocate(64), nullptr);
    void* block = pc::allocate(64);
    EXPECT_NE(block, nullptr);
    pc::release(block);
}

} // namespace
