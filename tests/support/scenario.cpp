// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/scenario.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "records/records_file.h"
#include "support/test_paths.h"

namespace fs = std::filesystem;

namespace scenario {

namespace {

// A missing or unreadable file gives an empty string, so a run that wrote no trace or output
// yields empty results rather than an error.
std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<uint8_t> read_bytes(const fs::path& path) {
    const std::string text = read_text(path);
    return std::vector<uint8_t>(text.begin(), text.end());
}

// The file is truncated first; a count of 0 still leaves an empty file, so keys.txt exists even
// for an empty script.
void write_bytes(const fs::path& path, const void* bytes, std::size_t count) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(bytes), static_cast<std::streamsize>(count));
}

// Runs the program with its working directory `dir`; standard output and
// standard error go to files there. Returns the exit status, or -1.
int run_program(const fs::path& dir, const std::vector<std::string>& args,
                const std::vector<std::pair<std::string, std::string>>& env) {
    const fs::path out = dir / "stdout.txt";
    const fs::path err = dir / "stderr.txt";
    // All changes happen in the child, so setenv and chdir leave the test process's own
    // environment and directory untouched.
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        // A failed chdir, open or exec all end the child with 127, which the parent reports like
        // any other exit status.
        if (::chdir(dir.c_str()) != 0) ::_exit(127);
        for (const auto& [name, value] : env) ::setenv(name.c_str(), value.c_str(), 1);
        const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Standard input comes from /dev/null, so the program reads end of file rather than
        // waiting on the terminal.
        const int in = ::open("/dev/null", O_RDONLY);
        if (o < 0 || e < 0 || in < 0) ::_exit(127);
        ::dup2(in, 0);
        ::dup2(o, 1);
        ::dup2(e, 2);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(TALLYBROOK_BIN));
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(TALLYBROOK_BIN, argv.data());
        ::_exit(127);
    }
    int status = 0;
    // waitpid is retried when a signal interrupts it; any other failure gives -1.
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    // A program killed by a signal has no exit status, so it reports -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

fs::path output_root() { return fs::path(TALLYBROOK_OUTPUT_DIR); }

} // namespace

Result run(const Setup& setup) {
    Result result;
    std::string pattern = (fs::temp_directory_path() / "tallybrook-scenario-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place; on failure the default Result (status -1) comes back
    // without running anything.
    if (::mkdtemp(pattern.data()) == nullptr) return result;
    const fs::path dir = pattern;

    const fs::path records = dir / "TLYBRECS.DAT";
    if (setup.records_present) {
        write_bytes(records, setup.records.data(), setup.records.size());
        if (setup.records_read_only) fs::permissions(records, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    }
    const fs::path history = dir / "TLYBRECS.DAT.history";
    if (setup.history_kind == Setup::History::folder) {
        fs::create_directory(history);
    } else if (setup.history_kind != Setup::History::none) {
        write_bytes(history, reinterpret_cast<const uint8_t*>(setup.history.data()), setup.history.size());
        if (setup.history_kind == Setup::History::read_only) fs::permissions(history, fs::perms::owner_read);
    }
    write_bytes(dir / "keys.txt", setup.keys.data(), setup.keys.size());

    // The program's own options come first, then screenshots and adapter, and extra_args last.
    std::vector<std::string> args = {"--headless", "--keys", (dir / "keys.txt").string(),
                                     "--trace", (dir / "trace.txt").string()};
    if (setup.screenshots) {
        args.push_back("--screenshots");
        args.push_back((dir / "shots").string());
    }
    if (!setup.adapter.empty()) {
        args.push_back("--adapter");
        args.push_back(setup.adapter);
    }
    args.insert(args.end(), setup.extra_args.begin(), setup.extra_args.end());

    result.status = run_program(dir, args, setup.env);

    // Everything is read after the program has exited, so the files are complete.
    result.trace = trace::parse(read_text(dir / "trace.txt"));
    result.out = read_text(dir / "stdout.txt");
    result.err = read_text(dir / "stderr.txt");
    result.records_exist = fs::exists(records);
    if (result.records_exist) result.records = read_bytes(records);
    result.history_is_file = fs::is_regular_file(history);
    if (result.history_is_file) result.history = read_text(history);

    if (setup.screenshots) {
        // Kept beside the other test output, one directory per run.
        static int runs = 0;
        const fs::path kept = output_root() / "scenario-shots" /
                              (std::to_string(::getpid()) + "-" + std::to_string(++runs));
        std::error_code ec;
        fs::remove_all(kept, ec);
        fs::create_directories(kept.parent_path(), ec);
        fs::copy(dir / "shots", kept, fs::copy_options::recursive, ec);
        result.screenshots_dir = kept.string();
    }

    std::error_code ec;
    // Permissions are widened before the scratch directory is removed; errors from all three steps
    // are ignored.
    if (fs::exists(records)) fs::permissions(records, fs::perms::owner_all, ec);
    if (fs::exists(history)) fs::permissions(history, fs::perms::owner_all, ec);
    fs::remove_all(dir, ec);
    return result;
}

std::vector<TextEvent> Result::texts() const { return trace::texts(trace); }

// texts() is rebuilt on each call; `from` is compared with the event's trace line, not with its
// position among the texts.
bool Result::find_text(const std::string& text, TextEvent* found, std::size_t from) const {
    for (const TextEvent& e : texts()) {
        if (e.line >= from && e.text == text) {
            if (found) *found = e;
            return true;
        }
    }
    return false;
}

std::vector<std::string> Result::text_strings() const { return trace::text_strings(trace); }

// An event that is exactly `kind` gives an empty string; one starting with `kind` and a space
// gives the rest. With kind "tone", "tone 440 100" gives "440 100", and "tones 1" is skipped
// because of the required space.
std::vector<std::string> Result::events(const std::string& kind) const {
    std::vector<std::string> found;
    for (const trace::Event& e : trace) {
        const std::string what = e.what();
        if (what == kind) {
            found.push_back("");
        } else if (what.compare(0, kind.size() + 1, kind + " ") == 0) {
            found.push_back(what.substr(kind.size() + 1));
        }
    }
    return found;
}

std::size_t Result::find_event(const std::string& event, std::size_t from) const {
    return trace::find(trace, event, from);
}

// The table starts zeroed, and decode_table's result is not checked, so a records file that does
// not decode can leave fields at zero.
StudentTable Result::table() const {
    StudentTable t{};
    decode_table(records, t);
    return t;
}

StudentTable students(const std::vector<Name>& names) {
    StudentTable t{};
    // Every record is made fresh first, so records with no name given are fresh too.
    for (StudentRecord& r : t.records) make_fresh_record(r);
    // Names beyond STUDENT_COUNT are ignored; snprintf cuts a long name to NAME_SIZE - 1
    // characters and always ends it with a NUL.
    for (std::size_t i = 0; i < names.size() && i < STUDENT_COUNT; ++i) {
        std::snprintf(t.records[i].first_name, NAME_SIZE, "%s", names[i].first.c_str());
        std::snprintf(t.records[i].last_name, NAME_SIZE, "%s", names[i].last.c_str());
    }
    return t;
}

std::vector<uint8_t> records_file(const StudentTable& table) { return encode_table(table); }

std::size_t index_of(const std::vector<std::string>& items, const std::string& wanted, std::size_t from) {
    for (std::size_t i = from; i < items.size(); ++i) {
        if (items[i] == wanted) return i;
    }
    return items.size();
}

long setting(const char* name, long fallback) {
    const char* value = std::getenv(name);
    // An empty value counts as unset; text that is not a number reads as 0 ("abc" gives 0, "12x"
    // gives 12).
    return value && *value ? std::strtol(value, nullptr, 10) : fallback;
}

} // namespace scenario
