// SPDX-License-Identifier: GPL-3.0-or-later
// Records files for the report tests, made by playing the real program
// headless: three children with names that need care in every format.
//
//   record 0  Ann <script>x   plays one set of Add at level 1: three right, one
//                             missed twice (Add: level 2, 3 right of 4)
//   record 1  =1+1 "Bo", Ma   signs in never: no sets at all
//   record 2  Zoë Müller      (PC character set) levels above the tables in
//                             Add, More or Less and Word Problems x; then
//                             signs in and opens the activity graph, which
//                             puts those levels back to the top levels
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "activities/arithmetic/problem_readers.h"
#include "options/options.h"
#include "records/history.h"
#include "records/student_table.h"
#include "support/scenario.h"
#include "support/subprocess.h"
#include "support/test_paths.h"

namespace report_test {

// The names as the records file holds them, and as the report writes them.
constexpr const char* ANN_FIRST = "Ann";
constexpr const char* ANN_LAST = "<script>x";
constexpr const char* BO_FIRST = "=1+1";
constexpr const char* BO_LAST = "\"Bo\", Ma";
constexpr const char* ZOE_FIRST = "Zo\x89";      // e with diaeresis
constexpr const char* ZOE_LAST = "M\x81ller";    // u with diaeresis
const std::string ANN = "Ann <script>x";
const std::string BO = "=1+1 \"Bo\", Ma";
const std::string ZOE = "Zo\xC3\xAB M\xC3\xBCller";

struct PlayedRecords {
    std::vector<uint8_t> before_graph;   // after Ann's set
    std::vector<uint8_t> after_graph;    // and after Zoë opened the activity graph
    int ann_status = -1, zoe_status = -1;
};

inline StudentTable starting_table() {
    StudentTable t = scenario::students({{ANN_FIRST, ANN_LAST}, {BO_FIRST, BO_LAST}, {ZOE_FIRST, ZOE_LAST}});
    ProgressSlot* zoe = t.records[2].progress;
    zoe[SLOT_ADD] = {12, 30, 36};           // above the top level 9
    zoe[SLOT_SUBTRACT] = {7, 20, 24};       // at the top level
    zoe[SLOT_MORE_OR_LESS] = {9, 10, 20};   // above 5
    zoe[SLOT_TELL_TIME] = {2, 1, 8};
    zoe[SLOT_WORD_TIMES] = {4, 5, 8};       // above 3
    return t;
}

// Played once and kept for every test.
inline const PlayedRecords& played_records() {
    static const PlayedRecords played = [] {
        PlayedRecords p;
        scenario::Setup setup;
        setup.records = scenario::records_file(starting_table());
        // Ann signs in, chooses Add and reads each problem off the screen.
        std::string keys = "Space \"y\" \"2\" \"1\"";
        const arith_test::Tries tries[] = {arith_test::Tries::right, arith_test::Tries::two_misses,
                                           arith_test::Tries::right, arith_test::Tries::second_right};
        for (arith_test::Tries t : tries) {
            setup.keys = keys;
            const scenario::Result waiting = scenario::run(setup);
            const int answer = arith_test::read_equation(waiting.trace).answer();
            keys += " " + arith_test::script_tokens(arith_test::answer_keys(t, answer));
        }
        setup.keys = keys + " Esc Esc \"y\"";
        const scenario::Result ann = scenario::run(setup);
        p.ann_status = ann.status;
        p.before_graph = ann.records;

        // Zoë is the third student offered; "p" opens the options, "1" the graph.
        setup.records = p.before_graph;
        setup.keys = "Space \"n\" \"n\" \"y\" \"p\" \"1\" Esc Esc \"y\"";
        const scenario::Result zoe = scenario::run(setup);
        p.zoe_status = zoe.status;
        p.after_graph = zoe.records;
        return p;
    }();
    return played;
}

// A records file written into `dir` with a known time of saving, as the
// report's words and the CSV give it in the UTC zone.
constexpr std::time_t SAVED_AT = 1773480360;   // 2026-03-14 09:26 UTC
const std::string SAVED_TEXT = "Sat 14 Mar 2026, 09:26";
const std::string SAVED_CSV = "2026-03-14 09:26";

inline std::filesystem::path put_records(const std::filesystem::path& dir, const std::string& name,
                                         const std::vector<uint8_t>& bytes, std::time_t saved = SAVED_AT) {
    const std::filesystem::path path = dir / name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    struct timespec times[2] = {{saved, 0}, {saved, 0}};
    utimensat(AT_FDCWD, path.c_str(), times, 0);
    return path;
}

// `tallybrook --report ARGS...` in `dir`, in the UTC time zone.
inline test_support::ProcessResult report(const std::filesystem::path& dir, const std::vector<std::string>& args) {
    std::vector<std::string> all = {TALLYBROOK_BIN, "--report"};
    all.insert(all.end(), args.begin(), args.end());
    return test_support::run(all, dir, {{"TZ", "UTC"}});
}

// What the report should say of one activity.
struct Expected {
    const char* label;
    int level, top;
    long right, tried;
    int percent;   // -1: no sets; rounded to the nearest
    bool finished;
    // Played: a set recorded, or a level other than the starting one.
    bool played() const { return tried > 0 || level != 1; }
};

inline std::vector<Expected> fresh_rows() {
    return {{"Counting", 1, 5, 0, 0, -1, false},      {"Add", 1, 9, 0, 0, -1, false},
            {"Subtract", 1, 7, 0, 0, -1, false},      {"Multiply", 1, 4, 0, 0, -1, false},
            {"More or Less", 1, 5, 0, 0, -1, false},  {"Tell Time", 1, 4, 0, 0, -1, false},
            {"Word Problems +", 1, 4, 0, 0, -1, false}, {"Word Problems -", 1, 4, 0, 0, -1, false},
            {"Word Problems x", 1, 3, 0, 0, -1, false}};
}

inline std::vector<Expected> ann_rows() {
    std::vector<Expected> rows = fresh_rows();
    rows[SLOT_ADD] = {"Add", 2, 9, 3, 4, 75, false};
    return rows;
}

inline std::vector<Expected> zoe_rows(bool graph_opened) {
    std::vector<Expected> rows = fresh_rows();
    rows[SLOT_ADD] = {"Add", 9, 9, 30, 36, 83, !graph_opened};
    rows[SLOT_SUBTRACT] = {"Subtract", 7, 7, 20, 24, 83, false};
    rows[SLOT_MORE_OR_LESS] = {"More or Less", 5, 5, 10, 20, 50, !graph_opened};
    rows[SLOT_TELL_TIME] = {"Tell Time", 2, 4, 1, 8, 13, false};
    rows[SLOT_WORD_TIMES] = {"Word Problems x", 3, 3, 5, 8, 63, !graph_opened};
    return rows;
}

// --- A class with weeks of history -------------------------------------------

// The first day of the week, 2026-03-09 15:30 UTC.
constexpr std::time_t WEEK_START = 1773070200;

struct ClassFile {
    std::string name;                       // group1.dat ...
    std::vector<scenario::Name> children;
};

inline const std::vector<ClassFile>& class_files() {
    static const std::vector<ClassFile> files = {
        {"group1.dat", {{"Ann", "Lee"}, {"Bo", "Ma"}, {"Cy", "Ng"}}},
        {"group2.dat", {{"Dee", "Ross"}, {"Eli", "Park"}}},
        // The longest first and last names a record holds, for the page's width.
        {"group3.dat", {{"Fay", "Wu"}, {"Gus", "Holt"}, {"Alexandrina-Maria", "Featherstonehaugh"}}},
    };
    return files;
}

// Writes the three records files of the class into `dir`, each with a
// history of `weeks` weeks after school: every child plays a few sets a day
// of the activities it likes (some never play some activities), and the
// records hold what the history tells. The same files every time, the first
// week the same whatever the number of weeks. A week's files are saved at
// SAVED_AT; longer ones on the evening of the last day.
inline void put_class_weeks(const std::filesystem::path& dir, int weeks) {
    uint32_t seed = 12345;
    auto next = [&seed](int n) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 16) % static_cast<uint32_t>(n));
    };
    for (const ClassFile& file : class_files()) {
        StudentTable table = scenario::students(file.children);
        std::string history = "# Tallybrook 1+2 progress history\n";
        for (int day = 0; day < 7 * weeks; ++day) {
            for (size_t k = 0; k < file.children.size(); ++k) {
                StudentRecord& record = table.records[k];
                // Each child keeps to the first activities up to its own reach.
                const int reach = 3 + static_cast<int>(k) * 2 + (file.name == "group2.dat" ? 1 : 0);
                const int sets = next(4);   // none to three sets today
                for (int set = 0; set < sets; ++set) {
                    const int row = next(reach < ACTIVITY_ROWS ? reach : ACTIVITY_ROWS);
                    ProgressSlot& slot = record.progress[row];
                    HistoryLine line;
                    line.when = WEEK_START + day * 86400 + static_cast<std::time_t>(k) * 1200 + set * 300;
                    line.record = static_cast<int>(k) + 1;
                    line.name = file.children[k].first + " " + file.children[k].last;
                    line.activity = activity_labels[row];
                    line.problems = 4;
                    line.right = 1 + next(4);
                    line.level_before = slot.level;
                    if (line.right >= 3 && slot.level <= activity_top_levels[row]) ++slot.level;
                    line.level_after = slot.level;
                    slot.right = static_cast<int16_t>(slot.right + line.right);
                    slot.tried = static_cast<int16_t>(slot.tried + 4);
                    history += history_line_text(line);
                }
            }
        }
        const std::time_t saved = weeks == 1 ? SAVED_AT : WEEK_START + (7 * weeks - 1) * 86400 + 5 * 3600;
        put_records(dir, file.name, scenario::records_file(table), saved);
        std::ofstream(dir / (file.name + ".history"), std::ios::binary) << history;
    }
}

inline void put_class_week(const std::filesystem::path& dir) { put_class_weeks(dir, 1); }

}  // namespace report_test
