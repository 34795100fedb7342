// SPDX-License-Identifier: GPL-3.0-or-later
// A child's request time while slow connections hold the school server's
// door: SLOW connections (twenty from each of as many loopback addresses)
// send their request heads a byte every 200 ms, and a child's device loads
// and saves its records (1.5 KB each way) every 20 ms, alternately on a
// connection kept alive and on a new one. Measured on the front door
// (src/server/http_front.h) and, for comparison, on the HTTP library's own
// listener with a pool of 32 threads, each with no slow connection and with
// SLOW of them; the routes are the library's own, answering at once, so the
// figures are the door's.
//
// With --port, the server already listening on that loopback port (the
// real tallybrook-server) is measured instead, the child's request being a
// GET of PATH (a class's children: /api/play/CODE).
//
// Prints, for each, the median, 99th percentile and slowest request and how
// many went unanswered within 3 s. Bounded: REQUESTS requests a run, at most
// 6 s of them, and a run stops after its third unanswered request.
//
// Usage: slow_clients [--slow 500] [--requests 300] [--only front|pool]
//                     [--port PORT --path PATH]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "server/http_front.h"

namespace {

using Clock = std::chrono::steady_clock;

const std::string records(1524, 'r');

void add_routes(httplib::Server& s) {
    s.Get("/records", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(records, "application/octet-stream");
    });
    s.Put("/records", [](const httplib::Request& req, httplib::Response& res) {
        res.set_content(std::to_string(req.body.size()), "text/plain");
    });
}

// A server on 127.0.0.1, on a free port, on a thread of its own.
class Serving {
public:
    virtual ~Serving() = default;
    int port = -1;
};

class Front : public Serving {
public:
    Front() {
        add_routes(routes_);
        front_ = std::make_unique<server::HttpFront>(routes_);
        port = front_->bind("127.0.0.1", 0);
        thread_ = std::thread([this] { front_->run(); });
    }
    ~Front() override {
        front_->stop();
        thread_.join();
    }

private:
    server::FrontServer routes_;
    std::unique_ptr<server::HttpFront> front_;
    std::thread thread_;
};

class Pool : public Serving {
public:
    Pool() {
        add_routes(routes_);
        routes_.new_task_queue = [] { return new httplib::ThreadPool(32); };
        routes_.set_read_timeout(10);
        port = routes_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { routes_.listen_after_bind(); });
        while (!routes_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ~Pool() override {
        // The library's stop waits for its threads, each until its slow
        // client's next read times out.
        routes_.stop();
        thread_.join();
    }

private:
    httplib::Server routes_;
    std::thread thread_;
};

int connect_from(const std::string& from, int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{}, remote{};
    local.sin_family = remote.sin_family = AF_INET;
    inet_pton(AF_INET, from.c_str(), &local.sin_addr);
    inet_pton(AF_INET, "127.0.0.1", &remote.sin_addr);
    remote.sin_port = htons(static_cast<uint16_t>(port));
    if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        connect(fd, reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

struct Figures {
    std::vector<double> ms;
    int unanswered = 0;
    int slow_closed = 0;
};

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

Figures measure(int port, int slow, int requests, const std::string& path) {
    Figures f;
    std::vector<int> slow_fds;
    for (int i = 0; i < slow; ++i) {
        const int fd = connect_from("127.0.1." + std::to_string(1 + i / 20), port);
        if (fd < 0) continue;
        const char head[] = "GET /records HTTP/1.1\r\nHost: t\r\nX-Slow: ";
        send(fd, head, sizeof head - 1, MSG_NOSIGNAL);
        slow_fds.push_back(fd);
    }
    std::atomic<bool> done{false};
    std::atomic<int> closed{0};
    std::thread trickler([&] {
        std::vector<bool> gone(slow_fds.size());
        while (!done) {
            for (size_t i = 0; i < slow_fds.size(); ++i)
                if (!gone[i] && send(slow_fds[i], "a", 1, MSG_NOSIGNAL | MSG_DONTWAIT) != 1 && errno != EAGAIN) {
                    gone[i] = true;
                    ++closed;
                }
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(slow > 0 ? 500 : 0));

    httplib::Client kept("127.0.0.1", port);
    kept.set_keep_alive(true);
    kept.set_read_timeout(3);
    // A save's head and body go out at once, as a browser sends them.
    kept.set_tcp_nodelay(true);
    const auto end = Clock::now() + std::chrono::seconds(6);
    for (int i = 0; i < requests && Clock::now() < end && f.unanswered < 3; ++i) {
        httplib::Client fresh("127.0.0.1", port);
        fresh.set_read_timeout(3);
        fresh.set_tcp_nodelay(true);
        httplib::Client& c = i % 2 == 0 ? kept : fresh;
        const auto start = Clock::now();
        const httplib::Result r = !path.empty() ? c.Get(path)
                                  : i % 4 < 2   ? c.Get("/records")
                                                : c.Put("/records", records, "application/octet-stream");
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        if (r && r->status == 200) f.ms.push_back(ms);
        else ++f.unanswered;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    done = true;
    trickler.join();
    f.slow_closed = closed;
    for (int fd : slow_fds) close(fd);
    return f;
}

void report(const std::string& label, const Figures& f) {
    std::printf("%-34s %8.2f %8.2f %8.2f %5d of %-3zu %12d\n", label.c_str(), percentile(f.ms, 0.5),
                percentile(f.ms, 0.99), f.ms.empty() ? 0 : *std::max_element(f.ms.begin(), f.ms.end()), f.unanswered,
                f.ms.size() + static_cast<size_t>(f.unanswered), f.slow_closed);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    int slow = 500, requests = 300, port = 0;
    std::string only, path;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string arg = argv[i];
        if (arg == "--slow") slow = std::max(0, std::atoi(argv[i + 1]));
        else if (arg == "--requests") requests = std::max(1, std::atoi(argv[i + 1]));
        else if (arg == "--only") only = argv[i + 1];
        else if (arg == "--port") port = std::atoi(argv[i + 1]);
        else if (arg == "--path") path = argv[i + 1];
    }
    if (port > 0 && path.empty()) path = "/";
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);

    std::printf("%-34s %8s %8s %8s %11s %12s\n", "door, slow connections", "p50 ms", "p99 ms", "max ms", "unanswered",
                "slow closed");
    if (port > 0) {
        for (const int n : {0, slow}) {
            const Figures f = measure(port, n, requests, path);
            report("server on port " + std::to_string(port) + ", " + std::to_string(n), f);
        }
        return 0;
    }
    for (const char* model : {"front", "pool"}) {
        if (!only.empty() && only != model) continue;
        for (const int n : {0, slow}) {
            Figures f;
            {
                std::unique_ptr<Serving> s;
                if (std::strcmp(model, "front") == 0) s = std::make_unique<Front>();
                else s = std::make_unique<Pool>();
                f = measure(s->port, n, requests, "");
            }
            report(std::string(std::strcmp(model, "front") == 0 ? "front door" : "library pool of 32") + ", " +
                       std::to_string(n),
                   f);
        }
    }
    return 0;
}
