// SPDX-License-Identifier: GPL-3.0-or-later
// The progress report's files: records files read for the report, and the
// report written to standard output or a file.
#include "report/report.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/files.h"
#include "records/history.h"
#include "records/records_file.h"

RecordsReport read_records_report(const std::string& path) {
    RecordsReport report;
    report.path = printable_text(path);
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        report.problem = std::strerror(errno);
        return report;
    }
    if (!S_ISREG(info.st_mode)) {
        report.problem = "it is not a file";
        return report;
    }
    // No more is read than a records file can hold: a huge file is damaged
    // whatever the rest of it says.
    std::vector<uint8_t> bytes;
    if (!pc::read_file(path, bytes, RECORDS_READ_LIMIT + 1)) {
        report.problem = std::strerror(errno != 0 ? errno : EIO);
        return report;
    }
    if (bytes.size() > RECORDS_READ_LIMIT) {
        report.problem = "it is damaged: it is " + std::to_string(static_cast<long long>(info.st_size)) +
                         " bytes long, more than a records file can be";
        return report;
    }
    // A history much larger than years of sets is read only in part: its
    // end, where the latest sets are.
    constexpr size_t HISTORY_READ_LIMIT = 8 << 20;
    std::string history;
    read_history(path, HISTORY_READ_LIMIT, history);
    return records_report_from_bytes(path, bytes, info.st_mtime, history);
}

int run_report(const std::vector<std::string>& files, ReportFormat format, const std::string& output) {
    int status = 0;
    std::vector<RecordsReport> reports;
    // Never over records: one of the files reported (by any of its names),
    // or any other records file.
    if (!output.empty() && output_lands_on_records(output, files)) {
        std::fprintf(stderr, "tallybrook: the report would replace the records file %s; nothing was written.\n",
                     printable_text(output).c_str());
        return 2;
    }
    for (const std::string& path : files) {
        RecordsReport report = read_records_report(path);
        if (!report.readable) {
            std::fprintf(stderr, "tallybrook: cannot read the records file %s: %s.\n", report.path.c_str(),
                         report.problem.c_str());
            status = 1;
        }
        reports.push_back(report);
    }
    const std::string text = format_report(reports, format);
    if (output.empty()) {
        if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) return 1;
        return status;
    }
    if (!pc::write_file_atomic(output, reinterpret_cast<const uint8_t*>(text.data()), text.size())) {
        std::fprintf(stderr, "tallybrook: cannot write the report to %s.\n", printable_text(output).c_str());
        return 1;
    }
    return status;
}
