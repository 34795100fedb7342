// SPDX-License-Identifier: GPL-3.0-or-later
// A new file is made whole and only once: of several programs making the
// same file at the same moment (the first use of the per-user records), one
// makes it and the others find it there, never replaced.
#include "platform/files.h"
#include "support/subprocess.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

pc::CreatedFile create(const fs::path& path, const std::string& text) {
    return pc::create_file(path.string(), reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

TEST(CreateFile, MakesANewFileAndNeverReplacesOne) {
    const fs::path dir = test_support::fresh_dir("create_file");
    EXPECT_EQ(create(dir / "a", "first"), pc::CreatedFile::created);
    EXPECT_EQ(test_support::read_text(dir / "a"), "first");
    EXPECT_EQ(create(dir / "a", "second"), pc::CreatedFile::exists);
    EXPECT_EQ(test_support::read_text(dir / "a"), "first");
    EXPECT_EQ(create(dir / "missing" / "a", "x"), pc::CreatedFile::failed);
    // Nothing is left beside the file.
    int entries = 0;
    for (const fs::directory_entry& e : fs::directory_iterator(dir)) entries += e.path().filename() != "a";
    EXPECT_EQ(entries, 0);
}

TEST(CreateFile, OfManyAtOnceOneMakesIt) {
    for (int trial = 0; trial < 20; ++trial) {
        const fs::path dir = test_support::fresh_dir("create_file_race");
        std::atomic<bool> go{false};
        std::vector<pc::CreatedFile> results(8);
        std::vector<std::thread> makers;
        for (size_t i = 0; i < results.size(); ++i) {
            makers.emplace_back([&, i] {
                while (!go) std::this_thread::yield();
                results[i] = create(dir / "TLYBRECS.DAT", "maker " + std::to_string(i));
            });
        }
        go = true;
        for (std::thread& t : makers) t.join();
        int made = -1;
        for (size_t i = 0; i < results.size(); ++i) {
            if (results[i] == pc::CreatedFile::created) {
                EXPECT_EQ(made, -1) << "two made the file";
                made = static_cast<int>(i);
            } else {
                EXPECT_EQ(results[i], pc::CreatedFile::exists);
            }
        }
        ASSERT_GE(made, 0);
        EXPECT_EQ(test_support::read_text(dir / "TLYBRECS.DAT"), "maker " + std::to_string(made));
    }
}

} // namespace
