// SPDX-License-Identifier: GPL-3.0-or-later
// tallybrook-server: the school server's command line. Serves the page and
// the classes' records until SIGTERM or SIGINT; `add-teacher NAME` makes a
// teacher account with the password read from standard input.
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <thread>

#include "server/server.h"
#include "server/store.h"

#ifndef TALLYBROOK_SITE_DIR
#define TALLYBROOK_SITE_DIR "/usr/share/tallybrook/site"
#endif

namespace {

void usage() {
    std::fprintf(stderr,
                 "usage: tallybrook-server --data DIR [--listen HOST:PORT] [--site DIR]\n"
                 "                         [--database postgresql://...] [--secure-cookies]\n"
                 "                         [--trusted-proxy ADDRESS]...\n"
                 "       tallybrook-server --data DIR [--database ...] add-teacher NAME      (password on stdin)\n"
                 "       tallybrook-server --data DIR [--database ...] reset-password NAME   (password on stdin;\n"
                 "                         every session of the teacher ends)\n");
}

bool split_listen(const std::string& text, std::string& host, int& port) {
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) return false;
    host = text.substr(0, colon);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    const std::string digits = text.substr(colon + 1);
    if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos)
        return false;
    port = std::stoi(digits);
    return port <= 65535;
}

// A value of the CMakeCache.txt at `cache` ("" when there is none).
std::string cache_value(const std::filesystem::path& cache, const std::string& name) {
    std::ifstream in(cache);
    const std::string key = name + ":";
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(key, 0) != 0) continue;
        const size_t equals = line.find('=');
        if (equals != std::string::npos) return line.substr(equals + 1);
    }
    return "";
}

bool has_page(const std::filesystem::path& site) {
    std::error_code error;
    return std::filesystem::is_regular_file(site / "index.html", error);
}

// The page's folder when no --site names one. The program of a build tree
// (its folder holds the build's CMakeCache.txt) serves the page that
// scripts/build-web.sh wrote into its source tree's build-web/site, when
// there is one: that page and this server come from the same sources. Else
// the installed page.
std::string default_site() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        const std::string source = cache_value(program.parent_path() / "CMakeCache.txt", "CMAKE_HOME_DIRECTORY");
        const std::filesystem::path built = std::filesystem::path(source) / "build-web" / "site";
        if (!source.empty() && has_page(built)) {
            // On standard error: the first line of standard output says where it listens.
            std::fprintf(stderr,
                         "tallybrook-server: serving the page of this build's sources, %s (--site names another).\n",
                         built.c_str());
            return built.string();
        }
    }
    return TALLYBROOK_SITE_DIR;
}

} // namespace

int main(int argc, char** argv) {
    std::string data, listen = "127.0.0.1:8080", site, database, teacher;
    bool secure = false, add_teacher = false, reset_password = false;
    std::vector<std::string> proxies;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool has_value = i + 1 < argc;
        if (arg == "--data" && has_value) data = argv[++i];
        else if (arg == "--listen" && has_value) listen = argv[++i];
        else if (arg == "--site" && has_value) site = argv[++i];
        else if (arg == "--database" && has_value) database = argv[++i];
        else if (arg == "--secure-cookies") secure = true;
        else if (arg == "--trusted-proxy" && has_value) proxies.push_back(argv[++i]);
        else if ((arg == "add-teacher" || arg == "reset-password") && has_value) {
            add_teacher = arg == "add-teacher";
            reset_password = !add_teacher;
            teacher = argv[++i];
        } else if (arg == "--help" || arg == "-h") {
            usage();
            return 0;
        } else {
            usage();
            return 2;
        }
    }
    if (data.empty() && database.empty()) {
        usage();
        return 2;
    }
    if (!server::start_crypto()) {
        std::fprintf(stderr, "tallybrook-server: libsodium cannot start.\n");
        return 1;
    }
    // The signals are taken by one thread of their own, so every thread the
    // server starts after this leaves them to it.
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGTERM);
    sigaddset(&stops, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stops, nullptr);

    std::unique_ptr<server::Store> store;
    try {
        if (!database.empty()) {
            store = std::make_unique<server::Store>(server::postgres_engine(database, ""));
        } else {
            ::mkdir(data.c_str(), 0700);
            store = std::make_unique<server::Store>(server::sqlite_engine(data + "/tallybrook.sqlite3"));
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tallybrook-server: cannot open the database: %s\n", e.what());
        return 1;
    }

    if (add_teacher || reset_password) {
        if (teacher.empty() || teacher.size() > 64 || teacher.find_first_of("\r\n\t") != std::string::npos) {
            std::fprintf(stderr, "tallybrook-server: a teacher's name is 1 to 64 characters.\n");
            return 1;
        }
        std::string password;
        std::getline(std::cin, password);
        if (!password.empty() && password.back() == '\r') password.pop_back();
        if (password.size() < 8) {
            std::fprintf(stderr, "tallybrook-server: the password must be at least 8 characters.\n");
            return 1;
        }
        const std::string hash = server::hash_password(password, server::interactive_password_cost());
        if (hash.empty()) {
            std::fprintf(stderr, "tallybrook-server: the password could not be hashed (out of memory?).\n");
            return 1;
        }
        try {
            if (reset_password) {
                if (!store->set_password(teacher, hash, "")) {
                    std::fprintf(stderr, "tallybrook-server: there is no teacher %s.\n", teacher.c_str());
                    return 1;
                }
                std::printf("The password of %s is changed; every session of theirs has ended.\n", teacher.c_str());
                return 0;
            }
            if (!store->add_teacher(teacher, hash, static_cast<int64_t>(std::time(nullptr)))) {
                std::fprintf(stderr,
                             "tallybrook-server: the teacher %s exists already (reset-password %s gives a new "
                             "password).\n",
                             teacher.c_str(), teacher.c_str());
                return 1;
            }
        } catch (const std::exception& e) {
            std::fprintf(stderr, "tallybrook-server: %s\n", e.what());
            return 1;
        }
        std::printf("Teacher %s added.\n", teacher.c_str());
        return 0;
    }

    std::string host;
    int port = 0;
    if (!split_listen(listen, host, port)) {
        std::fprintf(stderr, "tallybrook-server: --listen takes HOST:PORT, such as 127.0.0.1:8080.\n");
        return 2;
    }
    if (site.empty()) site = default_site();
    // Without a page the API still serves, but the class address answers
    // 404: said now, not left for the first teacher to find.
    if (!has_page(site))
        std::fprintf(stderr,
                     "tallybrook-server: the site folder %s has no index.html, so the page is not served. "
                     "Build it with ./scripts/build-web.sh and give its folder with --site build-web/site.\n",
                     site.c_str());
    server::ServerOptions options;
    options.site_dir = site;
    options.secure_cookies = secure;
    if (!proxies.empty()) options.trusted_proxies = proxies;
    server::SchoolServer school(*store, options);
    const int bound = school.bind(host, port);
    if (bound < 0) {
        std::fprintf(stderr, "tallybrook-server: cannot listen on %s.\n", listen.c_str());
        return 1;
    }
    // A signal that comes before the server has started serving would find
    // nothing to stop: the stop is repeated until serving has ended.
    std::atomic<bool> finished{false};
    std::thread stopper([&school, &finished, stops] {
        int signal = 0;
        sigwait(&stops, &signal);
        while (!finished) {
            school.stop();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    const bool has_colon = host.find(':') != std::string::npos;
    std::printf("listening on %s%s%s:%d\n", has_colon ? "[" : "", host.c_str(), has_colon ? "]" : "", bound);
    std::fflush(stdout);
    const bool served = school.run();
    // Stopped by a signal (or the listener failed): the signal thread is
    // woken if it still waits, then everything closes in order.
    finished = true;
    pthread_kill(stopper.native_handle(), SIGTERM);
    stopper.join();
    return served ? 0 : 1;
}
