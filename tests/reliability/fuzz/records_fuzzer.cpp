// SPDX-License-Identifier: GPL-3.0-or-later
// Coverage-guided fuzzing of the records file's way through the program
// (records_exercise.h), for clang's libFuzzer. Built with
// -DTALLYBROOK_FUZZ=ON by a clang build; runs in a scratch directory of its
// own.
#include "reliability/records_exercise.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char pattern[] = "/tmp/tallybrook-fuzz-XXXXXX";
    if (mkdtemp(pattern) == nullptr || chdir(pattern) != 0) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string broken = reliability::exercise_records(data, size);
    if (!broken.empty()) {
        std::fprintf(stderr, "records fuzz: %s\n", broken.c_str());
        std::abort();
    }
    return 0;
}
