// SPDX-License-Identifier: GPL-3.0-or-later
// The progress report from the records' bytes: what they say per student.
// Reading the files is in report_files.cpp.
#include "report/report.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <algorithm>

#include "platform/console.h"
#include "records/history.h"
#include "records/records_bytes.h"
#include "records/student_table.h"

namespace {

// The share of right answers at which a set moves a child up a level.
constexpr int MOVE_UP_PERCENT = 74;
constexpr long PROBLEMS_PER_SET = 4;

bool is_control(uint32_t code_point) {
    return code_point < 0x20 || (code_point >= 0x7F && code_point < 0xA0);
}

ActivityProgress activity_progress(const StudentRecord& record, int row) {
    const ProgressSlot& slot = record.progress[row];
    ActivityProgress a{};
    a.label = activity_labels[row];
    a.top_level = activity_top_levels[row];
    // Levels compare as the activity graph compares them, as unsigned 16-bit
    // numbers: a level above the top is shown as the top.
    const auto stored = static_cast<uint16_t>(slot.level);
    a.finished = stored > a.top_level;
    a.level = a.finished ? a.top_level : stored;
    a.meaning = level_meaning(row, a.level);
    // The counts only ever grow; read unsigned they stay right past 32767.
    a.right = static_cast<uint16_t>(slot.right);
    a.tried = static_cast<uint16_t>(slot.tried);
    // Rounded to the nearest for the reader; the bands compare the exact
    // share, so that 73.5% is not counted as the share that moves a child up.
    a.percent = a.tried > 0 ? static_cast<int>((a.right * 200 + a.tried) / (a.tried * 2)) : -1;
    if (a.tried <= 0) a.band = ShareBand::none;
    else if (a.right * 100 >= MOVE_UP_PERCENT * a.tried) a.band = ShareBand::good;
    else if (a.right * 2 >= a.tried) a.band = ShareBand::fair;
    else a.band = ShareBand::low;
    // Level 1 with no set is where every child starts; any other level was
    // reached (the tables drill moves on without a set) or set by an adult.
    a.played = a.tried > 0 || stored != 1;
    a.first_played = 0;
    a.last_played = 0;
    return a;
}

std::string join_labels(const std::vector<const char*>& labels) {
    std::string text;
    for (size_t i = 0; i < labels.size(); ++i) {
        if (i > 0) text += i + 1 == labels.size() ? " and " : ", ";
        text += labels[i];
    }
    return text;
}

}  // namespace

std::string printable_text(const std::string& text) {
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        int extra = lead < 0x80 ? 0 : (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2 : (lead & 0xF8) == 0xF0 ? 3 : -1;
        uint32_t code_point = extra == 0 ? lead : extra == 1 ? lead & 0x1Fu : extra == 2 ? lead & 0x0Fu : lead & 0x07u;
        bool valid = extra >= 0 && i + static_cast<size_t>(extra) < text.size();
        for (int k = 1; valid && k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
            if ((next & 0xC0) != 0x80) valid = false;
            else code_point = (code_point << 6) | (next & 0x3Fu);
        }
        // Overlong forms, surrogates and values past Unicode are not text.
        static const uint32_t smallest[] = {0, 0x80, 0x800, 0x10000};
        if (valid && (code_point < smallest[extra] || code_point > 0x10FFFF ||
                      (code_point >= 0xD800 && code_point <= 0xDFFF)))
            valid = false;
        if (!valid || is_control(code_point)) {
            out += '?';
            i += valid ? static_cast<size_t>(extra) + 1 : 1;
        } else {
            out.append(text, i, static_cast<size_t>(extra) + 1);
            i += static_cast<size_t>(extra) + 1;
        }
    }
    return out;
}

RecordsReport records_report_from_bytes(const std::string& name, const std::vector<uint8_t>& bytes,
                                        std::time_t saved, const std::string& history_text) {
    RecordsReport report;
    report.path = printable_text(name);
    // The program always writes the whole table. An empty file is the state
    // before anyone signed in; any other size means the file was cut short
    // or something was added to it, and its numbers cannot be trusted.
    const size_t size = decoded_size(bytes);
    if (size != 0 && size != TABLE_SIZE) {
        report.problem = "it is damaged: it holds " + std::to_string(size) + " bytes of records where " +
                         std::to_string(TABLE_SIZE) + " belong";
        return report;
    }
    StudentTable table{};
    decode_table(bytes, table);
    report.readable = true;
    report.saved = saved;
    for (const StudentRecord& record : table.records) {
        if (record_is_empty(record)) continue;
        StudentProgress student;
        student.record = static_cast<int>(&record - table.records) + 1;
        student.name = pc_text_to_utf8(record.first_name, NAME_SIZE);
        const std::string last = pc_text_to_utf8(record.last_name, NAME_SIZE);
        if (!last.empty()) student.name += " " + last;
        for (int row = 0; row < ACTIVITY_ROWS; ++row) student.activities[row] = activity_progress(record, row);
        report.students.push_back(student);
    }
    if (!history_text.empty()) add_history(report, history_text);
    return report;
}

void add_history(RecordsReport& report, const std::string& history_text) {
    size_t start = 0;
    while (start < history_text.size()) {
        size_t end = history_text.find('\n', start);
        if (end == std::string::npos) end = history_text.size();
        HistoryLine line;
        const bool is_set = parse_history_line(history_text.substr(start, end - start), line);
        start = end + 1;
        if (!is_set) continue;
        for (StudentProgress& student : report.students) {
            // A record given to another child starts a history of its own.
            if (student.record != line.record || student.name != printable_text(line.name)) continue;
            for (ActivityProgress& a : student.activities) {
                if (line.activity != a.label) continue;
                if (a.levels.empty()) a.levels.push_back(std::min(line.level_before, a.top_level));
                a.levels.push_back(std::min(line.level_after, a.top_level));
                if (line.when > a.last_played) a.last_played = line.when;
                if (a.first_played == 0 || line.when < a.first_played) a.first_played = line.when;
                a.played = true;
                report.history = true;
            }
        }
    }
}

std::string summary_words(const StudentProgress& student) {
    std::vector<const char*> finished, at_top;
    std::vector<const ActivityProgress*> compared;
    long sets = 0;
    bool played = false;
    for (const ActivityProgress& a : student.activities) {
        if (a.finished) finished.push_back(a.label);
        else if (a.level == a.top_level) at_top.push_back(a.label);
        sets += a.tried / PROBLEMS_PER_SET;
        if (a.tried > 0) played = true;
        // One set's share is one of five steps; two sets begin to tell.
        if (a.tried >= 2 * PROBLEMS_PER_SET) compared.push_back(&a);
    }
    std::vector<std::string> sentences;
    if (!played) sentences.push_back("No sets played yet.");
    else sentences.push_back(std::to_string(sets) + (sets == 1 ? " set" : " sets") + " played.");
    if (!finished.empty()) sentences.push_back("Finished: " + join_labels(finished) + ".");
    else if (played) sentences.push_back("No activity finished yet.");
    if (!at_top.empty()) sentences.push_back("At the top level: " + join_labels(at_top) + ".");
    // Shares compare exactly: a.right / a.tried against b.right / b.tried.
    auto below = [](const ActivityProgress* a, const ActivityProgress* b) {
        return a->right * b->tried < b->right * a->tried;
    };
    if (compared.size() >= 2) {
        const ActivityProgress* lowest = *std::min_element(compared.begin(), compared.end(), below);
        const ActivityProgress* highest = *std::max_element(compared.begin(), compared.end(), below);
        // The lowest says where to help: not when it moves the child up
        // anyway, nor when every activity compared has the same share.
        if (lowest->band != ShareBand::good && below(lowest, highest)) {
            std::string named;
            std::vector<const ActivityProgress*> lowest_ones;
            for (const ActivityProgress* a : compared)
                if (!below(lowest, a)) lowest_ones.push_back(a);
            for (size_t i = 0; i < lowest_ones.size(); ++i) {
                const ActivityProgress* a = lowest_ones[i];
                if (i > 0) named += i + 1 == lowest_ones.size() ? " and " : ", ";
                named += std::string(a->label) + ", " + std::to_string(a->percent) + "% (" +
                         std::to_string(a->right) + " of " + std::to_string(a->tried) + ")";
            }
            sentences.push_back("Lowest share right: " + named + ".");
        }
    }
    std::string text;
    for (const std::string& sentence : sentences) text += (text.empty() ? "" : " ") + sentence;
    return text;
}

bool format_from_file_name(const std::string& path, ReportFormat& format) {
    const size_t dot = path.rfind('.');
    const size_t slash = path.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
    std::string extension = path.substr(dot + 1);
    for (char& c : extension) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (extension == "txt") format = ReportFormat::text;
    else if (extension == "csv") format = ReportFormat::csv;
    else if (extension == "html" || extension == "htm") format = ReportFormat::html;
    else return false;
    return true;
}
