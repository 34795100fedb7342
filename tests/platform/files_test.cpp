#include "platform/files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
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

TEST(Memory, AllocationsFailOnRequest) {
    pc::fail_next_allocations(2);
    EXPECT_EQ(pc::allocate(64), nullptr);
    EXPECT_EQ(pc::allocate(64), nullptr);
    void* block = pc::allocate(64);
    EXPECT_NE(block, nullptr);
    pc::release(block);
}

} // namespace
