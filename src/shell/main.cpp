// SPDX-License-Identifier: GPL-3.0-or-later
// Command line and start of the program.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/console.h"
#include "report/report.h"
#include "platform/files.h"
#include "records/records_file.h"
#include "records/student_table.h"
#include "shell/exit.h"
#include "shell/startup.h"

#ifndef TALLYBROOK_VERSION
#define TALLYBROOK_VERSION "1.0"
#endif

namespace {

const char usage_text[] =
    "Usage: tallybrook [OPTION]...\n"
    "Tallybrook 1+2, a mathematics tutor for grades 1 and 2. Its records file,\n"
    "TLYBRECS.DAT, is read from the current directory unless --records or\n"
    "--user-records says otherwise.\n"
    "\n"
    "  --adapter NAME     the display adapter shown: vga (the default), ega, egamono,\n"
    "                     cga, hercules or ibm8514 (mcga, ega64, att400 and pc3270\n"
    "                     are refused at start-up as unsupported)\n"
    "  --fullscreen       start with the window filling the screen (Alt+Enter toggles)\n"
    "  --mute             no sound; pauses keep their length\n"
    "  --speech           read aloud: the questions, stories and praise are spoken\n"
    "                     (F1 says the last question again)\n"
    "  --headless         no window and no sound, on a virtual clock (tests, replays)\n"
    "  --keys FILE        headless: the key script to type ('-' reads standard input)\n"
    "  --trace FILE       write the events of the run to FILE\n"
    "  --screenshots DIR  headless: a PNG of the screen at each key read and at the end\n"
    "  --records FILE     keep the records in FILE (one file per group of children)\n"
    "  --user-records     keep the records in the per-user data directory,\n"
    "                     $XDG_DATA_HOME/tallybrook (~/.local/share/tallybrook),\n"
    "                     making a file of three fresh records there on first use\n"
    "  --no-lock          use the records file without a lock where none can be taken\n"
    "                     (only when no other program may use it meanwhile)\n"
    "  --new-records      write the records file (TLYBRECS.DAT in the current directory\n"
    "                     unless --records or --user-records names another) with three\n"
    "                     fresh records and stop (an existing file is never replaced)\n"
    "  --report [FILE]... write a progress report of the records files (by default\n"
    "                     the records file the options above choose) and stop;\n"
    "                     the files are only read\n"
    "  --format FORMAT    the report as text (the default), csv or html\n"
    "  -o FILE            write the report to FILE; its name ending in .txt, .csv,\n"
    "                     .html or .htm chooses the format unless --format does\n"
    "  --open             with --report: write the report as a web page in the\n"
    "                     per-user data directory (or to the -o FILE) and open it\n"
    "                     in the desktop's browser\n"
    "  --help             show this help and stop\n"
    "  --version          show the version and stop\n";

struct AdapterName {
    const char* name;
    int driver;
};

const AdapterName adapter_names[] = {
    {"vga", 9}, {"ega", 3}, {"egamono", 5}, {"cga", 1}, {"hercules", 7}, {"ibm8514", 6},
    {"mcga", 2}, {"ega64", 4}, {"att400", 8}, {"pc3270", 10},
};

int usage_error(const std::string& message) {
    std::fprintf(stderr, "tallybrook: %s\n\n%s", message.c_str(), usage_text);
    return 2;
}

// Writes the records file of three fresh records, the empty state of the
// program; in the per-user data directory, the directory is made first.
int write_new_records(bool user_records) {
    if (pc::file_exists(records_path)) {
        std::fprintf(stderr, "tallybrook: %s already exists; it was left as it is.\n", records_path.c_str());
        return 1;
    }
    std::string error;
    if (user_records && !prepare_user_records(records_path, &error)) {
        std::fprintf(stderr, "tallybrook: cannot write %s.\n", records_path.c_str());
        return 1;
    }
    if (!user_records) {
        const pc::CreatedFile made = write_fresh_records(records_path);
        if (made == pc::CreatedFile::exists) {
            std::fprintf(stderr, "tallybrook: %s already exists; it was left as it is.\n", records_path.c_str());
            return 1;
        }
        if (made == pc::CreatedFile::failed) {
            std::fprintf(stderr, "tallybrook: cannot write %s.\n", records_path.c_str());
            return 1;
        }
    }
    std::printf("Wrote %s with three fresh records.\n", records_path.c_str());
    return 0;
}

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
// the page says so; the status is then still 1.
int open_report(const std::vector<std::string>& files, std::string page) {
    if (page.empty()) page = user_report_page();
    if (page.empty()) {
        std::fprintf(stderr, "tallybrook: neither XDG_DATA_HOME nor HOME names a directory for the report.\n");
        return 1;
    }
    const size_t slash = page.rfind('/');
    if (slash != std::string::npos && slash > 0 && !pc::make_directories(page.substr(0, slash))) {
        std::fprintf(stderr, "tallybrook: cannot make the directory of %s.\n", page.c_str());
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
    std::string reason;
    if (!pc::open_on_desktop(page, &reason)) {
        std::fprintf(stderr, "tallybrook: the report is in %s, but it could not be opened (%s).\n", page.c_str(),
                     reason.c_str());
        return 1;
    }
    return status;
}

// Until the records are read, the table is all zero bytes; a table read from
// a file can be all zero only when the file holds nothing else, and then the
// file already says what saving would write.
bool table_holds_records() {
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&students);
    for (size_t i = 0; i < sizeof students; ++i)
        if (bytes[i] != 0) return true;
    return false;
}

// Closing the window leaves the program as answering the exit question does:
// the records are saved, so a child's progress is not lost. Closed before any
// records were read (the start-up failed or had not finished), nothing is
// written and the program ends as a failed start.
void leave_on_first_window_close() {
    if (!table_holds_records()) pc::end_program(1);
    if (save_records()) pc::end_program(0);
    end_after_failed_save();
}

// A window hidden and perhaps about to go (a browser tab): the records are
// saved as they stand, and the program goes on.
void save_on_window_hidden() {
    if (table_holds_records()) save_records();
}

// The window system ended the process (its connection was lost): the
// records are saved when they were read, so the child's work is kept.
void save_on_sudden_end() {
    if (!table_holds_records()) return;
    if (!save_records()) std::fputs("tallybrook: Cannot update the records file.\n", stderr);
}

} // namespace

int main(int argc, char** argv) {
    pc::Settings settings;
    settings.headless = false;
    bool new_records = false;
    RecordsPlace records_place;
    bool headless_only = false;   // an option that works only without a window
    bool report = false;
    bool open_page = false;   // --open
    std::vector<std::string> report_files;
    std::string report_format, report_output;

    for (int i = 1; i < argc; ++i) {
        std::string option = argv[i];
        std::string value;
        bool has_value = false;
        const size_t equals = option.find('=');
        if (option.rfind("--", 0) == 0 && equals != std::string::npos) {
            value = option.substr(equals + 1);
            option.resize(equals);
            has_value = true;
        }
        auto take_value = [&]() -> bool {
            if (has_value) return true;
            if (i + 1 >= argc) return false;
            value = argv[++i];
            return true;
        };
        const bool takes_value = option == "--adapter" || option == "--keys" ||
                                 option == "--trace" || option == "--screenshots" ||
                                 option == "--records" || option == "--format" || option == "-o";
        if (takes_value) {
            if (!take_value() || value.empty())
                return usage_error("option " + option + " needs a value");
        } else if (has_value) {
            return usage_error("option " + option + " takes no value");
        }

        if (option == "--adapter") {
            bool known = false;
            for (const AdapterName& a : adapter_names) {
                if (value == a.name) {
                    settings.adapter = a.driver;
                    known = true;
                }
            }
            if (!known) return usage_error("unknown adapter '" + value + "'");
        } else if (option == "--keys") {
            settings.keys_path = value;
            headless_only = true;
        } else if (option == "--trace") {
            settings.trace_path = value;
        } else if (option == "--screenshots") {
            settings.screenshots_dir = value;
            headless_only = true;
        } else if (option == "--headless") {
            settings.headless = true;
        } else if (option == "--fullscreen") {
            settings.fullscreen = true;
        } else if (option == "--mute") {
            settings.mute = true;
        } else if (option == "--speech") {
            settings.speech = true;
        } else if (option == "--records") {
            records_place.file = value;
        } else if (option == "--no-lock") {
            records_without_lock = true;
        } else if (option == "--user-records") {
            records_place.user_records = true;
        } else if (option == "--new-records") {
            new_records = true;
        } else if (option == "--report") {
            report = true;
        } else if (option == "--open") {
            open_page = true;
        } else if (option == "--format") {
            report_format = value;
        } else if (option == "-o") {
            report_output = value;
        } else if (report && !option.empty() && option[0] != '-') {
            report_files.push_back(argv[i]);
        } else if (option == "--help") {
            std::fputs(usage_text, stdout);
            return 0;
        } else if (option == "--version") {
            std::printf("tallybrook %s\n", TALLYBROOK_VERSION);
            return 0;
        } else {
            return usage_error("unknown option '" + std::string(argv[i]) + "'");
        }
    }
    if (headless_only && !settings.headless)
        return usage_error("--keys and --screenshots work only with --headless");

    if (!records_place.file.empty() && records_place.user_records)
        return usage_error("--records and --user-records cannot be used together");

    records_path = records_path_for(records_place);
    if (records_path.empty()) {
        std::fprintf(stderr, "tallybrook: neither XDG_DATA_HOME nor HOME names a directory for the records.\n");
        return 1;
    }
    if (new_records) return write_new_records(records_place.user_records);
    if (report) {
        // --open shows a web page, whatever the name of the -o file.
        ReportFormat format = open_page ? ReportFormat::html : ReportFormat::text;
        if (report_format == "csv") format = ReportFormat::csv;
        else if (report_format == "html") format = ReportFormat::html;
        else if (!report_format.empty() && report_format != "text")
            return usage_error("unknown report format '" + report_format + "'");
        if (report_format.empty() && !report_output.empty() && !open_page &&
            !format_from_file_name(report_output, format))
            return usage_error("cannot tell the report format from '" + report_output + "'; add --format");
        if (report_files.empty()) report_files.push_back(records_path);
        if (open_page) {
            if (format != ReportFormat::html) return usage_error("--open shows the report as a web page (html)");
            return open_report(report_files, report_output);
        }
        return run_report(report_files, format, report_output);
    }
    if (open_page) return usage_error("--open works only with --report");
    if (!report_format.empty() || !report_output.empty())
        return usage_error("--format and -o work only with --report");
    if (records_place.user_records) {
        std::string error;
        if (!prepare_user_records(records_path, &error)) {
            std::fprintf(stderr, "tallybrook: %s.\n", error.c_str());
            return 1;
        }
    }

    // The run's own outputs never land on records: the file in use, by any
    // of its names, or any other records file. The window's log for tests
    // and benchmarks is one of them; a headless run opens no window.
    const char* log_variable = settings.headless ? nullptr : std::getenv("TALLYBROOK_DESKTOP_LOG");
    const std::string window_log = log_variable ? log_variable : "";
    const std::string* const outputs[] = {&settings.trace_path, &settings.screenshots_dir, &window_log};
    for (const std::string* output : outputs) {
        if (!output->empty() && output_lands_on_records(*output, {records_path})) {
            const char* what = output == &settings.trace_path  ? "the trace"
                               : output == &window_log         ? "the desktop log (TALLYBROOK_DESKTOP_LOG)"
                                                               : "the screenshots in";
            std::fprintf(stderr, "tallybrook: %s %s would be written over records; choose another.\n", what,
                         output->c_str());
            return 2;
        }
    }

    pc::on_window_close(&leave_on_first_window_close);
    pc::on_window_hidden(&save_on_window_hidden);
    pc::on_sudden_end(&save_on_sudden_end);
    std::string error;
    if (!pc::start(settings, &error)) {
        std::fprintf(stderr, "tallybrook: %s\n", error.c_str());
        if (!settings.headless) std::fprintf(stderr, "(--headless runs the program without a window)\n");
        return 1;
    }
    pc::end_program(run_program());
}
