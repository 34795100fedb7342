// SPDX-License-Identifier: GPL-3.0-or-later
// Children at the keyboard: key scripts drawn with a seeded generator,
// weighted as children type, run through the headless program on every
// adapter, from fresh records, random valid records files and hostile ones
// (levels anywhere from -32768 to 32767, names and words of random bytes).
// Every run must end by itself with status 0 (left at the exit question) or
// 3 (the keys used up), without a signal or a sanitizer's report, and leave
// a records file of three records; from valid records, one whose levels are
// all ones the program can reach.
//
// TALLYBROOK_RANDOM_RUNS sets the runs per adapter (long soaks), and
// TALLYBROOK_RANDOM_SEED the seed. A failing run's keys and records are kept
// in the tests' output directory.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "records/records_file.h"
#include "records/student_table.h"
#include "support/scenario.h"
#include "support/subprocess.h"
#include "support/test_paths.h"
#include "support/trace.h"

namespace fs = std::filesystem;

namespace {

// Top levels of slots 0 to 8, as the activity graph shows them.
constexpr int16_t top_levels[9] = {5, 9, 7, 4, 5, 4, 4, 4, 3};

struct Weighted {
    int weight;
    std::vector<std::string> tokens;   // one is drawn
};

std::string random_key(std::mt19937& draw) {
    static const std::vector<Weighted> keys = {
        {28, {"\"0\"", "\"1\"", "\"2\"", "\"3\"", "\"4\"", "\"5\"", "\"6\"", "\"7\"", "\"8\"", "\"9\""}},
        {14, {"Enter"}},
        {5, {"Backspace"}},
        {8, {"\"y\"", "\"n\"", "\"Y\"", "\"N\""}},
        {7, {"Space"}},
        {9, {"\"a\"", "\"k\"", "\"q\"", "\"Q\"", "\"h\"", "\"P\"", "\"x\"", "\"m\"", "\"s\""}},
        {4, {"Esc"}},
        {1, {"Alt-F9"}},
        {2, {"\"p\""}},
        {5, {"Up", "Down", "Left", "Right", "Home", "End", "PgUp", "PgDn", "Ins", "Del"}},
        {3, {"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "Tab"}},
        {2, {"byte:RAW"}},
    };
    int total = 0;
    for (const Weighted& k : keys) total += k.weight;
    int pick = static_cast<int>(draw() % static_cast<unsigned>(total));
    for (const Weighted& k : keys) {
        if (pick < k.weight) {
            const std::string& token = k.tokens[draw() % k.tokens.size()];
            if (token == "byte:RAW") return "byte:" + std::to_string(draw() % 256);
            return token;
        }
        pick -= k.weight;
    }
    return "Enter";
}

void random_text(char* field, int size, int longest, std::mt19937& draw) {
    const int length = static_cast<int>(draw() % static_cast<unsigned>(longest + 1));
    for (int i = 0; i < length; ++i) field[i] = static_cast<char>('A' + draw() % 26);
    field[length] = '\0';
    (void)size;
}

// Records a program could have written: names with their NULs, levels inside
// their tables, counts of whole sets.
StudentTable random_records(std::mt19937& draw) {
    StudentTable table = scenario::students();
    for (StudentRecord& record : table.records) {
        if (draw() % 4 == 0) continue;   // left empty
        random_text(record.first_name, NAME_SIZE, NAME_SIZE - 1, draw);
        if (record.first_name[0] == '\0') record.first_name[0] = 'Z';
        random_text(record.last_name, NAME_SIZE, NAME_SIZE - 1, draw);
        for (auto& name : record.word_problem_names)
            if (draw() % 3 == 0) random_text(name, WORD_NAME_SIZE, WORD_NAME_SIZE - 1, draw);
        for (int slot = 0; slot < 9; ++slot) {
            ProgressSlot& p = record.progress[slot];
            p.level = static_cast<int16_t>(1 + draw() % static_cast<unsigned>(top_levels[slot]));
            p.tried = static_cast<int16_t>(4 * (draw() % 200));
            p.right = static_cast<int16_t>(p.tried == 0 ? 0 : draw() % static_cast<unsigned>(p.tried + 1));
        }
    }
    return table;
}

// Records nobody wrote with the program: every text byte drawn at random
// (NULs anywhere or nowhere), every number anywhere in 16 bits, with the
// extremes often.
StudentTable hostile_records(std::mt19937& draw) {
    StudentTable table{};
    auto bytes = [&](char* field, int size) {
        for (int i = 0; i < size; ++i) field[i] = static_cast<char>(draw() % 256);
    };
    auto number = [&]() -> int16_t {
        static const int16_t extremes[] = {-32768, -1, 0, 1, 32767};
        if (draw() % 4 == 0) return extremes[draw() % 5];
        return static_cast<int16_t>(static_cast<uint16_t>(draw() % 65536));
    };
    for (StudentRecord& record : table.records) {
        bytes(record.first_name, NAME_SIZE);
        bytes(record.last_name, NAME_SIZE);
        if (draw() % 4 == 0) record.first_name[0] = '\0';   // counts as empty
        for (auto& name : record.word_problem_names) bytes(name, WORD_NAME_SIZE);
        for (auto& words : record.encouraging_words) bytes(words, ENCOURAGING_SIZE);
        for (ProgressSlot& p : record.progress) p = ProgressSlot{number(), number(), number()};
        record.spare_a = number();
        record.spare_b = number();
    }
    return table;
}

// What a records file left by a run must be; "" when it is. From hostile
// records only the file's form is checked: what was there stays as it was.
std::string check_records(const std::vector<uint8_t>& file, const StudentTable& before, int keys, bool hostile) {
    if (file.size() < static_cast<size_t>(TABLE_SIZE) || file.size() > 2u * TABLE_SIZE)
        return "records file of " + std::to_string(file.size()) + " bytes";
    StudentTable after{};
    decode_table(file, after);
    if (scenario::records_file(after) != file) return "records file is not the encoding of a table";
    if (hostile) return "";
    for (int r = 0; r < STUDENT_COUNT; ++r) {
        const StudentRecord& rec = after.records[r];
        const std::string where = "record " + std::to_string(r);
        if (field_length(rec.first_name, NAME_SIZE) >= NAME_SIZE || field_length(rec.last_name, NAME_SIZE) >= NAME_SIZE)
            return where + ": a name without its NUL";
        for (const auto& name : rec.word_problem_names)
            if (field_length(name, WORD_NAME_SIZE) >= WORD_NAME_SIZE) return where + ": a word name without its NUL";
        for (int slot = 0; slot < 9; ++slot) {
            const int level = rec.progress[slot].level;
            const int start = before.records[r].progress[slot].level;
            // A level rises by one per recorded set at most; the tables of
            // Counting, Add, Subtract, Multiply and Tell Time stop one above
            // their top.
            const bool open_ended = slot == 4 || slot >= 6;
            const int highest = open_ended ? std::max<int>(start, top_levels[slot]) + keys / 4
                                           : top_levels[slot] + 1;
            if (level < 1 || level > highest)
                return where + " slot " + std::to_string(slot) + ": level " + std::to_string(level);
        }
        for (int slot = 9; slot < SLOT_COUNT; ++slot)
            if (rec.progress[slot].level != 1) return where + ": an unused slot changed";
    }
    return "";
}

const char* const adapters[] = {"vga", "ega", "egamono", "cga", "hercules", "ibm8514"};

// Each adapter's runs are drawn from the seed and the adapter's whole name,
// so that no two adapters type the same keys on the same records.
std::mt19937 generator_for(unsigned seed, const std::string& adapter) {
    std::vector<unsigned> seeds = {seed};
    for (char c : adapter) seeds.push_back(static_cast<unsigned char>(c));
    std::seed_seq sequence(seeds.begin(), seeds.end());
    return std::mt19937(sequence);
}

TEST(RandomKeysSeeds, EveryAdapterDrawsKeysOfItsOwn) {
    for (unsigned seed : {12u, 0u, 99u}) {
        std::set<std::vector<uint32_t>> draws;
        for (const char* adapter : adapters) {
            std::mt19937 draw = generator_for(seed, adapter);
            std::vector<uint32_t> first(8);
            for (uint32_t& d : first) d = draw();
            draws.insert(first);
        }
        EXPECT_EQ(draws.size(), std::size(adapters)) << "seed " << seed;
    }
}

class RandomKeys : public ::testing::TestWithParam<const char*> {};

TEST_P(RandomKeys, ProgramSurvivesChildrensTyping) {
    const char* adapter = GetParam();
    const long runs = scenario::setting("TALLYBROOK_RANDOM_RUNS", 6);
    const unsigned seed = static_cast<unsigned>(scenario::setting("TALLYBROOK_RANDOM_SEED", 12));
    std::mt19937 draw = generator_for(seed, adapter);
    const fs::path dir = test_support::fresh_dir(std::string("random_keys_") + adapter);
    long total_keys = 0;

    for (long run = 0; run < runs; ++run) {
        const int kind = static_cast<int>(run % 3);   // fresh, valid, hostile
        const StudentTable before = kind == 0   ? scenario::students()
                                    : kind == 1 ? random_records(draw)
                                                : hostile_records(draw);
        const std::vector<uint8_t> records = scenario::records_file(before);
        {
            std::ofstream out(dir / "TLYBRECS.DAT", std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(records.data()), static_cast<std::streamsize>(records.size()));
        }
        const int count = 150 + static_cast<int>(draw() % 650);
        std::string script;
        for (int i = 0; i < count; ++i) script += random_key(draw) + (i % 16 == 15 ? "\n" : " ");
        std::ofstream(dir / "keys.txt", std::ios::trunc) << script;

        const pid_t pid = test_support::spawn({TALLYBROOK_BIN, "--headless", "--adapter", adapter, "--keys",
                                               "keys.txt", "--trace", "trace.txt"},
                                              dir, {}, dir / "out.txt", dir / "err.txt");
        ASSERT_GT(pid, 0);
        // A run that does not end within the step limit is taken as hung.
        int raw = 0;
        const bool ended =
            test_support::wait_until([&] { return waitpid(pid, &raw, WNOHANG) == pid; }, std::chrono::milliseconds(5));
        if (!ended) {
            kill(pid, SIGKILL);
            waitpid(pid, &raw, 0);
        }

        const std::string err = test_support::read_text(dir / "err.txt");
        const std::string trace = test_support::read_text(dir / "trace.txt");
        const int read = trace::keys_read(trace::parse(trace));
        total_keys += read;
        std::string finding;
        if (!ended) finding = "no end within " + std::to_string(test_support::PROCESS_STEP_LIMIT.count()) + " s";
        else if (WIFSIGNALED(raw)) finding = "ended by signal " + std::to_string(WTERMSIG(raw));
        else if (WEXITSTATUS(raw) != 0 && WEXITSTATUS(raw) != 3) finding = "status " + std::to_string(WEXITSTATUS(raw));
        else if (err.find("Sanitizer") != std::string::npos || err.find("runtime error") != std::string::npos)
            finding = "sanitizer report";
        else {
            const std::string text = test_support::read_text(dir / "TLYBRECS.DAT");
            finding = check_records(std::vector<uint8_t>(text.begin(), text.end()), before, read, kind == 2);
        }
        if (!finding.empty()) {
            const fs::path kept = dir / ("failed-run-" + std::to_string(run));
            fs::create_directories(kept);
            std::ofstream(kept / "keys.txt") << script;
            std::ofstream(kept / "TLYBRECS.DAT", std::ios::binary)
                .write(reinterpret_cast<const char*>(records.data()), static_cast<std::streamsize>(records.size()));
            FAIL() << adapter << " seed " << seed << " run " << run << ": " << finding << "\n"
                   << err.substr(0, 2000) << "\nkeys and records kept in " << kept;
        }
    }
    std::printf("random keys on %s: %ld runs, %ld keys read, seed %u\n", adapter, runs, total_keys, seed);
}

INSTANTIATE_TEST_SUITE_P(EveryAdapter, RandomKeys,
                         ::testing::ValuesIn(adapters),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

} // namespace
