// SPDX-License-Identifier: GPL-3.0-or-later
// Records files made by mutating good ones with a seeded generator, each
// taken through the loader, the sign-in and the save (records_exercise.h).
// TALLYBROOK_FUZZ_RUNS sets how many (for long runs); TALLYBROOK_FUZZ_SEED
// the seed.
#include "reliability/records_exercise.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "records/records_file.h"
#include "support/records_fixture.h"
#include "support/scenario.h"

namespace {

// Five starting files: the real encoding of the default table, of one child and of a table whose
// counts equal the line-feed and carriage-return byte values, so those bytes sit inside records;
// then a run of 'A's and an empty file.
std::vector<std::vector<uint8_t>> seed_files() {
    StudentTable special = scenario::students({{"Ann", "Lee"}, {"Bo", "Ma"}, {"Cy", "Ng"}});
    special.records[0].progress[1].right = 10;     // 0x0A in the table
    special.records[1].progress[2].right = 13;     // 0x0D
    special.records[2].progress[3].tried = 0x0D0A;
    return {
        scenario::records_file(scenario::students()),
        scenario::records_file(scenario::students({{"Ann", "Lee"}})),
        scenario::records_file(special),
        std::vector<uint8_t>(100, 'A'),
        {},
    };
}

// Applies 1 to 8 edits. Each edit picks a position (0 when the file is empty) and one of eight
// changes: flip a bit, set a chosen or a random byte, cut, insert CR LF, grow by up to 2999 bytes,
// fill a name field, or copy in 8 bytes.
void mutate(std::vector<uint8_t>& file, std::mt19937& draw) {
    static const uint8_t interesting[] = {0, 0x0A, 0x0D, 0x1A, 0xFF, 'A', 0x7F, 0x80, 1, 2};
    const int steps = 1 + static_cast<int>(draw() % 8);
    for (int s = 0; s < steps; ++s) {
        const size_t at = file.empty() ? 0 : draw() % file.size();
        switch (draw() % 8) {
        case 0: if (!file.empty()) file[at] ^= static_cast<uint8_t>(1u << (draw() % 8)); break;
        case 1: if (!file.empty()) file[at] = interesting[draw() % sizeof interesting]; break;
        case 2: if (!file.empty()) file[at] = static_cast<uint8_t>(draw()); break;
        // On a non-empty file the new size is 0 to size-1, so a cut always removes at least one
        // byte.
        case 3: file.resize(file.empty() ? 0 : draw() % file.size()); break;
        case 4: file.insert(file.begin() + static_cast<long>(at), {0x0D, 0x0A}); break;
        case 5: file.resize(file.size() + draw() % 3000, static_cast<uint8_t>(draw())); break;
        case 6: {   // a name field without its NUL
            // Lands on one of six 18-byte fields in one of the first three records; for example
            // draws 2 and 1 give 36 + RECORD_SIZE, and the 'N's stop at the file's end.
            const size_t field = (draw() % 6) * 18 + (draw() % 3) * RECORD_SIZE;
            for (size_t i = field; i < field + 18 && i < file.size(); ++i) file[i] = 'N';
            break;
        }
        default:
            if (file.size() > 16) {
                const size_t from = draw() % (file.size() - 8);
                file.insert(file.begin() + static_cast<long>(at), file.begin() + static_cast<long>(from),
                            file.begin() + static_cast<long>(from + 8));
            }
            break;
        }
    }
}

// The generator is shared by all runs, so repeating run N needs the same seed and every earlier
// run.
TEST(RecordsFuzz, MutatedRecordsLoadSignInAndSave) {
    const long runs = scenario::setting("TALLYBROOK_FUZZ_RUNS", 150);
    const unsigned seed = static_cast<unsigned>(scenario::setting("TALLYBROOK_FUZZ_SEED", 12));
    records_fixture::ScratchDir dir;
    const std::vector<std::vector<uint8_t>> seeds = seed_files();
    std::mt19937 draw(seed);
    for (long run = 0; run < runs; ++run) {
        // The first five runs take the seed files unchanged; later runs cycle through them again
        // and mutate each copy.
        std::vector<uint8_t> file = seeds[static_cast<size_t>(run) % seeds.size()];
        if (run >= static_cast<long>(seeds.size())) mutate(file, draw);
        const std::string broken = reliability::exercise_records(file.data(), file.size());
        ASSERT_EQ(broken, "") << "seed " << seed << " run " << run << " (" << file.size() << " bytes)";
    }
    // The seed is printed so that a failing run can be repeated with TALLYBROOK_FUZZ_SEED.
    std::printf("records fuzz: %ld files, seed %u\n", runs, seed);
}

} // namespace
