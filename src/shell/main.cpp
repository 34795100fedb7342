// SPDX-License-Identifier: GPL-3.0-or-later
// Start of the program: the command line read, then the command it asks
// for or the program itself.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kit/terminal_text.h"
#include "platform/backend.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/graphics.h"
#include "records/records_file.h"
#include "records/student_table.h"
#include "language/language.h"
#include "shell/command_line.h"
#include "shell/exit.h"
#include "shell/report_command.h"
#include "shell/startup.h"

#ifndef TALLYBROOK_VERSION
#define TALLYBROOK_VERSION "1.0"
#endif

namespace {

int usage_error(const std::string& message) {
    std::fprintf(stderr, "tallybrook: %s\n\n%s", message.c_str(), usage_text().c_str());
    return 2;
}

// A message on standard error for the person who started the program.
void tell(const std::string& message) { std::fprintf(stderr, "tallybrook: %s\n", message.c_str()); }

// Writes the records file of three fresh records, the empty state of the
// program; in the per-user data directory, the directory is made first.
int write_new_records(bool user_records) {
    // TRANSLATORS: on the terminal after --new-records; {1} is the records file's path.
    const char* exists = tr("{1} already exists; it was left as it is.");
    // TRANSLATORS: on the terminal after --new-records; {1} is the records file's path.
    const char* cannot_write = tr("cannot write {1}.");
    if (pc::file_exists(records_path)) {
        tell(terminal_text(exists, records_path));
        return 1;
    }
    std::string error;
    if (user_records && !prepare_user_records(records_path, &error)) {
        tell(terminal_text(cannot_write, records_path));
        return 1;
    }
    if (!user_records) {
        const pc::CreatedFile made = write_fresh_records(records_path);
        if (made == pc::CreatedFile::exists) {
            tell(terminal_text(exists, records_path));
            return 1;
        }
        if (made == pc::CreatedFile::failed) {
            tell(terminal_text(cannot_write, records_path));
            return 1;
        }
    }
    // TRANSLATORS: on the terminal after --new-records; {1} is the records file's path.
    std::printf("%s\n", terminal_text(tr("Wrote {1} with three fresh records."), records_path).c_str());
    return 0;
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

// The run's own outputs never land on records: the file in use, by any of
// its names, or any other records file. The window's log for tests and
// benchmarks is one of them; a headless run opens no window. False, with
// the reason told, when one would.
bool outputs_spare_records(const pc::Settings& settings) {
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
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    // The language is chosen before anything is told: the desktop's, or the
    // one --language asks for, in which the command line is read again so
    // that its mistakes are told in that language.
    choose_language(language_from_environment());
    CommandLine line = parse_command_line(argc, argv);
    if (!line.language.empty()) {
        choose_language(line.language);
        line = parse_command_line(argc, argv);
    }
    switch (line.action) {
    case CommandLine::Action::help: std::fputs(usage_text().c_str(), stdout); return 0;
    case CommandLine::Action::version: std::printf("tallybrook %s\n", TALLYBROOK_VERSION); return 0;
    case CommandLine::Action::refused: return usage_error(line.error);
    default: break;
    }
    // The program's own words are drawn as they are; another language's must
    // be fitted into their places.
    if (!current_language().empty()) gfx::settextfitting(true);
    records_without_lock = line.no_lock;
    records_path = records_path_for(line.records_place);
    if (records_path.empty()) {
        // TRANSLATORS: on the terminal; XDG_DATA_HOME and HOME are the names of settings.
        tell(terminal_text(tr("neither XDG_DATA_HOME nor HOME names a directory for the records.")));
        return 1;
    }
    if (!line.late_error.empty()) return usage_error(line.late_error);
    if (line.action == CommandLine::Action::new_records) return write_new_records(line.records_place.user_records);
    if (line.action == CommandLine::Action::report) return run_report_command(line, records_path);
    if (line.records_place.user_records) {
        std::string error;
        if (!prepare_user_records(records_path, &error)) {
            std::fprintf(stderr, "tallybrook: %s.\n", error.c_str());
            return 1;
        }
    }
    if (!outputs_spare_records(line.settings)) return 2;
    pc::Settings settings = line.settings;
    settings.voice = language_voice();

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
