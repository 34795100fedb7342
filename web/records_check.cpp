// SPDX-License-Identifier: GPL-3.0-or-later
// The page's look at records files: the check of a file offered in place of
// the records, what such a file holds (for the question before it replaces
// a child's progress), and the progress report of the records kept in the
// browser.
#include "options/options.h"
#include "records/records_file.h"
#include "report/report.h"

#include <emscripten.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A string the page reads with UTF8ToString and gives back to free().
char* for_page(const std::string& text) {
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (copy) std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

std::string json_string(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            static const char hex[] = "0123456789abcdef";
            out += "\\u00";
            out += hex[u >> 4];
            out += hex[u & 15];
        } else {
            out += c;
        }
    }
    return out + "\"";
}

} // namespace

extern "C" EMSCRIPTEN_KEEPALIVE int web_records_file_ok(const uint8_t* bytes, int size) {
    if (size < 0) return 0;
    return is_records_file(std::vector<uint8_t>(bytes, bytes + size)) ? 1 : 0;
}

// What a records file holds, as JSON:
//   {"students": [{"name": "Ann Lee", "levels": [{"activity": "Counting",
//     "level": 3, "top": 9, "outside": false}, ...]}, ...]}
// A level is outside its activity's table below 1 or above the level after
// the top (which stands for the top level passed). Empty records are left out.
extern "C" EMSCRIPTEN_KEEPALIVE char* web_records_summary(const uint8_t* bytes, int size) {
    if (size < 0) size = 0;
    StudentTable table{};
    decode_table(std::vector<uint8_t>(bytes, bytes + size), table);
    std::string json = "{\"students\": [";
    bool first_student = true;
    for (const StudentRecord& record : table.records) {
        if (record.first_name[0] == 0) continue;
        std::string name = pc_text_to_utf8(record.first_name, NAME_SIZE);
        const std::string last = pc_text_to_utf8(record.last_name, NAME_SIZE);
        if (!last.empty()) name += " " + last;
        json += first_student ? "" : ", ";
        first_student = false;
        json += "{\"name\": " + json_string(name) + ", \"levels\": [";
        for (int row = 0; row < ACTIVITY_ROWS; ++row) {
            const int level = record.progress[row].level;
            const int top = activity_top_levels[row];
            json += row == 0 ? "" : ", ";
            json += "{\"activity\": " + json_string(activity_labels[row]) + ", \"level\": " +
                    std::to_string(level) + ", \"top\": " + std::to_string(top) +
                    ", \"outside\": " + (level < 1 || level > top + 1 ? "true" : "false") + "}";
        }
        json += "]}";
    }
    return for_page(json + "]}");
}

// The progress report of the records file at `path`: the HTML page, or CSV.
extern "C" EMSCRIPTEN_KEEPALIVE char* web_report(const char* path, int csv) {
    const std::vector<RecordsReport> files{read_records_report(path ? path : "")};
    return for_page(format_report(files, csv ? ReportFormat::csv : ReportFormat::html));
}
