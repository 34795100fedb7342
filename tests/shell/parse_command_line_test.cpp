// SPDX-License-Identifier: GPL-3.0-or-later
// The command line read in the test's own process: what each combination of
// options asks for, and which it refuses and why. The process tests in
// command_line_test.cpp start the program for what only a run shows.
#include "platform/adapter_names.h"
#include "shell/command_line.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace parse_command_line_cases {

using Action = CommandLine::Action;

CommandLine parse(const std::vector<std::string>& args) {
    std::vector<const char*> argv{"tallybrook"};
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    return parse_command_line(static_cast<int>(argv.size()), argv.data());
}

const char* action_name(Action action) {
    switch (action) {
    case Action::run: return "run";
    case Action::help: return "help";
    case Action::version: return "version";
    case Action::new_records: return "new_records";
    case Action::report: return "report";
    case Action::refused: return "refused";
    }
    return "?";
}

// Where `words` first stand in `text` on their own (not inside a longer
// word: ega is not egamono's), or npos.
size_t word_at(const std::string& text, const std::string& words) {
    auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); };
    for (size_t at = text.find(words); at != std::string::npos; at = text.find(words, at + 1))
        if ((at == 0 || !letter(text[at - 1])) && (at + words.size() == text.size() || !letter(text[at + words.size()])))
            return at;
    return std::string::npos;
}

TEST(ParseCommandLine, WhatEachCommandLineAsks) {
    struct Case {
        std::vector<std::string> args;
        Action action;
        const char* error;        // the refusal ("" none)
        const char* late_error;   // told once the records are found ("" none)
    };
    const Case cases[] = {
        {{}, Action::run, "", ""},
        {{"--help"}, Action::help, "", ""},
        {{"--version"}, Action::version, "", ""},
        // The first option that stops decides: a later one is not read.
        {{"--help", "--bogus"}, Action::help, "", ""},
        {{"--mute", "--bogus", "--help"}, Action::refused, "unknown option '--bogus'", ""},
        {{"--report", "--help"}, Action::help, "", ""},
        {{"--help=yes"}, Action::refused, "option --help takes no value", ""},
        {{"stray"}, Action::refused, "unknown option 'stray'", ""},
        {{"-h"}, Action::refused, "unknown option '-h'", ""},
        {{"--adapter"}, Action::refused, "option --adapter needs a value", ""},
        {{"--adapter="}, Action::refused, "option --adapter needs a value", ""},
        {{"--adapter", "VGA"}, Action::refused, "unknown adapter 'VGA'", ""},
        {{"-o"}, Action::refused, "option -o needs a value", ""},
        // -o=FILE is not a long option: the whole word is the option.
        {{"-o=x.txt"}, Action::refused, "unknown option '-o=x.txt'", ""},
        {{"--keys", "k.txt"}, Action::refused, "--keys and --screenshots work only with --headless", ""},
        {{"--screenshots", "d"}, Action::refused, "--keys and --screenshots work only with --headless", ""},
        {{"--headless", "--keys=k.txt", "--screenshots", "d"}, Action::run, "", ""},
        {{"--records", "a.dat", "--user-records"}, Action::refused, "--records and --user-records cannot be used together", ""},
        {{"--new-records"}, Action::new_records, "", ""},
        // --new-records stops before the report's options are looked at.
        {{"--new-records", "--format", "pdf"}, Action::new_records, "", ""},
        {{"--report"}, Action::report, "", ""},
        {{"--report", "--format", "pdf"}, Action::report, "", "unknown report format 'pdf'"},
        {{"--report", "-o", "out.pdf"}, Action::report, "", "cannot tell the report format from 'out.pdf'; add --format"},
        {{"--report", "--open", "--format=csv"}, Action::report, "", "--open shows the report as a web page (html)"},
        {{"--open"}, Action::run, "", "--open works only with --report"},
        {{"--format", "csv"}, Action::run, "", "--format and -o work only with --report"},
        {{"-o", "out.txt"}, Action::run, "", "--format and -o work only with --report"},
    };
    for (const Case& c : cases) {
        std::string args;
        for (const std::string& a : c.args) args += a + " ";
        SCOPED_TRACE(args);
        const CommandLine line = parse(c.args);
        EXPECT_STREQ(action_name(line.action), action_name(c.action));
        EXPECT_EQ(line.error, c.error);
        EXPECT_EQ(line.late_error, c.late_error);
    }
}

TEST(ParseCommandLine, SettingsAndRecordsTakenFromTheOptions) {
    const CommandLine line = parse({"--headless", "--adapter=cga", "--keys", "-", "--trace", "t.txt", "--screenshots=shots",
                                    "--mute", "--speech", "--fullscreen", "--records", "group.dat", "--no-lock"});
    EXPECT_EQ(line.action, Action::run);
    EXPECT_TRUE(line.settings.headless);
    EXPECT_EQ(line.settings.adapter, 1);
    EXPECT_EQ(line.settings.keys_path, "-");
    EXPECT_EQ(line.settings.trace_path, "t.txt");
    EXPECT_EQ(line.settings.screenshots_dir, "shots");
    EXPECT_TRUE(line.settings.mute);
    EXPECT_TRUE(line.settings.speech);
    EXPECT_TRUE(line.settings.fullscreen);
    EXPECT_EQ(line.records_place.file, "group.dat");
    EXPECT_FALSE(line.records_place.user_records);
    EXPECT_TRUE(line.no_lock);

    const CommandLine plain = parse({});
    EXPECT_FALSE(plain.settings.headless);
    EXPECT_EQ(plain.settings.adapter, 9);
    EXPECT_FALSE(plain.no_lock);
    EXPECT_TRUE(plain.records_place.file.empty());
}

TEST(ParseCommandLine, ReportFilesAndFormat) {
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> files;
        ReportFormat format;
        const char* output;
        bool open;
    };
    const Case cases[] = {
        {{"--report"}, {}, ReportFormat::text, "", false},
        // Files follow --report anywhere after it; an option between them is read as one.
        {{"--report", "a.dat", "--mute", "b.dat"}, {"a.dat", "b.dat"}, ReportFormat::text, "", false},
        {{"--report", "-o", "out.CSV"}, {}, ReportFormat::csv, "out.CSV", false},
        {{"--report", "-o", "out.htm"}, {}, ReportFormat::html, "out.htm", false},
        // --format wins over the name of the file.
        {{"--report", "-o", "out.csv", "--format", "text"}, {}, ReportFormat::text, "out.csv", false},
        {{"--report", "--format=html"}, {}, ReportFormat::html, "", false},
        {{"--report", "--open"}, {}, ReportFormat::html, "", true},
        // --open writes a web page whatever the -o file is called.
        {{"--report", "--open", "-o", "page.txt"}, {}, ReportFormat::html, "page.txt", true},
    };
    for (const Case& c : cases) {
        std::string args;
        for (const std::string& a : c.args) args += a + " ";
        SCOPED_TRACE(args);
        const CommandLine line = parse(c.args);
        EXPECT_EQ(line.action, Action::report);
        EXPECT_EQ(line.late_error, "");
        EXPECT_EQ(line.report_files, c.files);
        EXPECT_EQ(static_cast<int>(line.report_format), static_cast<int>(c.format));
        EXPECT_EQ(line.report_output, c.output);
        EXPECT_EQ(line.open_page, c.open);
    }
}

// Every name in the adapter table is taken by --adapter, to its driver;
// the help names each one, the supported ones before the refused ones.
TEST(ParseCommandLine, AdapterNamesComeFromTheTable) {
    const std::string& help = usage_text();
    size_t last_supported = 0, first_refused = std::string::npos;
    for (size_t i = 0; i < adapter_name_count; ++i) {
        const AdapterName& a = adapter_names[i];
        SCOPED_TRACE(a.name);
        const CommandLine line = parse({"--adapter", a.name});
        EXPECT_EQ(line.action, Action::run);
        EXPECT_EQ(line.settings.adapter, a.driver);
        const size_t at = word_at(help, i == 0 ? std::string(a.name) + " (the default)" : a.name);
        ASSERT_NE(at, std::string::npos);
        if (a.supported) last_supported = std::max(last_supported, at);
        else first_refused = std::min(first_refused, at);
    }
    EXPECT_LT(last_supported, first_refused);
    EXPECT_NE(help.find(" are refused at start-up as unsupported)\n"), std::string::npos);
    // The paragraph made from the table is wrapped under the descriptions'
    // column, within 80 columns.
    std::istringstream lines(help);
    bool in_adapter = false;
    for (std::string text; std::getline(lines, text);) {
        if (text.rfind("  -", 0) == 0) in_adapter = text.rfind("  --adapter NAME     the display adapter", 0) == 0;
        if (!in_adapter) continue;
        EXPECT_LE(text.size(), 80u) << text;
        if (text.rfind("  --adapter", 0) != 0) {
            EXPECT_EQ(text.find_first_not_of(' '), 21u) << text;
        }
    }
}

// The page lists the adapters its address may choose (`ADAPTERS = [...]`,
// in whichever of its scripts holds the list): the supported names of the
// table, in its order.
TEST(ParseCommandLine, ThePageListsTheSupportedAdapters) {
    std::string expected = "ADAPTERS = [";
    for (size_t i = 0; i < adapter_name_count; ++i)
        if (adapter_names[i].supported) expected += std::string(i ? ", '" : "'") + adapter_names[i].name + "'";
    int lists = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(std::string(TALLYBROOK_SOURCE_DIR) + "/web")) {
        if (entry.path().extension() != ".js") continue;
        std::ifstream script(entry.path());
        std::stringstream text;
        text << script.rdbuf();
        const std::string source = text.str();
        for (size_t at = source.find("ADAPTERS = ["); at != std::string::npos; at = source.find("ADAPTERS = [", at + 1)) {
            ++lists;
            EXPECT_EQ(source.substr(at, source.find(']', at) - at), expected) << entry.path();
        }
    }
    EXPECT_GE(lists, 1) << "no script under web/ lists the adapters";
}

} // namespace parse_command_line_cases
