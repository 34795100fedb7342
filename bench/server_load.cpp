// SPDX-License-Identifier: GPL-3.0-or-later
// Load on the school server over loopback: CLASSES classes of CHILDREN
// children, one device per child. Every device of a class starts within one
// second of the class (all classes at once); each loads the page (/ and
// page.js) and its class, takes its child's lease (every child of a class
// plays at once), loads the records, saves after every set (SETS sets, each
// a save and its history lines) and releases the lease at exit. The real tallybrook-server
// runs as its own process on SQLite in a scratch directory, or on
// PostgreSQL in a scratch schema (--postgres CONNINFO).
//
// Prints requests per second, the median and 99th percentile latency of
// every request and of the saves alone, and the errors. Bounded: at most CLASSES * CHILDREN * (7 + 2 * SETS) requests,
// and it gives up after a minute.
//
// Usage: server_load --server build/tallybrook-server --site DIR
//                    [--postgres CONNINFO] [--classes 10] [--children 30] [--sets 3]
//                    [--set-seconds 10]
//
// A set takes a child SET_SECONDS, give or take half (at random); 0 plays
// the sets back to back, which measures how many saves the server takes at
// most rather than a class.
#include <httplib.h>
#include <signal.h>
#include <sodium.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "records/records_bytes.h"
#include "server/store.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
    std::string server, site, postgres;
    int classes = 10, children = 30, sets = 3;
    double set_seconds = 10;   // a set takes a child this long, give or take half
};

std::mutex figures_mutex;
std::vector<double> latencies_ms;
std::atomic<int> errors{0};
std::atomic<bool> out_of_time{false};

void record(Clock::time_point start, bool ok) {
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    std::lock_guard<std::mutex> lock(figures_mutex);
    latencies_ms.push_back(ms);
    if (!ok) ++errors;
}

// One request, timed; ok when the status is the one expected.
httplib::Result timed(httplib::Client& c, const char* method, const std::string& path, const httplib::Headers& h,
                      const std::string& body, const char* type, int expect) {
    const auto start = Clock::now();
    httplib::Result r = std::strcmp(method, "GET") == 0      ? c.Get(path, h)
                        : std::strcmp(method, "POST") == 0   ? c.Post(path, h, body, type)
                        : std::strcmp(method, "PUT") == 0    ? c.Put(path, h, body, type)
                                                             : c.Delete(path, h, body, type);
    const bool ok = r && r->status == expect;
    record(start, ok);
    if (!ok && errors <= 5)
        std::fprintf(stderr, "server_load: %s %s: %s\n", method, path.c_str(),
                     r ? (std::to_string(r->status) + " " + r->body).c_str() : httplib::to_string(r.error()).c_str());
    return r;
}

std::string field(const std::string& body, const std::string& key) {
    std::smatch m;
    if (!std::regex_search(body, m, std::regex("\"" + key + "\":\"?([^\",}]*)"))) return "";
    return m[1];
}

std::vector<double> save_ms;

// The device's file after `sets` sets of addition, each passing: the level
// one up a set, as the program writes it.
std::string played_file(const std::string& base, int sets) {
    StudentTable table{};
    decode_table(std::vector<uint8_t>(base.begin(), base.end()), table);
    ProgressSlot& add = table.records[0].progress[SLOT_ADD];
    add.level = static_cast<int16_t>(add.level + sets);
    add.right = static_cast<int16_t>(add.right + 3 * sets);
    add.tried = static_cast<int16_t>(add.tried + 4 * sets);
    const std::vector<uint8_t> bytes = encode_table(table);
    return std::string(bytes.begin(), bytes.end());
}

void device(int port, const std::string& code, int64_t child, int sets, double set_seconds, unsigned seed,
            Clock::time_point start_at) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> set_time(0.5 * set_seconds, 1.5 * set_seconds);
    std::this_thread::sleep_until(start_at);
    httplib::Client c("127.0.0.1", port);
    c.set_connection_timeout(10);
    c.set_tcp_nodelay(true);
    c.set_decompress(false);
    c.set_read_timeout(30);
    timed(c, "GET", "/?class=" + code, {{"Accept-Encoding", "gzip"}}, "", "", 200);
    timed(c, "GET", "/page.js", {{"Accept-Encoding", "gzip"}}, "", "", 200);
    timed(c, "GET", "/api/play/" + code, {}, "", "", 200);
    const std::string base = "/api/play/" + code + "/children/" + std::to_string(child);
    const std::string device_id = "device-" + code + "-" + std::to_string(child);
    auto lease = timed(c, "POST", base + "/lease", {}, "{\"device\":\"" + device_id + "\"}", "application/json", 200);
    if (!lease || lease->status != 200 || out_of_time) return;
    const std::string token = field(lease->body, "lease");
    auto records = timed(c, "GET", base + "/records", {{"Tallybrook-Lease", token}}, "", "", 200);
    if (records && records->status == 200) {
        int64_t version = std::stoll(records->get_header_value("Tallybrook-Version"));
        for (int set = 1; set <= sets && !out_of_time; ++set) {
            std::this_thread::sleep_for(std::chrono::duration<double>(set_time(random)));
            const auto began = Clock::now();
            auto saved = timed(c, "PUT", base + "/records",
                               {{"Tallybrook-Lease", token}, {"Tallybrook-Base-Version", std::to_string(version)}},
                               played_file(records->body, set), "application/octet-stream", 200);
            {
                std::lock_guard<std::mutex> lock(figures_mutex);
                save_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - began).count());
            }
            if (!saved || saved->status != 200) break;
            version = std::stoll(field(saved->body, "version"));
            timed(c, "POST", base + "/history", {{"Tallybrook-Lease", token}},
                  "2026-12-14T10:00:00+00:00\t1\tKid Load\tAdd\t" + std::to_string(set) + "\t" +
                      std::to_string(set + 1) + "\t3\t4\n",
                  "text/plain", 204);
        }
    }
    timed(c, "DELETE", base + "/lease", {{"Tallybrook-Lease", token}}, "", "", 204);
}

int start_server(const std::vector<std::string>& args, const std::string& out_path, pid_t& pid) {
    std::filesystem::remove(out_path);
    pid = fork();
    if (pid == 0) {
        FILE* out = std::freopen(out_path.c_str(), "w", stdout);
        (void)out;
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    const std::regex listening("listening on 127\\.0\\.0\\.1:([0-9]+)");
    for (int i = 0; i < 1000; ++i) {
        std::ifstream in(out_path);
        std::stringstream text;
        text << in.rdbuf();
        std::smatch m;
        const std::string s = text.str();
        if (std::regex_search(s, m, listening)) return std::stoi(m[1]);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
}

} // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--server") o.server = argv[i + 1];
        else if (a == "--site") o.site = argv[i + 1];
        else if (a == "--postgres") o.postgres = argv[i + 1];
        else if (a == "--classes") o.classes = std::stoi(argv[i + 1]);
        else if (a == "--children") o.children = std::stoi(argv[i + 1]);
        else if (a == "--sets") o.sets = std::stoi(argv[i + 1]);
        else if (a == "--set-seconds") o.set_seconds = std::stod(argv[i + 1]);
    }
    if (o.server.empty() || o.site.empty() || sodium_init() < 0) {
        std::fprintf(stderr, "usage: server_load --server PROGRAM --site DIR [--postgres CONNINFO] "
                             "[--classes N] [--children N] [--sets N] [--set-seconds S]\n");
        return 2;
    }
    const std::string scratch = (std::filesystem::temp_directory_path() /
                                 ("tb-load-" + std::to_string(getpid())))
                                    .string();
    std::filesystem::create_directories(scratch);
    const std::string schema = "tb_load_" + std::to_string(getpid());

    // The classes, made straight in the store before the server starts.
    std::vector<std::string> codes;
    std::vector<std::vector<int64_t>> children;
    {
        auto engine = o.postgres.empty() ? server::sqlite_engine(scratch + "/tallybrook.sqlite3")
                                         : server::postgres_engine(o.postgres, schema);
        server::Store store(std::move(engine));
        store.add_teacher("bench", "x", 0);
        const int64_t teacher = store.teacher_password("bench")->first.id;
        for (int k = 0; k < o.classes; ++k) {
            unsigned char raw[16];
            randombytes_buf(raw, sizeof raw);
            char code[64];
            sodium_bin2base64(code, sizeof code, raw, sizeof raw, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
            const int64_t id = store.add_class(teacher, "Class " + std::to_string(k + 1), code, 0)->first;
            std::vector<server::NewChild> kids;
            for (int c = 0; c < o.children; ++c) kids.push_back({"Child" + std::to_string(c + 1), "Load"});
            children.emplace_back();
            const auto made = store.add_children(teacher, id, kids, 0);
            for (const server::ChildRow& child : made->added) children.back().push_back(child.child);
            codes.push_back(code);
        }
    }
    std::vector<std::string> args = {o.server, "--listen", "127.0.0.1:0", "--site", o.site, "--data", scratch};
    if (!o.postgres.empty()) {
        args.push_back("--database");
        args.push_back(o.postgres + " options='-csearch_path=" + schema + "'");
    }
    pid_t pid = -1;
    const int port = start_server(args, scratch + "/out.txt", pid);
    if (port <= 0) {
        std::fprintf(stderr, "server_load: the server did not start\n");
        return 1;
    }

    std::vector<std::thread> devices;
    std::mt19937 random(42);
    std::uniform_int_distribution<int> within_a_second(0, 999);
    const auto start = Clock::now() + std::chrono::milliseconds(200);
    for (int k = 0; k < o.classes; ++k)
        for (const int64_t child : children[static_cast<size_t>(k)])
            devices.emplace_back(device, port, codes[static_cast<size_t>(k)], child, o.sets, o.set_seconds,
                                 static_cast<unsigned>(random()),
                                 start + std::chrono::milliseconds(within_a_second(random)));
    std::thread watchdog([&] {
        std::this_thread::sleep_until(start + std::chrono::seconds(60));
        out_of_time = true;
    });
    for (std::thread& t : devices) t.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    watchdog.detach();

    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    std::filesystem::remove_all(scratch);
    if (!o.postgres.empty()) {
        try {
            server::postgres_engine(o.postgres, "")->connect()->script("DROP SCHEMA " + schema + " CASCADE");
        } catch (...) {
        }
    }

    std::sort(latencies_ms.begin(), latencies_ms.end());
    std::sort(save_ms.begin(), save_ms.end());
    const size_t n = latencies_ms.size();
    const auto quantile = [](const std::vector<double>& v, double q) {
        return v.empty() ? 0.0 : v[std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size())))];
    };
    const auto at = [&](double q) { return quantile(latencies_ms, q); };
    std::printf("engine %s: %d classes x %d children, %d sets each of about %.0f s\n",
                o.postgres.empty() ? "SQLite" : "PostgreSQL", o.classes, o.children, o.sets, o.set_seconds);
    std::printf("requests %zu in %.2f s: %.0f requests/s; latency p50 %.1f ms, p99 %.1f ms, max %.1f ms; errors %d%s\n",
                n, seconds, static_cast<double>(n) / seconds, at(0.50), at(0.99), n ? latencies_ms.back() : 0.0,
                errors.load(), out_of_time ? " (stopped after a minute)" : "");
    std::printf("a child's save: %zu saves, p50 %.1f ms, p99 %.1f ms, max %.1f ms\n", save_ms.size(),
                quantile(save_ms, 0.50), quantile(save_ms, 0.99), save_ms.empty() ? 0.0 : save_ms.back());
    return errors == 0 && !out_of_time ? 0 : 1;
}
