// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/command_line.h"

#include <cstring>

#include "kit/spoken.h"
#include "kit/terminal_text.h"
#include "language/language.h"
#include "platform/adapter_names.h"
#include "platform/console.h"

namespace {

// The help's first lines.
std::string usage_head() {
    // TRANSLATORS: the first line of the help on the terminal (--help); OPTION stands for any of
    // the options listed below it.
    return std::string(tr("Usage: tallybrook [OPTION]...")) + "\n" +
           // TRANSLATORS: the help's opening paragraph on the terminal: lines of at most 80
           // columns, parted by line breaks; TLYBRECS.DAT is a file's name, --records and
           // --user-records are options: keep them.
           tr("Tallybrook 1+2, a mathematics tutor for grades 1 and 2. Its records file,\n"
              "TLYBRECS.DAT, is read from the current directory unless --records or\n"
              "--user-records says otherwise.") +
           "\n\n";
}

// The help's options after --adapter: each option as it is typed (with its
// value's name), and what it does, whose lines are set under each other in
// the column of descriptions.
struct OptionHelp {
    const char* option;
    const char* description;
};

const OptionHelp option_helps[] = {
    // TRANSLATORS: what an option does, in the help on the terminal (--help): set after the
    // option in a column from the 22nd to the 80th, so lines of at most 58 columns, parted by
    // line breaks. Names in capitals (FILE, DIR, CODE) stand for the option's value as the
    // option is shown before it: keep them. The same holds for every option's description.
    {"--fullscreen", N_("start with the window filling the screen (Alt+Enter toggles)")},
    // TRANSLATORS: what an option does, in the help: lines of at most 58 columns.
    {"--mute", N_("no sound; pauses keep their length")},
    // TRANSLATORS: what an option does, in the help: lines of at most 58 columns.
    {"--speech", N_("read aloud: the questions, stories and praise are spoken\n"
                    "(F1 says the last question again)")},
    // TRANSLATORS: what an option does, in the help: lines of at most 58 columns. CODE is the
    // option's value; es, de, en are codes and LANGUAGE, LC_ALL, LC_MESSAGES, LANG the names of
    // settings: keep them.
    {"--language CODE", N_("the language of the screens and the voice (es, de, ...;\n"
                           "en for English); by default the desktop's (LANGUAGE,\n"
                           "LC_ALL, LC_MESSAGES, LANG), English when it has no other")},
    // TRANSLATORS: what an option does, in the help: lines of at most 58 columns.
    {"--headless", N_("no window and no sound, on a virtual clock (tests, replays)")},
    // TRANSLATORS: what an option does, in the help: lines of at most 58 columns; FILE is the
    // option's value.
    {"--keys FILE", N_("headless: the key script to type ('-' reads standard input)")},
    // TRANSLATORS: what an option does, in the help: lines of at most 58 columns; FILE is the
    // option's value.
    {"--trace FILE", N_("write the events of the run to FILE")},
    // TRANSLATORS: what an option does, in the help: lines of at most 58 columns.
    {"--screenshots DIR", N_("headless: a PNG of the screen at each key read and at the end")},
    // TRANSLATORS: what an option does, in the help: lines of at most 58 columns; FILE is the
    // option's value.
    {"--records FILE", N_("keep the records in FILE (one file per group of children)")},
    // TRANSLATORS: what an option does, in the help: lines of at most 58 columns; keep the
    // folders' names as they are.
    {"--user-records", N_("keep the records in the per-user data directory,\n"
                          "$XDG_DATA_HOME/tallybrook (~/.local/share/tallybrook),\n"
                          "making a file of three fresh records there on first use")},
    // TRANSLATORS: what an option does, in the help: lines of at most 58 columns.
    {"--no-lock", N_("use the records file without a lock where none can be taken\n"
                     "(only when no other program may use it meanwhile)")},
    // TRANSLATORS: what an option does, in the help: lines of at most 58 columns; TLYBRECS.DAT
    // is a file's name, --records and --user-records are options.
    {"--new-records", N_("write the records file (TLYBRECS.DAT in the current directory\n"
                         "unless --records or --user-records names another) with three\n"
                         "fresh records and stop (an existing file is never replaced)")},
    // TRANSLATORS: what an option does, in the help: lines of at most 58 columns.
    {"--report [FILE]...", N_("write a progress report of the records files (by default\n"
                              "the records file the options above choose) and stop;\n"
                              "the files are only read")},
    // TRANSLATORS: what an option does, in the help: lines of at most 58 columns; text, csv and
    // html are the values the option takes: keep them.
    {"--format FORMAT", N_("the report as text (the default), csv or html")},
    // TRANSLATORS: what an option does, in the help: lines of at most 58 columns; FILE is the
    // option's value, .txt to .htm the endings of files' names.
    {"-o FILE", N_("write the report to FILE; its name ending in .txt, .csv,\n"
                   ".html or .htm chooses the format unless --format does")},
    // TRANSLATORS: what an option does, in the help: lines of at most 58 columns; -o FILE is
    // another option.
    {"--open", N_("with --report: write the report as a web page in the\n"
                  "per-user data directory (or to the -o FILE) and open it\n"
                  "in the desktop's browser")},
    // TRANSLATORS: what an option does, in the help: lines of at most 58 columns.
    {"--help", N_("show this help and stop")},
    // TRANSLATORS: what an option does, in the help: lines of at most 58 columns.
    {"--version", N_("show the version and stop")},
};

constexpr size_t DESCRIPTION_COLUMN = 21;

// An option's lines of the help: the option two columns in, its
// description's lines from DESCRIPTION_COLUMN on.
std::string option_lines(const OptionHelp& help) {
    std::string text = "  " + std::string(help.option);
    text.resize(DESCRIPTION_COLUMN, ' ');
    const char* description = tr(help.description);
    for (int n = 0;; ++n) {
        const char* end = std::strchr(description, '\n');
        if (n > 0) text += std::string(DESCRIPTION_COLUMN, ' ');
        text += end ? std::string(description, end) : std::string(description);
        text += "\n";
        if (!end) return text;
        description = end + 1;
    }
}

// "a, b, c or d", or "a, b and c": the last two names joined by the
// pattern (as "{1} or {2}").
std::string name_list(bool supported, const char* last_joint) {
    std::vector<std::string> names;
    for (size_t i = 0; i < adapter_name_count; ++i)
        if (adapter_names[i].supported == supported) names.push_back(adapter_names[i].name);
    std::string text;
    for (size_t i = 0; i < names.size(); ++i) {
        std::string name = names[i];
        // TRANSLATORS: in the help, after the name of the display adapter the program shows
        // unless told otherwise; {1} is that name.
        if (supported && i == 0) name = compose_text(tr("{1} (the default)"), name.c_str());
        if (i == 0) text = name;
        else if (i + 1 < names.size()) text += ", " + name;
        else text = compose_text(last_joint, text.c_str(), name.c_str());
    }
    return text;
}

// The --adapter paragraph, its words wrapped at 80 columns under the
// option's column of descriptions.
std::string adapter_help() {
    // TRANSLATORS: in the help, the last two of the display adapters the program can show, as
    // "vga, ega or ibm8514": {1} the names before, {2} the last name.
    const std::string supported = name_list(true, tr("{1} or {2}"));
    // TRANSLATORS: in the help, the last two of the display adapters the program refuses, as
    // "mcga, att400 and pc3270": {1} the names before, {2} the last name.
    const std::string refused = name_list(false, tr("{1} and {2}"));
    const std::string words = compose_text(
        // TRANSLATORS: what the option --adapter does, in the help on the terminal; the program
        // breaks its lines. {1} is the list of the adapters' names the program shows, {2} the
        // list of those it refuses.
        tr("the display adapter shown: {1} ({2} are refused at start-up as unsupported)"), supported.c_str(),
        refused.c_str());
    const std::string indent(DESCRIPTION_COLUMN, ' ');
    std::string text, line = "  --adapter NAME     ";
    bool line_has_words = false;
    size_t start = 0;
    while (start < words.size()) {
        size_t end = words.find(' ', start);
        if (end == std::string::npos) end = words.size();
        const std::string word = words.substr(start, end - start);
        start = end + 1;
        if (line_has_words && line.size() + 1 + word.size() > 80) {
            text += line + "\n";
            line = indent;
            line_has_words = false;
        }
        line += (line_has_words ? " " : "") + word;
        line_has_words = true;
    }
    return text + line + "\n";
}

bool takes_value(const std::string& option) {
    return option == "--adapter" || option == "--keys" || option == "--trace" || option == "--screenshots" ||
           option == "--records" || option == "--format" || option == "-o" || option == "--language";
}

CommandLine refused(CommandLine line, const std::string& error) {
    line.action = CommandLine::Action::refused;
    line.error = error;
    return line;
}

// What --report asks, once every option is read: its format; "" or why the
// report's options do not go together.
std::string check_report(CommandLine& line, const std::string& format_name) {
    // --open shows a web page, whatever the name of the -o file.
    line.report_format = line.open_page ? ReportFormat::html : ReportFormat::text;
    if (format_name == "csv") line.report_format = ReportFormat::csv;
    else if (format_name == "html") line.report_format = ReportFormat::html;
    else if (!format_name.empty() && format_name != "text")
        // TRANSLATORS: a mistake in the command line, told on the terminal before the help; {1}
        // is the format asked for.
        return terminal_text(tr("unknown report format '{1}'"), format_name);
    if (format_name.empty() && !line.report_output.empty() && !line.open_page &&
        !format_from_file_name(line.report_output, line.report_format))
        // TRANSLATORS: a mistake in the command line; {1} is the name of the report's file, --format
        // an option.
        return terminal_text(tr("cannot tell the report format from '{1}'; add --format"), line.report_output);
    if (line.open_page && line.report_format != ReportFormat::html)
        // TRANSLATORS: a mistake in the command line; --open is an option, html a format's name.
        return terminal_text(tr("--open shows the report as a web page (html)"));
    return "";
}

} // namespace

std::string usage_text() {
    std::string text = usage_head() + adapter_help();
    for (const OptionHelp& help : option_helps) text += option_lines(help);
    return pc::pc_text_utf8(text.c_str());
}

CommandLine parse_command_line(int argc, const char* const* argv) {
    CommandLine line;
    line.settings.headless = false;
    bool headless_only = false;   // an option that works only without a window
    bool new_records = false, report = false;
    std::string format_name;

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
        if (takes_value(option)) {
            if (!has_value && i + 1 < argc) value = argv[++i];
            // TRANSLATORS: a mistake in the command line, told on the terminal before the help; {1} is
            // the option as typed.
            if (value.empty()) return refused(line, terminal_text(tr("option {1} needs a value"), option));
        } else if (has_value) {
            // TRANSLATORS: a mistake in the command line; {1} is the option as typed.
            return refused(line, terminal_text(tr("option {1} takes no value"), option));
        }

        if (option == "--adapter") {
            const AdapterName* adapter = find_adapter(value.c_str());
            // TRANSLATORS: a mistake in the command line; {1} is the adapter's name as typed.
            if (!adapter) return refused(line, terminal_text(tr("unknown adapter '{1}'"), value));
            line.settings.adapter = adapter->driver;
        } else if (option == "--keys") {
            line.settings.keys_path = value;
            headless_only = true;
        } else if (option == "--trace") {
            line.settings.trace_path = value;
        } else if (option == "--screenshots") {
            line.settings.screenshots_dir = value;
            headless_only = true;
        } else if (option == "--headless") {
            line.settings.headless = true;
        } else if (option == "--fullscreen") {
            line.settings.fullscreen = true;
        } else if (option == "--mute") {
            line.settings.mute = true;
        } else if (option == "--speech") {
            line.settings.speech = true;
        } else if (option == "--language") {
            if (!language_known(value)) {
                std::string known;
                for (const char* const* code = shipped_languages(); *code; ++code) known += std::string(known.empty() ? "" : ", ") + *code;
                // TRANSLATORS: a mistake in the command line; {1} is the code typed, {2} the list of
                // the languages' codes.
                return refused(line, terminal_text(tr("unknown language '{1}' (known: {2})"), value, known));
            }
            line.language = value;
        } else if (option == "--records") {
            line.records_place.file = value;
        } else if (option == "--no-lock") {
            line.no_lock = true;
        } else if (option == "--user-records") {
            line.records_place.user_records = true;
        } else if (option == "--new-records") {
            new_records = true;
        } else if (option == "--report") {
            report = true;
        } else if (option == "--open") {
            line.open_page = true;
        } else if (option == "--format") {
            format_name = value;
        } else if (option == "-o") {
            line.report_output = value;
        } else if (report && !option.empty() && option[0] != '-') {
            line.report_files.push_back(argv[i]);
        } else if (option == "--help") {
            line.action = CommandLine::Action::help;
            return line;
        } else if (option == "--version") {
            line.action = CommandLine::Action::version;
            return line;
        } else {
            // TRANSLATORS: a mistake in the command line; {1} is the option as typed.
            return refused(line, terminal_text(tr("unknown option '{1}'"), argv[i]));
        }
    }
    if (headless_only && !line.settings.headless) {
        // TRANSLATORS: a mistake in the command line; the words starting -- are options.
        return refused(line, terminal_text(tr("--keys and --screenshots work only with --headless")));
    }
    if (!line.records_place.file.empty() && line.records_place.user_records) {
        // TRANSLATORS: a mistake in the command line; the words starting -- are options.
        return refused(line, terminal_text(tr("--records and --user-records cannot be used together")));
    }

    if (new_records) {
        line.action = CommandLine::Action::new_records;
    } else if (report) {
        line.action = CommandLine::Action::report;
        line.late_error = check_report(line, format_name);
    } else if (line.open_page) {
        // TRANSLATORS: a mistake in the command line; the words starting -- are options.
        line.late_error = terminal_text(tr("--open works only with --report"));
    } else if (!format_name.empty() || !line.report_output.empty()) {
        // TRANSLATORS: a mistake in the command line; the words starting -- (and -o) are options.
        line.late_error = terminal_text(tr("--format and -o work only with --report"));
    }
    return line;
}
