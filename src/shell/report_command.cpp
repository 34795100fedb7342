// SPDX-License-Identifier: GPL-3.0-or-later
// --report: the progress report of the records files, on standard output,
// in a file, or as a web page opened in the desktop's browser (--open).
#include "shell/report_command.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

#include "kit/terminal_text.h"
#include "language/language.h"
#include "platform/files.h"
#include "records/records_file.h"

namespace {

// A message on standard error for the person who asked for the report.
void tell(const std::string& message) { std::fprintf(stderr, "tallybrook: %s\n", message.c_str()); }

// The page that --report --open writes unless -o names another file: beside
// the per-user records; "" when there is no per-user data directory.
const char REPORT_PAGE_NAME[] = "progress-report.html";

std::string user_report_page() {
    RecordsPlace user;
    user.user_records = true;
    const std::string records = records_path_for(user);
    if (records.empty()) return "";
    return records.substr(0, records.rfind('/') + 1) + REPORT_PAGE_NAME;
}

// --report --open: the report as a web page, shown in the desktop's browser
// (the menu entry's "Progress report" action runs it, with no terminal to
// read). A page is shown also when a records file could not be read, since
// the page says so; the status is then still 1. The program does not wait
// for the browser.
int open_report(const std::vector<std::string>& files, std::string page) {
    if (page.empty()) page = user_report_page();
    if (page.empty()) {
        // TRANSLATORS: on the terminal; XDG_DATA_HOME and HOME are the names of settings.
        tell(terminal_text(tr("neither XDG_DATA_HOME nor HOME names a directory for the report.")));
        return 1;
    }
    const size_t slash = page.rfind('/');
    if (slash != std::string::npos && slash > 0 && !pc::make_directories(page.substr(0, slash))) {
        // TRANSLATORS: on the terminal; {1} is the path of the report's page.
        tell(terminal_text(tr("cannot make the directory of {1}."), page));
        return 1;
    }
    // The page is written afresh (a new file takes the old one's place), so
    // a new file there means the report was written.
    struct stat before {};
    const bool was_there = ::stat(page.c_str(), &before) == 0;
    const int status = run_report(files, ReportFormat::html, page);
    struct stat after {};
    if (::stat(page.c_str(), &after) != 0 || (was_there && after.st_ino == before.st_ino)) return status != 0 ? status : 1;
    // The browser that shows it may run in another folder: its full path.
    char* full = ::realpath(page.c_str(), nullptr);
    if (full) {
        page = full;
        std::free(full);
    }
    // The browser is started and let go: this program ends while the page
    // is shown. Whether the browser came up is not known here, so where the
    // page is is said either way.
    std::string reason;
    if (!pc::open_on_desktop(page, &reason)) {
        // TRANSLATORS: on the terminal; {1} is the path of the report's page, {2} the system's
        // reason (in English).
        tell(terminal_text(tr("the report is in {1}, but it could not be opened ({2})."), page, reason));
        return 1;
    }
    // TRANSLATORS: on the terminal; {1} is the path of the report's page.
    std::fputs(terminal_text(tr("The report is in {1}; it is being opened in the browser."), page).c_str(), stdout);
    std::fputc('\n', stdout);
    return status;
}

} // namespace

int run_report_command(const CommandLine& line, const std::string& records_path) {
    std::vector<std::string> files = line.report_files;
    if (files.empty()) files.push_back(records_path);
    if (line.open_page) return open_report(files, line.report_output);
    return run_report(files, line.report_format, line.report_output);
}
