// SPDX-License-Identifier: GPL-3.0-or-later
// The program's command line: options, refusals with the usage text, the
// records file that --new-records writes, each --adapter name reaching the
// start-up, and the report's page opened on the desktop (--open).
#include "platform/files.h"
#include "records/records_file.h"
#include "records/student_table.h"
#include "support/scenario.h"
#include "support/subprocess.h"
#include "support/test_paths.h"
#include "support/trace.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using test_support::fresh_dir;
using test_support::read_text;

namespace {

std::vector<std::string> program(std::vector<std::string> args) {
    args.insert(args.begin(), TALLYBROOK_BIN);
    return args;
}

TEST(CommandLine, OptionsThatStopBeforeStarting) {
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* out;   // must appear on standard output ("" nothing)
        const char* err;   // must appear on standard error ("" nothing)
    };
    const Case cases[] = {
        {{"--help"}, 0, "Usage: tallybrook", ""},
        {{"--version"}, 0, "tallybrook 1.0", ""},
        {{"--bogus"}, 2, "", "unknown option '--bogus'"},
        {{"stray"}, 2, "", "unknown option 'stray'"},
        {{"-h"}, 2, "", "unknown option '-h'"},
        {{"--adapter"}, 2, "", "option --adapter needs a value"},
        {{"--adapter="}, 2, "", "option --adapter needs a value"},
        {{"--adapter", "svga"}, 2, "", "unknown adapter 'svga'"},
        {{"--adapter", "VGA"}, 2, "", "unknown adapter 'VGA'"},
        {{"--headless", "--keys"}, 2, "", "option --keys needs a value"},
        {{"--headless", "--trace"}, 2, "", "option --trace needs a value"},
        {{"--headless", "--screenshots"}, 2, "", "option --screenshots needs a value"},
        {{"--keys", "script.txt"}, 2, "", "work only with --headless"},
        {{"--help=yes"}, 2, "", "option --help takes no value"},
        {{"--mute", "--bogus", "--help"}, 2, "", "unknown option '--bogus'"},
    };
    const fs::path dir = fresh_dir("command_line_options");
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& a : c.args) shown += a + " ";
        const test_support::ProcessResult r = test_support::run(program(c.args), dir);
        EXPECT_EQ(r.status, c.status) << shown;
        if (*c.out) EXPECT_NE(r.out.find(c.out), std::string::npos) << shown << r.out;
        else EXPECT_EQ(r.out, "") << shown;
        if (*c.err) {
            EXPECT_NE(r.err.find(c.err), std::string::npos) << shown << r.err;
            EXPECT_NE(r.err.find("Usage: tallybrook"), std::string::npos) << shown;
        } else {
            EXPECT_EQ(r.err, "") << shown;
        }
        // Nothing was started: no records file, no window, no trace.
        EXPECT_FALSE(fs::exists(dir / "TLYBRECS.DAT")) << shown;
        EXPECT_FALSE(fs::exists(dir / "trace.txt")) << shown;
    }
}

TEST(CommandLine, NewRecordsWritesThreeFreshRecordsOnce) {
    const fs::path dir = fresh_dir("command_line_new_records");
    const fs::path file = dir / "TLYBRECS.DAT";

    test_support::ProcessResult r = test_support::run(program({"--new-records"}), dir);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    ASSERT_TRUE(fs::exists(file));

    // The bytes are exactly the encoding of three fresh records.
    static StudentTable fresh{};
    for (StudentRecord& record : fresh.records) make_fresh_record(record);
    const std::vector<uint8_t> expected = encode_table(fresh);
    const std::string written = read_text(file);
    ASSERT_EQ(written.size(), expected.size());
    EXPECT_EQ(std::memcmp(written.data(), expected.data(), expected.size()), 0);
    static StudentTable read_back{};
    decode_table(std::vector<uint8_t>(written.begin(), written.end()), read_back);
    for (const StudentRecord& record : read_back.records) {
        EXPECT_EQ(record.first_name[0], 0);
        EXPECT_STREQ(record.word_problem_names[0], "Susan");
        EXPECT_EQ(record.progress[0].level, 1);
        EXPECT_EQ(record.spare_b, 100);
    }
    // No temporary file is left beside it.
    int entries = 0;
    for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
        (void)e;
        ++entries;
    }
    EXPECT_EQ(entries, 1);

    // A second run never replaces a file that may hold a child's progress.
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << "someone's records";
    }
    r = test_support::run(program({"--new-records"}), dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("TLYBRECS.DAT already exists"), std::string::npos) << r.err;
    EXPECT_EQ(read_text(file), "someone's records");
}

// Each adapter name reaches the start-up: the supported ones show the
// missing-file message at their own layout point, the others are refused.
TEST(CommandLine, AdapterNamesReachStartUp) {
    struct Case {
        const char* name;
        const char* expected;   // the message's point in the trace, or the refusal
        bool refused;
    };
    const Case cases[] = {
        {"vga", "text 106 188 ", false},
        {"ega", "text 106 136 ", false},
        {"egamono", "text 106 136 ", false},
        {"cga", "text 106 76 ", false},
        {"hercules", "text 119 136 ", false},
        {"ibm8514", "text 106 304 ", false},
        {"mcga", "or unsupported graphics adapter.", true},
        {"ega64", "or unsupported graphics adapter.", true},
        {"att400", "or unsupported graphics adapter.", true},
        {"pc3270", "or unsupported graphics adapter.", true},
    };
    const fs::path dir = fresh_dir("command_line_adapters");
    for (const Case& c : cases) {
        const test_support::ProcessResult r =
            test_support::run(program({"--headless", "--adapter", c.name, "--trace", "trace.txt"}), dir);
        EXPECT_EQ(r.status, 1) << c.name << r.err;
        const std::string trace = read_text(dir / "trace.txt");
        if (c.refused) {
            EXPECT_NE(r.out.find("Graphics system error: "), std::string::npos) << c.name << r.out;
            EXPECT_NE(r.out.find(c.expected), std::string::npos) << c.name << r.out;
            EXPECT_EQ(trace.find("Cannot open records file"), std::string::npos) << c.name;
        } else {
            const std::vector<trace::Event> texts = trace::texts(trace::parse(trace));
            const auto message = std::find_if(texts.begin(), texts.end(), [](const trace::Event& e) {
                return e.text == "Cannot open records file...";
            });
            ASSERT_NE(message, texts.end()) << c.name << "\n" << trace;
            const std::string event = message->written();
            EXPECT_NE(event.find(c.expected), std::string::npos) << c.name << ": " << event;
            EXPECT_NE(trace.find("tone 280"), std::string::npos) << c.name;
        }
        EXPECT_NE(trace.find("exit 1"), std::string::npos) << c.name;
    }
}

// Output that cannot be written and input that is neither a key script nor a
// records file: a message that names the trouble and a failing status, never
// an abort and never a wait without end.
TEST(CommandLine, OutputAndInputThatCannotBeUsed) {
    enum Records { FILE_OF_RECORDS, FIFO, DIRECTORY, DEVICE };
    struct Case {
        const char* what;
        std::vector<std::string> args;   // after --headless
        Records records;
        int status;
        const char* err;
    };
    const std::string long_path(5000, 'x');
    const Case cases[] = {
        {"trace to a full disk", {"--keys", "keys.txt", "--trace", "/dev/full"}, FILE_OF_RECORDS, 1,
         "cannot write trace file /dev/full: No space left on device"},
        {"screenshots where no file can be made", {"--keys", "keys.txt", "--screenshots", "/proc/self"},
         FILE_OF_RECORDS, 1, "cannot write screenshot /proc/self/0001.png"},
        {"screenshots path too long", {"--keys", "keys.txt", "--screenshots", long_path}, FILE_OF_RECORDS, 1,
         "cannot make screenshot directory"},
        {"keys from a device that never ends a token", {"--keys", "/dev/zero"}, FILE_OF_RECORDS, 2,
         "key script line 1: token longer than 4096 characters"},
        {"keys from a directory", {"--keys", "."}, FILE_OF_RECORDS, 1, "cannot read key script .: Is a directory"},
        {"records a FIFO", {"--keys", "keys.txt"}, FIFO, 1, "cannot read TLYBRECS.DAT: not a regular file"},
        {"records a directory", {"--keys", "keys.txt"}, DIRECTORY, 1, "cannot read TLYBRECS.DAT: not a regular file"},
        {"records a device", {"--keys", "keys.txt"}, DEVICE, 1, "cannot read TLYBRECS.DAT: not a regular file"},
    };
    static StudentTable fresh{};
    for (StudentRecord& record : fresh.records) make_fresh_record(record);
    const std::vector<uint8_t> records = encode_table(fresh);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path dir = fresh_dir("command_line_unusable");
        std::ofstream(dir / "keys.txt") << "Space";
        const fs::path file = dir / "TLYBRECS.DAT";
        switch (c.records) {
        case FILE_OF_RECORDS:
            std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(records.data()),
                                                        static_cast<std::streamsize>(records.size()));
            break;
        case FIFO: ASSERT_EQ(mkfifo(file.c_str(), 0644), 0); break;
        case DIRECTORY: fs::create_directory(file); break;
        case DEVICE: fs::create_symlink("/dev/zero", file); break;
        }
        std::vector<std::string> args = {"--headless"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const test_support::ProcessResult r = test_support::run(program(args), dir);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err.substr(0, 300);
    }
}

// Where the records are kept: the current directory, a file named with
// --records, or the per-user data directory with --user-records, made on
// first use. A whole session (sign in, leave) reads and saves the file that
// was chosen and no other.
TEST(CommandLine, RecordsAreKeptWhereTheOptionsSay) {
    using Env = std::vector<std::pair<std::string, std::string>>;
    struct Case {
        const char* name;
        std::vector<std::string> args;
        Env env;                 // relative directories are made absolute below the test's directory
        const char* file;        // the records file the session must use, below the test's directory
        bool file_there_before;  // holds the student Ann Lee before the run
    };
    const Case cases[] = {
        {"current directory", {}, {}, "run/TLYBRECS.DAT", true},
        {"named file", {"--records", "group2.dat"}, {}, "run/group2.dat", true},
        {"named file elsewhere", {"--records", "../class/b.dat"}, {}, "class/b.dat", true},
        {"data home", {"--user-records"}, {{"XDG_DATA_HOME", "data"}, {"HOME", "home"}},
         "data/tallybrook/TLYBRECS.DAT", true},
        {"data home, first use", {"--user-records"}, {{"XDG_DATA_HOME", "data/deeper"}, {"HOME", "home"}},
         "data/deeper/tallybrook/TLYBRECS.DAT", false},
        {"no data home, first use", {"--user-records"}, {{"XDG_DATA_HOME", ""}, {"HOME", "home"}},
         "home/.local/share/tallybrook/TLYBRECS.DAT", false},
        {"relative data home is ignored", {"--user-records"}, {{"XDG_DATA_HOME", "relative"}, {"HOME", "home"}},
         "home/.local/share/tallybrook/TLYBRECS.DAT", false},
    };
    for (const Case& c : cases) {
        const fs::path dir = fresh_dir("command_line_records_place");
        fs::create_directories(dir / "run");
        fs::create_directories(dir / "class");
        Env env;
        for (const auto& [name, value] : c.env)
            env.emplace_back(name, value.empty() || value == "relative" ? value : (dir / value).string());
        const fs::path file = dir / c.file;
        const std::vector<uint8_t> ann = scenario::records_file(scenario::students({{"Ann", "Lee"}}));
        if (c.file_there_before) {
            fs::create_directories(file.parent_path());
            std::ofstream out(file, std::ios::binary);
            out.write(reinterpret_cast<const char*>(ann.data()), static_cast<std::streamsize>(ann.size()));
        }
        // Ann signs in ("Is this Ann?" y) and leaves; a fresh file asks for a
        // name instead, which the keys type.
        const std::string keys = c.file_there_before ? "Space \"y\" Esc \"y\""
                                                     : "Space \"Ann\" Enter \"Lee\" Enter \"y\" Space Esc \"y\"";
        std::ofstream(dir / "run" / "keys.txt") << keys;
        std::vector<std::string> args = {"--headless", "--keys", "keys.txt"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const test_support::ProcessResult r = test_support::run(program(args), dir / "run", env);
        EXPECT_EQ(r.status, 0) << c.name << "\n" << r.err;
        ASSERT_TRUE(fs::exists(file)) << c.name;
        static StudentTable saved{};
        const std::string bytes = read_text(file);
        decode_table(std::vector<uint8_t>(bytes.begin(), bytes.end()), saved);
        EXPECT_STREQ(saved.records[0].first_name, "Ann") << c.name;
        EXPECT_EQ(saved.records[1].first_name[0], 0) << c.name;
        // No other records file appeared anywhere.
        int records_files = 0;
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(dir))
            if (e.is_regular_file() && e.path().filename() != "keys.txt") ++records_files;
        EXPECT_EQ(records_files, 1) << c.name;
    }
}

// A records file that is not there: the start-up ends with status 1, as it
// always has, and standard error tells the adult how to make one.
// --new-records writes the chosen file; an existing one is never replaced.
TEST(CommandLine, MissingRecordsTellWhatToDo) {
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* err;           // must appear on standard error
        const char* written;       // a file the run writes; "" none
    };
    const Case cases[] = {
        {{"--headless"}, 1, "--new-records", ""},
        {{"--headless"}, 1, "--user-records", ""},
        {{"--headless", "--records", "group.dat"}, 1, "--records group.dat --new-records", ""},
        {{"--records", "group.dat", "--new-records"}, 0, "", "group.dat"},
        {{"--user-records", "--new-records"}, 0, "", "data/tallybrook/TLYBRECS.DAT"},
        {{"--records", "a.dat", "--user-records"}, 2, "cannot be used together", ""},
        {{"--records"}, 2, "option --records needs a value", ""},
        {{"--user-records=yes"}, 2, "option --user-records takes no value", ""},
    };
    for (const Case& c : cases) {
        const fs::path dir = fresh_dir("command_line_missing_records");
        std::string shown;
        for (const std::string& a : c.args) shown += a + " ";
        const test_support::ProcessResult r = test_support::run(program(c.args), dir, {{"XDG_DATA_HOME", (dir / "data").string()}});
        EXPECT_EQ(r.status, c.status) << shown << r.err;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << shown << r.err;
        if (*c.written) {
            const std::string bytes = read_text(dir / c.written);
            static StudentTable fresh{};
            for (StudentRecord& record : fresh.records) make_fresh_record(record);
            const std::vector<uint8_t> expected = encode_table(fresh);
            EXPECT_EQ(bytes, std::string(expected.begin(), expected.end())) << shown;
            // Asked again, the file is left alone.
            const test_support::ProcessResult again =
                test_support::run(program(c.args), dir, {{"XDG_DATA_HOME", (dir / "data").string()}});
            EXPECT_EQ(again.status, 1) << shown;
            EXPECT_NE(again.err.find("already exists"), std::string::npos) << shown << again.err;
        } else {
            EXPECT_FALSE(fs::exists(dir / "TLYBRECS.DAT")) << shown;
            EXPECT_FALSE(fs::exists(dir / "group.dat")) << shown;
            EXPECT_FALSE(fs::exists(dir / "data")) << shown;
        }
    }
}

// Without an absolute HOME or XDG_DATA_HOME there is no per-user directory:
// the program says so and does not start. A relative HOME counts as unset,
// or the records would land under whatever folder the program starts in.
TEST(CommandLine, UserRecordsNeedAHome) {
    for (const char* home : {"", "rel", "./home", "home/"}) {
        SCOPED_TRACE(home);
        const fs::path dir = fresh_dir("command_line_no_home");
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"--headless", "--user-records"},
              std::vector<std::string>{"--new-records", "--user-records"}}) {
            const test_support::ProcessResult r =
                test_support::run(program(args), dir, {{"XDG_DATA_HOME", ""}, {"HOME", home}});
            EXPECT_EQ(r.status, 1);
            EXPECT_NE(r.err.find("XDG_DATA_HOME"), std::string::npos) << r.err;
        }
        EXPECT_TRUE(fs::is_empty(dir)) << "something was made in the current folder";
    }
}

// What the stand-in xdg-open of the tests was given, one argument a line:
// it writes its note whole once it runs, and runs on its own, so the note
// is waited for; "" when no note came.
std::string opener_note(const fs::path& note) {
    test_support::wait_until([&] { return fs::exists(note); }, std::chrono::milliseconds(10));
    return read_text(note);
}

// --report --open: the page written in the per-user data directory (or the
// -o file) and handed to xdg-open, here a stand-in on PATH that notes what
// it was given and ends with the status the case asks for. Once started,
// xdg-open is on its own: how it ends is not the program's.
TEST(CommandLine, ReportOpenWritesThePageAndOpensIt) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        bool records;         // Ann Lee's records in the data directory
        const char* opener;   // xdg-open's exit status; "" none on PATH
        const char* home;     // HOME and XDG_DATA_HOME: "" unset, else below the test's directory
        int status;
        const char* page;     // the page written, below the test's directory; "" none
        bool opened;
        const char* err;      // on standard error ("" nothing)
    };
    const Case cases[] = {
        {"menu entry's action", {"--user-records", "--report", "--open"}, true, "0", "data", 0,
         "data/tallybrook/progress-report.html", true, ""},
        {"named page", {"--records", "data/tallybrook/TLYBRECS.DAT", "--report", "--open", "-o", "class/page.html"},
         true, "0", "data", 0, "class/page.html", true, ""},
        {"a page of any name", {"--user-records", "--report", "--open", "-o", "page"}, true, "0", "data", 0, "page",
         true, ""},
        {"nobody has played yet", {"--user-records", "--report", "--open"}, false, "0", "data", 1,
         "data/tallybrook/progress-report.html", true, "cannot read the records file"},
        {"xdg-open fails once started", {"--user-records", "--report", "--open"}, true, "3", "data", 0,
         "data/tallybrook/progress-report.html", true, ""},
        {"no xdg-open", {"--user-records", "--report", "--open"}, true, "", "data", 1,
         "data/tallybrook/progress-report.html", false, "cannot run xdg-open"},
        {"no data directory", {"--records", "kept.dat", "--report", "--open"}, false, "0", "", 1, "", false,
         "names a directory for the report"},
        {"page over the records", {"--user-records", "--report", "--open", "-o", "data/tallybrook/TLYBRECS.DAT"},
         true, "0", "data", 2, "", false, "would replace the records file"},
        {"without --report", {"--user-records", "--open"}, true, "0", "data", 2, "", false,
         "--open works only with --report"},
        {"not a page", {"--user-records", "--report", "--format", "csv", "--open"}, true, "0", "data", 2, "", false,
         "--open shows the report as a web page"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dir = fresh_dir("command_line_report_open");
        fs::create_directories(dir / "bin");
        fs::create_directories(dir / "class");
        const fs::path records = dir / "data" / "tallybrook" / "TLYBRECS.DAT";
        if (c.records) {
            fs::create_directories(records.parent_path());
            const std::vector<uint8_t> ann = scenario::records_file(scenario::students({{"Ann", "Lee"}}));
            std::ofstream(records, std::ios::binary)
                .write(reinterpret_cast<const char*>(ann.data()), static_cast<std::streamsize>(ann.size()));
        }
        if (*c.opener) {
            std::ofstream(dir / "bin" / "xdg-open")
                << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$OPENED.part\"\n/bin/mv \"$OPENED.part\" \"$OPENED\"\nexit "
                << c.opener << "\n";
            fs::permissions(dir / "bin" / "xdg-open", fs::perms::owner_all);
        }
        const std::string home = *c.home ? (dir / c.home).string() : "";
        const test_support::ProcessResult r =
            test_support::run(program(c.args), dir,
                {{"PATH", (dir / "bin").string()}, {"OPENED", (dir / "opened.txt").string()},
                 {"XDG_DATA_HOME", home}, {"HOME", home}});
        EXPECT_EQ(r.status, c.status) << r.err;
        if (*c.err) {
            EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        } else {
            EXPECT_EQ(r.err, "");
        }
        if (*c.page) {
            const std::string page = read_text(dir / c.page);
            EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u) << page.substr(0, 80);
            if (c.records) {
                EXPECT_NE(page.find("Ann Lee"), std::string::npos);
            }
            // xdg-open is given the page's full path, whatever folder the
            // browser it reaches runs in.
            EXPECT_EQ(c.opened ? opener_note(dir / "opened.txt") : read_text(dir / "opened.txt"),
                      c.opened ? fs::canonical(dir / c.page).string() + "\n" : "");
            // Where the page is, for whoever reads the terminal.
            EXPECT_EQ(r.out, c.opened ? "The report is in " + fs::canonical(dir / c.page).string() +
                                            "; it is being opened in the browser.\n"
                                      : "");
        } else {
            EXPECT_FALSE(fs::exists(dir / "opened.txt"));
            EXPECT_FALSE(fs::exists(dir / "data" / "tallybrook" / "progress-report.html"));
        }
        // The records are only read.
        if (c.records) {
            const std::vector<uint8_t> ann = scenario::records_file(scenario::students({{"Ann", "Lee"}}));
            EXPECT_EQ(read_text(records), std::string(ann.begin(), ann.end()));
        } else {
            EXPECT_FALSE(fs::exists(records));
        }
    }
}

// The program and its output read through pipes to their end, as a
// launcher or `$(...)` reads them: `out` and `err` end only when every
// process holding the pipes has closed them. False when they were still open
// after the step limit (the program is then killed).
struct PipedRun {
    int status = -1;
    std::string out, err;
};

bool run_piped(const std::vector<std::string>& args, const fs::path& cwd,
               const std::vector<std::pair<std::string, std::string>>& env, PipedRun& run) {
    int out[2], err[2];
    if (::pipe(out) != 0 || ::pipe(err) != 0) return false;
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(cwd.c_str()) != 0) ::_exit(125);
        for (const auto& [name, value] : env) ::setenv(name.c_str(), value.c_str(), 1);
        const int in = ::open("/dev/null", O_RDONLY);
        ::dup2(in, 0);
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        for (int fd : {out[0], out[1], err[0], err[1]}) ::close(fd);
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    struct pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* texts[2] = {&run.out, &run.err};
    int open_pipes = 2;
    const bool ended = test_support::wait_until(
        [&] {
            if (::poll(fds, 2, 10) > 0) {
                for (int i = 0; i < 2; ++i) {
                    if (fds[i].fd < 0 || fds[i].revents == 0) continue;
                    char buffer[512];
                    const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
                    if (n > 0) {
                        texts[i]->append(buffer, static_cast<size_t>(n));
                    } else {
                        ::close(fds[i].fd);
                        fds[i].fd = -1;
                        --open_pipes;
                    }
                }
            }
            return open_pipes == 0;
        },
        std::chrono::milliseconds(0));
    for (const struct pollfd& fd : fds)
        if (fd.fd >= 0) ::close(fd.fd);
    if (!ended) ::kill(pid, SIGKILL);
    run.status = test_support::wait_status(pid);
    return ended;
}

// --report --open with an xdg-open that, like one that runs the browser in
// the foreground, lasts until the page is closed: here until the test lets
// it go through a FIFO, which happens only after the program has ended and
// its output has been read to the end. The opener is in a session and a
// process group of its own, with /dev/null for its standard files, and
// was given the page. No clock decides anything: a program that waited for
// the opener would never end, and the test would report that.
TEST(CommandLine, ReportOpenEndsWhileTheBrowserRuns) {
    const fs::path dir = fresh_dir("command_line_report_open_detached");
    fs::create_directories(dir / "bin");
    const fs::path records = dir / "data" / "tallybrook" / "TLYBRECS.DAT";
    fs::create_directories(records.parent_path());
    const std::vector<uint8_t> ann = scenario::records_file(scenario::students({{"Ann", "Lee"}}));
    std::ofstream(records, std::ios::binary)
        .write(reinterpret_cast<const char*>(ann.data()), static_cast<std::streamsize>(ann.size()));
    const fs::path release = dir / "release";
    ASSERT_EQ(::mkfifo(release.c_str(), 0600), 0);
    // The note: the arguments, then the opener's session and process group,
    // then where its standard input, output and error lead.
    std::ofstream(dir / "bin" / "xdg-open")
        << "#!/bin/sh\n"
           "read -r pid name state parent group session rest < /proc/$$/stat\n"
           "files=$(/bin/readlink /proc/$$/fd/0 /proc/$$/fd/1 /proc/$$/fd/2)\n"
           "{ printf '%s\\n' \"$@\"; echo \"$session $group\"; echo \"$files\"; } > \"$OPENED.part\"\n"
           "/bin/mv \"$OPENED.part\" \"$OPENED\"\n"
           "read -r line < \"$RELEASE\"\n"
           "echo \"$line\" > \"$OPENED.done\"\n";
    fs::permissions(dir / "bin" / "xdg-open", fs::perms::owner_all);

    PipedRun run;
    const bool ended = run_piped({TALLYBROOK_BIN, "--user-records", "--report", "--open"}, dir,
                                 {{"PATH", (dir / "bin").string()}, {"OPENED", (dir / "opened.txt").string()},
                                  {"RELEASE", release.string()}, {"XDG_DATA_HOME", (dir / "data").string()}},
                                 run);
    const std::string note = opener_note(dir / "opened.txt");
    // The opener is let go whatever happened, so that it ends with the test.
    int writer = -1;
    test_support::wait_until([&] { return (writer = ::open(release.c_str(), O_WRONLY | O_NONBLOCK)) >= 0; },
                             std::chrono::milliseconds(10));
    ASSERT_TRUE(ended) << "the program, or something holding its output, waited for the browser";
    // Still running: it had not been let go before the program ended.
    EXPECT_FALSE(fs::exists(dir / "opened.txt.done"));
    ASSERT_GE(writer, 0) << "the opener never came to wait for the page to close";
    ASSERT_EQ(::write(writer, "closed\n", 7), 7);
    ::close(writer);
    EXPECT_TRUE(
        test_support::wait_until([&] { return fs::exists(dir / "opened.txt.done"); }, std::chrono::milliseconds(10)));

    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const fs::path page = fs::canonical(dir / "data" / "tallybrook" / "progress-report.html");
    EXPECT_EQ(run.out, "The report is in " + page.string() + "; it is being opened in the browser.\n");
    std::istringstream lines(note);
    std::string argument, ids;
    std::getline(lines, argument);
    std::getline(lines, ids);
    EXPECT_EQ(argument, page.string());
    EXPECT_EQ(read_text(page).rfind("<!DOCTYPE html>", 0), 0u);
    long session = 0, group = 0;
    ASSERT_EQ(std::sscanf(ids.c_str(), "%ld %ld", &session, &group), 2) << note;
    EXPECT_NE(session, static_cast<long>(::getsid(0))) << note;
    EXPECT_NE(group, static_cast<long>(::getpgrp())) << note;
    for (int fd = 0; fd <= 2; ++fd) {
        std::string target;
        std::getline(lines, target);
        EXPECT_EQ(target, "/dev/null") << "file " << fd << " of the opener";
    }
}

// The same through the call itself, in this process: it comes back while
// the opener runs and leaves no child behind (none to wait for, none left a
// zombie); an xdg-open that cannot be started is told with the reason.
TEST(CommandLine, OpenOnDesktopLeavesNoChild) {
    const fs::path dir = fresh_dir("command_line_open_on_desktop");
    fs::create_directories(dir / "bin");
    const fs::path release = dir / "release";
    ASSERT_EQ(::mkfifo(release.c_str(), 0600), 0);
    const fs::path opener = dir / "bin" / "xdg-open";
    std::ofstream(opener) << "#!/bin/sh\nread -r line < \"" << release.string() << "\"\necho \"$1\" > \""
                          << (dir / "opened.txt").string() << ".part\"\n/bin/mv \"" << (dir / "opened.txt").string()
                          << ".part\" \"" << (dir / "opened.txt").string() << "\"\n";
    fs::permissions(opener, fs::perms::owner_all);
    const char* old_path = std::getenv("PATH");
    const std::string kept_path = old_path != nullptr ? old_path : "";
    ::setenv("PATH", (dir / "bin").c_str(), 1);

    // The call runs beside the test, so that a call that waited for the
    // opener is told as such: the opener is let go after the step limit.
    std::string reason;
    std::atomic<bool> returned{false};
    bool opened = false;
    std::thread call([&] {
        opened = pc::open_on_desktop("/some/page.html", &reason);
        returned = true;
    });
    const bool came_back = test_support::wait_until([&] { return returned.load(); }, std::chrono::milliseconds(10));
    errno = 0;
    const pid_t child = ::waitpid(-1, nullptr, WNOHANG);
    const int wait_error = errno;
    int writer = -1;
    test_support::wait_until([&] { return (writer = ::open(release.c_str(), O_WRONLY | O_NONBLOCK)) >= 0; },
                             std::chrono::milliseconds(10));
    if (writer < 0) call.detach();
    ASSERT_GE(writer, 0) << "the opener never ran";
    ASSERT_EQ(::write(writer, "closed\n", 7), 7);
    ::close(writer);
    call.join();
    ASSERT_TRUE(came_back) << "the call waited for the opener";
    EXPECT_TRUE(opened) << reason;
    EXPECT_EQ(child, -1) << "a child was left behind";
    EXPECT_EQ(wait_error, ECHILD);
    EXPECT_EQ(opener_note(dir / "opened.txt"), "/some/page.html\n");

    // Found on PATH but not to be run: the reason of the exec that failed.
    struct Broken {
        const char* name;
        const char* script;
        const char* reason;
    };
    const Broken broken[] = {
        {"no interpreter", "#!/no/such/shell\n", "cannot run xdg-open: No such file or directory"},
        {"not a program", "\x7f" "ELF and nothing more", "cannot run xdg-open: Exec format error"},
    };
    for (const Broken& b : broken) {
        SCOPED_TRACE(b.name);
        std::ofstream(opener, std::ios::trunc) << b.script;
        reason.clear();
        EXPECT_FALSE(pc::open_on_desktop("/some/page.html", &reason));
        EXPECT_EQ(reason, b.reason);
        EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    }
    ::setenv("PATH", kept_path.c_str(), 1);
}

} // namespace
