// SPDX-License-Identifier: GPL-3.0-or-later
// Runs a program as a child process for a test: arguments, working
// directory and extra environment variables in; exit status, standard output
// and standard error out. Standard input is empty.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/test_paths.h"

namespace test_support {

// How long a test waits for another process to get somewhere before it
// takes it as hung: far longer than any step takes on a busy machine, and
// well inside the time limit of every test kind, so that a hang is reported
// by the test with what it was waiting for.
inline constexpr std::chrono::seconds PROCESS_STEP_LIMIT{60};

// Polls `done` until it holds; false when `limit` of wall-clock time has
// passed first. The limit is a safety net, never a measurement.
template <typename Done>
bool wait_until(Done done, std::chrono::milliseconds poll, std::chrono::steady_clock::duration limit = PROCESS_STEP_LIMIT) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return done();
        std::this_thread::sleep_for(poll);
    }
}

struct ProcessResult {
    int status = -1;       // exit status; 128 + signal when killed
    std::string out;
    std::string err;
};

inline std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Starts the program; returns its process id. Output goes to out_path and
// err_path.
inline pid_t spawn(const std::vector<std::string>& args, const std::filesystem::path& cwd,
                   const std::vector<std::pair<std::string, std::string>>& env,
                   const std::filesystem::path& out_path, const std::filesystem::path& err_path) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    if (chdir(cwd.c_str()) != 0) _exit(125);
    for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0) _exit(125);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
}

inline int wait_status(pid_t pid) {
    int raw = 0;
    if (waitpid(pid, &raw, 0) != pid) return -1;
    if (WIFEXITED(raw)) return WEXITSTATUS(raw);
    if (WIFSIGNALED(raw)) return 128 + WTERMSIG(raw);
    return -1;
}

inline ProcessResult run(const std::vector<std::string>& args, const std::filesystem::path& cwd,
                         const std::vector<std::pair<std::string, std::string>>& env = {}) {
    const std::filesystem::path out = cwd / ".stdout";
    const std::filesystem::path err = cwd / ".stderr";
    ProcessResult r;
    r.status = wait_status(spawn(args, cwd, env, out, err));
    r.out = read_text(out);
    r.err = read_text(err);
    std::filesystem::remove(out);
    std::filesystem::remove(err);
    return r;
}

// A fresh, empty directory under the tests' output directory.
inline std::filesystem::path fresh_dir(const std::string& name) {
    const std::filesystem::path dir = std::filesystem::path(TALLYBROOK_OUTPUT_DIR) / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

} // namespace test_support
