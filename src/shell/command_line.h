// SPDX-License-Identifier: GPL-3.0-or-later
// The program's command line read into options, without starting anything:
// what to do, with which settings, records and report.
#pragma once

#include <string>
#include <vector>

#include "platform/backend.h"
#include "records/records_file.h"
#include "report/report.h"

struct CommandLine {
    enum class Action {
        run,           // start the program
        help,          // --help: the usage text on standard output
        version,       // --version
        new_records,   // --new-records
        report,        // --report
        refused,       // a usage error: `error` says which
    };
    Action action = Action::run;
    // Why the command line was refused; the usage text follows it. An error
    // in `late_error` is told only once the records' place is known (it is
    // told first when there is none): the options are each fine, but do not
    // go with what was asked.
    std::string error;
    std::string late_error;

    pc::Settings settings;
    RecordsPlace records_place;
    bool no_lock = false;   // --no-lock
    // --language: the language's code as given ("" when not given: the
    // environment's locale chooses).
    std::string language;

    // --report: the files (none: the records the options choose), the
    // format, the output file ("" standard output) and --open.
    std::vector<std::string> report_files;
    ReportFormat report_format = ReportFormat::text;
    std::string report_output;
    bool open_page = false;
};

// Reads argv[1] to argv[argc - 1]. Sets nothing outside the result.
CommandLine parse_command_line(int argc, const char* const* argv);

// The help: the options and what they do, in the language chosen, as UTF-8
// for the terminal.
std::string usage_text();
