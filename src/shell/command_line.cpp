// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/command_line.h"

#include "language/language.h"

#include "platform/adapter_names.h"

namespace {

const char usage_head[] =
    "Usage: tallybrook [OPTION]...\n"
    "Tallybrook 1+2, a mathematics tutor for grades 1 and 2. Its records file,\n"
    "TLYBRECS.DAT, is read from the current directory unless --records or\n"
    "--user-records says otherwise.\n"
    "\n";

const char usage_tail[] =
    "  --fullscreen       start with the window filling the screen (Alt+Enter toggles)\n"
    "  --mute             no sound; pauses keep their length\n"
    "  --speech           read aloud: the questions, stories and praise are spoken\n"
    "                     (F1 says the last question again)\n"
    "  --language CODE    the language of the screens and the voice (es, de, ...;\n"
    "                     en for English); by default the desktop's (LANGUAGE,\n"
    "                     LC_ALL, LC_MESSAGES, LANG), English when it has no other\n"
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

// "a, b, c or d", or "a, b and c".
std::string name_list(bool supported, const char* last_joint) {
    std::vector<std::string> names;
    for (size_t i = 0; i < adapter_name_count; ++i)
        if (adapter_names[i].supported == supported) names.push_back(adapter_names[i].name);
    std::string text;
    for (size_t i = 0; i < names.size(); ++i) {
        if (i > 0) text += i + 1 == names.size() ? last_joint : ", ";
        text += names[i];
        if (supported && i == 0) text += " (the default)";
    }
    return text;
}

// The --adapter paragraph, its words wrapped at 80 columns under the
// option's column of descriptions.
std::string adapter_help() {
    const std::string words = "the display adapter shown: " + name_list(true, " or ") + " (" +
                              name_list(false, " and ") + " are refused at start-up as unsupported)";
    const std::string indent(21, ' ');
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
    else if (!format_name.empty() && format_name != "text") return "unknown report format '" + format_name + "'";
    if (format_name.empty() && !line.report_output.empty() && !line.open_page &&
        !format_from_file_name(line.report_output, line.report_format))
        return "cannot tell the report format from '" + line.report_output + "'; add --format";
    if (line.open_page && line.report_format != ReportFormat::html)
        return "--open shows the report as a web page (html)";
    return "";
}

} // namespace

const std::string& usage_text() {
    static const std::string text = usage_head + adapter_help() + usage_tail;
    return text;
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
            if (value.empty()) return refused(line, "option " + option + " needs a value");
        } else if (has_value) {
            return refused(line, "option " + option + " takes no value");
        }

        if (option == "--adapter") {
            const AdapterName* adapter = find_adapter(value.c_str());
            if (!adapter) return refused(line, "unknown adapter '" + value + "'");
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
                return refused(line, "unknown language '" + value + "' (known: " + known + ")");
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
            return refused(line, "unknown option '" + std::string(argv[i]) + "'");
        }
    }
    if (headless_only && !line.settings.headless)
        return refused(line, "--keys and --screenshots work only with --headless");
    if (!line.records_place.file.empty() && line.records_place.user_records)
        return refused(line, "--records and --user-records cannot be used together");

    if (new_records) {
        line.action = CommandLine::Action::new_records;
    } else if (report) {
        line.action = CommandLine::Action::report;
        line.late_error = check_report(line, format_name);
    } else if (line.open_page) {
        line.late_error = "--open works only with --report";
    } else if (!format_name.empty() || !line.report_output.empty()) {
        line.late_error = "--format and -o work only with --report";
    }
    return line;
}
