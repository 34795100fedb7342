// SPDX-License-Identifier: GPL-3.0-or-later
// The school server's front door through real sockets on loopback: whole
// requests answered (kept alive, pipelined, in pieces), a class's requests
// answered while hundreds of connections trickle their requests, deadlines,
// the caps per address and in all, and the size limits. The routes are the
// HTTP library's own, a few of them; the school's routes are the API tests'.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "server/http_front.h"

namespace front_test {

using Clock = std::chrono::steady_clock;
using server::RequestState;

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The routes: a greeting, an echo of the body, the caller's address as the
// library gives it. Errors of the route layer say so, to be told apart from
// the front's own answers.
void add_routes(httplib::Server& s) {
    s.Get("/hello", [](const httplib::Request&, httplib::Response& res) { res.set_content("hello", "text/plain"); });
    s.Post("/echo", [](const httplib::Request& req, httplib::Response& res) { res.set_content(req.body, "text/plain"); });
    s.Get("/who", [](const httplib::Request& req, httplib::Response& res) {
        res.set_content(req.remote_addr + " " + std::to_string(req.remote_port), "text/plain");
    });
    // Answers written as they are made, of known length and in chunks.
    s.Get("/provided", [](const httplib::Request&, httplib::Response& res) {
        res.set_content_provider(8, "text/plain", [](size_t offset, size_t length, httplib::DataSink& sink) {
            sink.write(&"provided"[offset], length);
            return true;
        });
    });
    s.Get("/chunked", [](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("text/plain", [](size_t offset, httplib::DataSink& sink) {
            if (offset < 6) sink.write("chunks", 6);
            else sink.done();
            return true;
        });
    });
    s.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        res.set_content("routes: " + std::to_string(res.status), "text/plain");
    });
}

// Enough descriptors for a test's hundreds of connections at both ends.
void raise_descriptor_limit() {
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }
}

// A FrontServer with the routes behind an HttpFront, serving on a thread of
// its own until the end of the test.
struct Front {
    explicit Front(server::FrontOptions options = {}, const std::string& host = "127.0.0.1") {
        add_routes(routes);
        front = std::make_unique<server::HttpFront>(routes, options);
        port = front->bind(host, 0);
        if (port > 0) thread = std::thread([this] { front->run(); });
    }
    ~Front() {
        front->stop();
        if (thread.joinable()) thread.join();
    }
    server::FrontServer routes;
    std::unique_ptr<server::HttpFront> front;
    std::thread thread;
    int port = -1;
};

// The HTTP library's own listener and pool of 32 threads, as the school
// server had it, for comparison.
struct PoolServer {
    PoolServer() {
        add_routes(routes);
        routes.new_task_queue = [] { return new httplib::ThreadPool(32); };
        routes.set_read_timeout(10);
        port = routes.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { routes.listen_after_bind(); });
        while (!routes.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ~PoolServer() {
        routes.stop();
        thread.join();
    }
    httplib::Server routes;
    std::thread thread;
    int port = -1;
};

// A connection from a given loopback address (any of 127.0.0.0/8).
int connect_from(const char* from, int port, const char* to = "127.0.0.1") {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, from, &local.sin_addr);
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, to, &remote.sin_addr);
    if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        connect(fd, reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

int local_port(int fd) {
    sockaddr_storage a{};
    socklen_t size = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size);
    return a.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6&>(a).sin6_port)
                                   : ntohs(reinterpret_cast<sockaddr_in&>(a).sin_port);
}

bool send_all(int fd, const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

struct Answer {
    int status = 0;          // 0: none came
    std::string body;
    std::string head;
};

// One connection's answers in order, read as they come.
class Reader {
public:
    explicit Reader(int fd) : fd_(fd) {}

    // The next final answer (interim ones are skipped), or status 0 when
    // the connection closed or nothing whole came within the time.
    Answer next(std::chrono::milliseconds within = std::chrono::milliseconds(5000)) {
        const auto deadline = Clock::now() + within;
        for (;;) {
            const size_t head_end = buffer_.find("\r\n\r\n");
            if (head_end != std::string::npos) {
                Answer a;
                a.head = buffer_.substr(0, head_end + 2);
                a.status = std::atoi(a.head.c_str() + 9);
                if (lowered(a.head).find("\r\ntransfer-encoding: chunked") != std::string::npos) {
                    if (dechunked(head_end + 4, a.body)) return a;
                    if (!more(deadline)) return {};
                    continue;
                }
                size_t length = 0;
                const size_t at = lowered(a.head).find("\r\ncontent-length:");
                if (at != std::string::npos) length = std::strtoul(a.head.c_str() + at + 17, nullptr, 10);
                if (buffer_.size() >= head_end + 4 + length) {
                    a.body = buffer_.substr(head_end + 4, length);
                    buffer_.erase(0, head_end + 4 + length);
                    if (a.status >= 200) return a;
                    continue;
                }
            }
            if (!more(deadline)) return {};
        }
    }

    // True when the server closes the connection within the time, with
    // nothing (or only what is thrown away) before the close.
    bool closes(std::chrono::milliseconds within) {
        const auto deadline = Clock::now() + within;
        while (more(deadline)) {
        }
        return closed_;
    }

    const std::string& unread() const { return buffer_; }

private:
    static std::string lowered(std::string s) {
        for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    }

    // A chunked body from `at`, once all of it has come (no trailer).
    bool dechunked(size_t at, std::string& body) {
        body.clear();
        for (;;) {
            const size_t end = buffer_.find("\r\n", at);
            if (end == std::string::npos) return false;
            const size_t size = std::strtoul(buffer_.c_str() + at, nullptr, 16);
            if (buffer_.size() < end + 2 + size + 2) return false;
            body.append(buffer_, end + 2, size);
            at = end + 2 + size + 2;
            if (size == 0) break;
        }
        buffer_.erase(0, at);
        return true;
    }

    bool more(Clock::time_point deadline) {
        if (closed_) return false;
        pollfd p{fd_, POLLIN, 0};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0) return false;
        char chunk[65536];
        const ssize_t n = recv(fd_, chunk, sizeof chunk, 0);
        if (n <= 0) {
            closed_ = true;
            return false;
        }
        buffer_.append(chunk, static_cast<size_t>(n));
        return true;
    }

    int fd_;
    std::string buffer_;
    bool closed_ = false;
};

// One request on a new connection.
Answer ask(int port, const std::string& request, const char* from = "127.0.0.1",
           std::chrono::milliseconds within = std::chrono::milliseconds(5000)) {
    const int fd = connect_from(from, port);
    if (fd < 0) return {};
    Answer a;
    if (send_all(fd, request)) a = Reader(fd).next(within);
    close(fd);
    return a;
}

std::string get(const std::string& path, const std::string& extra = "") {
    return "GET " + path + " HTTP/1.1\r\nHost: t\r\n" + extra + "\r\n";
}

std::string post(const std::string& body, const std::string& extra = "") {
    return "POST /echo HTTP/1.1\r\nHost: t\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" + extra +
           "\r\n" + body;
}

// --- How much of a request has arrived ---

TEST(FrontMeasure, FollowsTheLibrarysReading) {
    const size_t head = 8192, body = 100, all = std::string::npos;
    const std::string long_header = "X-Pad: " + std::string(8200, 'a') + "\r\n";
    const std::string g = "GET / HTTP/1.1\r\nHost: t\r\n\r\n";
    const std::string p = "POST /echo HTTP/1.1\r\nHost: t\r\nContent-Length: 5\r\n\r\n";
    const std::string c = "POST /echo HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n";
    struct Case {
        const char* what;
        std::string bytes;
        RequestState state;
        size_t size;       // all: the whole of the bytes
        size_t awaiting;
        bool body_left;
    } cases[] = {
        {"a GET alone", g, RequestState::whole, g.size(), 0, false},
        {"a GET and the next request's start", g + "GET /", RequestState::whole, g.size(), 0, false},
        {"a head without its end", "GET / HTTP/1.1\r\nHost: t\r\n", RequestState::partial, 0, 0, false},
        {"a head end after a line without CR", "GET / HTTP/1.1\r\nHost: t\n\r\n", RequestState::whole, all, 0, false},
        {"a bare LF does not end the head", "GET / HTTP/1.1\r\nHost: t\r\n\n", RequestState::partial, 0, 0, false},
        {"a GET's length is no body of its", "GET / HTTP/1.1\r\nContent-Length: 5\r\n\r\n", RequestState::whole, all, 0,
         false},
        {"a body whole", p + "12345", RequestState::whole, p.size() + 5, 0, false},
        {"a body in part", p + "12", RequestState::partial, 0, p.size() + 5, false},
        {"the first of two lengths", "POST /echo HTTP/1.1\r\ncontent-length: 1\r\nContent-Length: 9\r\n\r\nx",
         RequestState::whole, all, 0, false},
        {"a POST without length or chunks", "POST /echo HTTP/1.1\r\n\r\nrest", RequestState::whole, 23, 0, false},
        {"a length over the limit, handed on", "PUT /echo HTTP/1.1\r\nContent-Length: 101\r\n\r\n",
         RequestState::whole, all, 0, true},
        {"a negative length is over the limit", "DELETE /echo HTTP/1.1\r\nContent-Length: -1\r\n\r\n",
         RequestState::whole, all, 0, true},
        {"a head over the limit", "GET / HTTP/1.1\r\n" + long_header, RequestState::header_too_large, 0, 0, false},
        {"a head ending past the limit", "GET / HTTP/1.1\r\n" + long_header + "\r\n", RequestState::header_too_large, 0,
         0, false},
        {"chunks whole", c + "3;x=y\r\nabc\r\n0\r\n\r\n", RequestState::whole, all, 0, false},
        {"chunks with a trailer", c + "1\r\na\r\n0\r\nT: 1\r\n\r\n", RequestState::whole, all, 0, false},
        {"chunks in part", c + "3\r\nab", RequestState::partial, 0, 0, false},
        {"chunks without their last line", c + "0\r\n", RequestState::partial, 0, 0, false},
        {"\"Chunked\" in any case", "POST /e HTTP/1.1\r\nTransfer-Encoding: Chunked\r\nContent-Length: 1\r\n\r\n0\r\n\r\n",
         RequestState::whole, all, 0, false},
        {"a chunk size that is no number", c + "zz\r\n", RequestState::malformed, 0, 0, false},
        {"a chunk without its CRLF", c + "1\r\naX\r\n", RequestState::malformed, 0, 0, false},
        {"chunks over the limit", c + "65\r\n", RequestState::body_too_large, 0, 0, false},
        {"chunks adding up past the limit", c + "60\r\n" + std::string(0x60, 'a') + "\r\n5\r\n",
         RequestState::body_too_large, 0, 0, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const server::RequestMeasure m = server::measure_request(k.bytes, head, body);
        EXPECT_EQ(static_cast<int>(m.state), static_cast<int>(k.state));
        EXPECT_EQ(m.size, k.size == all ? k.bytes.size() : k.size);
        EXPECT_EQ(m.awaiting, k.awaiting);
        EXPECT_EQ(m.body_left, k.body_left);
    }
    // Waiting for "100 Continue" only while the body is awaited.
    EXPECT_TRUE(server::measure_request("PUT /e HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 2\r\n\r\n", head, body)
                    .expects_continue);
    EXPECT_FALSE(
        server::measure_request("PUT /e HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 2\r\n\r\nab", head, body)
            .expects_continue);
    // Whether the client ends the connection with the request, once it is whole.
    const struct {
        const char* what;
        std::string bytes;
        bool last;
    } lasts[] = {
        {"HTTP/1.1 alone", g, false},
        {"asked to close", "GET / HTTP/1.1\r\nConnection: close\r\n\r\n", true},
        {"in any case, among other options", "GET / HTTP/1.1\r\nconnection: Upgrade , Close\r\n\r\n", true},
        {"kept alive", "GET / HTTP/1.1\r\nConnection: keep-alive\r\n\r\n", false},
        {"another header's close", "GET / HTTP/1.1\r\nX-Connection: close\r\nVia: close\r\n\r\n", false},
        {"HTTP/1.0 alone", "GET / HTTP/1.0\r\nHost: t\r\n\r\n", true},
        {"HTTP/1.0 kept alive", "GET / HTTP/1.0\r\nConnection: Keep-Alive\r\n\r\n", false},
        {"with its body", "POST /echo HTTP/1.1\r\nConnection: close\r\nContent-Length: 2\r\n\r\nab", true},
        {"with its chunks", "POST /echo HTTP/1.1\r\nConnection: close\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n",
         true},
        {"its body not all there", "POST /echo HTTP/1.1\r\nConnection: close\r\nContent-Length: 2\r\n\r\na", false},
    };
    for (const auto& k : lasts) {
        SCOPED_TRACE(k.what);
        EXPECT_EQ(server::measure_request(k.bytes, head, body).last, k.last);
    }
}

// --- Whole requests ---

// Requests written in the pieces of each case, on one connection, with a
// pause between pieces: the answers come in order, each once.
TEST(Front, AnswersRequestsAsTheyArrive) {
    Front f;
    ASSERT_GT(f.port, 0);
    const std::string big(64 * 1024, 'b');
    struct Case {
        const char* what;
        std::vector<std::string> pieces;
        std::vector<std::string> bodies;   // "" for a GET's "hello"
    } cases[] = {
        {"kept alive", {get("/hello"), post("abc"), get("/hello")}, {"hello", "abc", "hello"}},
        {"two pipelined in one write", {get("/hello") + post("xyz")}, {"hello", "xyz"}},
        {"three pipelined, the last in two writes", {post("1") + post("22") + "POST /echo HTTP/1.1\r\nConte",
                                                      "nt-Length: 3\r\n\r\n333"},
         {"1", "22", "333"}},
        {"a head in three pieces", {"GET /hel", "lo HTTP/1.1\r\nHo", "st: t\r\n\r\n"}, {"hello"}},
        {"a body after its head", {"POST /echo HTTP/1.1\r\nContent-Length: 4\r\n\r\n", "ab", "cd"}, {"abcd"}},
        {"chunks", {"POST /echo HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nhe\r\n", "3\r\nllo\r\n0\r\n\r\n"},
         {"hello"}},
        {"a body as large as allowed", {post(big), get("/hello")}, {big, "hello"}},
        {"answers made as they are written", {get("/provided") + get("/chunked") + get("/hello")},
         {"provided", "chunks", "hello"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const int fd = connect_from("127.0.0.1", f.port);
        ASSERT_GE(fd, 0);
        for (const std::string& piece : k.pieces) {
            ASSERT_TRUE(send_all(fd, piece));
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
        Reader r(fd);
        for (const std::string& body : k.bodies) {
            const Answer a = r.next();
            EXPECT_EQ(a.status, 200);
            EXPECT_EQ(a.body.size(), body.size());
            EXPECT_TRUE(a.body == body);
        }
        EXPECT_EQ(r.next(std::chrono::milliseconds(100)).status, 0) << "one answer too many";
        close(fd);
    }
}

TEST(Front, ClosesWhenTheClientAsks) {
    Front f;
    const int fd = connect_from("127.0.0.1", f.port);
    ASSERT_TRUE(send_all(fd, get("/hello", "Connection: close\r\n")));
    Reader r(fd);
    const Answer a = r.next();
    EXPECT_EQ(a.status, 200);
    EXPECT_NE(a.head.find("Connection: close"), std::string::npos);
    EXPECT_TRUE(r.closes(std::chrono::milliseconds(2000)));
    close(fd);
}

TEST(Front, ContinuesABodyTheClientHoldsBack) {
    Front f;
    const int fd = connect_from("127.0.0.1", f.port);
    ASSERT_TRUE(send_all(fd, "POST /echo HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 5\r\n\r\n"));
    pollfd p{fd, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 2000), 1) << "no 100 Continue";
    char interim[64] = {};
    ASSERT_GT(recv(fd, interim, sizeof interim - 1, 0), 0);
    EXPECT_EQ(std::string(interim).rfind("HTTP/1.1 100 Continue\r\n\r\n", 0), 0u);
    ASSERT_TRUE(send_all(fd, "12345"));
    const Answer a = Reader(fd).next();
    EXPECT_EQ(a.status, 200);
    EXPECT_EQ(a.body, "12345");
    close(fd);
}

// The library's request carries the client's address and port as the
// connection has them; an IPv4 client of a socket that takes both families
// is shown as IPv4.
TEST(Front, RequestsCarryTheClientsAddress) {
    for (const char* host : {"127.0.0.1", "::"}) {
        SCOPED_TRACE(host);
        Front f({}, host);
        if (f.port < 0 && std::string(host) == "::") GTEST_SKIP() << "no IPv6 here";
        ASSERT_GT(f.port, 0);
        for (const char* from : {"127.0.0.1", "127.0.0.2", "127.0.3.4"}) {
            const int fd = connect_from(from, f.port);
            ASSERT_GE(fd, 0);
            ASSERT_TRUE(send_all(fd, get("/who")));
            EXPECT_EQ(Reader(fd).next().body, std::string(from) + " " + std::to_string(local_port(fd)));
            close(fd);
        }
    }
    Front six({}, "::1");
    if (six.port < 0) GTEST_SKIP() << "no IPv6 loopback here";
    const int fd = socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in6 to{};
    to.sin6_family = AF_INET6;
    to.sin6_port = htons(static_cast<uint16_t>(six.port));
    to.sin6_addr = in6addr_loopback;
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
    ASSERT_TRUE(send_all(fd, get("/who")));
    EXPECT_EQ(Reader(fd).next().body, "::1 " + std::to_string(local_port(fd)));
    close(fd);
}

// --- Slow clients ---

// Connections that send their requests a byte at a time: some their heads
// (a header line that never ends), some their bodies after a whole head;
// from many addresses, as devices of a school's network.
class Tricklers {
public:
    Tricklers(int port, int heads, int bodies) {
        open(port, heads, "127.0.1.", "GET /hello HTTP/1.1\r\nHost: t\r\nX-Slow: ");
        open(port, bodies, "127.0.2.", "POST /echo HTTP/1.1\r\nHost: t\r\nContent-Length: 1000\r\n\r\n");
    }
    ~Tricklers() {
        for (int fd : fds_) close(fd);
    }
    // One more byte on every connection; the connections that failed
    // (closed by the server) are counted.
    void trickle() {
        for (size_t i = 0; i < fds_.size(); ++i) {
            if (broken_[i]) continue;
            if (send(fds_[i], "a", 1, MSG_NOSIGNAL | MSG_DONTWAIT) != 1 && errno != EAGAIN) {
                broken_[i] = true;
                ++broken;
            }
        }
    }
    size_t opened() const { return fds_.size(); }
    std::atomic<int> broken{0};

private:
    void open(int port, int count, const std::string& network, const std::string& start) {
        for (int i = 0; i < count; ++i) {
            // Twenty connections from each address.
            const std::string from = network + std::to_string(1 + i / 20);
            const int fd = connect_from(from.c_str(), port);
            if (fd < 0) continue;
            send_all(fd, start);
            fds_.push_back(fd);
            broken_.push_back(false);
        }
    }
    std::vector<int> fds_;
    std::vector<bool> broken_;
};

// A child's requests keep being answered, each within two seconds (a bound
// of correctness: the answers come in milliseconds), while 500 connections
// trickle their heads and 200 their bodies, a byte every 200 ms.
void expect_class_keeps_playing(int port) {
    raise_descriptor_limit();
    Tricklers slow(port, 500, 200);
    ASSERT_EQ(slow.opened(), 700u);
    std::atomic<bool> done{false};
    std::thread trickler([&] {
        while (!done) {
            slow.trickle();
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    const int kept = connect_from("127.0.0.1", port);
    Reader kept_reader(kept);
    double slowest = 0;
    int answered = 0;
    for (int i = 0; i < 24; ++i) {
        const auto start = Clock::now();
        // Alternately on a new connection and on one kept alive.
        Answer a;
        if (i % 2 == 0) a = ask(port, post("saved " + std::to_string(i)), "127.0.0.1", std::chrono::milliseconds(3000));
        else if (send_all(kept, get("/hello"))) a = kept_reader.next(std::chrono::milliseconds(3000));
        const double ms = ms_since(start);
        if (a.status != 200) {
            ADD_FAILURE() << "request " << i << " not answered within " << ms << " ms";
            break;
        }
        ++answered;
        slowest = std::max(slowest, ms);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    done = true;
    trickler.join();
    close(kept);
    EXPECT_EQ(answered, 24);
    EXPECT_LT(slowest, 2000.0);
    // Every slow connection was held, none turned away to make room.
    EXPECT_EQ(slow.broken.load(), 0);
}

TEST(FrontSlowClients, ClassKeepsPlaying) {
    Front f;
    ASSERT_GT(f.port, 0);
    expect_class_keeps_playing(f.port);
}

// The same load on the library's own listener and pool of 32 threads, as
// the school server had it: it fails (every worker waits on a slow client).
// Run with --gtest_also_run_disabled_tests to see it.
TEST(FrontSlowClients, DISABLED_PoolOfThreadsStalls) {
    PoolServer p;
    expect_class_keeps_playing(p.port);
}

// --- Deadlines ---

// A request that does not arrive whole within the request time is answered
// 408 and closed, after its time and not long after; an idle connection is
// closed after the keep-alive time, silently.
TEST(FrontDeadlines, CloseConnectionsOutOfTime) {
    server::FrontOptions o;
    o.request_time = std::chrono::milliseconds(600);
    o.keep_alive_idle = std::chrono::milliseconds(400);
    Front f(o);
    struct Case {
        const char* what;
        std::string start;
        bool trickles;
        int status;      // of the answer before the close, 0 for none
        double after;    // ms from the start, at least
    } cases[] = {
        {"nothing sent", "", false, 408, 550},
        {"a head trickled", "GET /hello HTTP/1.1\r\nX-Slow: ", true, 408, 550},
        {"a body trickled", "POST /echo HTTP/1.1\r\nContent-Length: 100\r\n\r\n", true, 408, 550},
        {"idle after an answer", get("/hello"), false, 200, 350},
    };
    std::vector<std::thread> runs;
    for (const Case& k : cases) {
        runs.emplace_back([&f, k] {
            SCOPED_TRACE(k.what);
            const auto start = Clock::now();
            const int fd = connect_from("127.0.0.1", f.port);
            ASSERT_GE(fd, 0);
            send_all(fd, k.start);
            Reader r(fd);
            Answer a;
            while (ms_since(start) < 3000 && a.status == 0) {
                if (k.trickles) send(fd, "a", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
                a = r.next(std::chrono::milliseconds(100));
            }
            EXPECT_EQ(a.status, k.status == 408 ? 408 : 200);
            if (k.status == 200) {
                EXPECT_TRUE(r.closes(std::chrono::milliseconds(3000)));
                EXPECT_TRUE(r.unread().empty()) << "an idle connection is closed without an answer";
            } else {
                EXPECT_TRUE(r.closes(std::chrono::milliseconds(3000)));
            }
            const double ms = ms_since(start);
            EXPECT_GE(ms, k.after);
            EXPECT_LT(ms, 2500);
            close(fd);
        });
    }
    for (std::thread& t : runs) t.join();
}

// --- Caps ---

// Connections over the cap of their address (but a proxy's), or over the
// cap in all, are answered 503 and closed, while others are served; one that
// closes makes room for the next.
TEST(FrontCaps, RefuseConnectionsOverTheirCap) {
    struct Case {
        const char* what;
        int per_address, in_all;
        std::vector<const char*> held;
        const char* refused;
        const char* served;   // nullptr: none while the held stay
    } cases[] = {
        {"per address", 3, 4096, {"127.0.0.5", "127.0.0.5", "127.0.0.5"}, "127.0.0.5", "127.0.0.6"},
        {"per address, but for the proxy", 3, 4096, {"127.0.0.9", "127.0.0.9", "127.0.0.9", "127.0.0.5", "127.0.0.5",
                                                     "127.0.0.5"}, "127.0.0.5", "127.0.0.9"},
        {"in all", 32, 3, {"127.0.0.5", "127.0.0.6", "127.0.0.7"}, "127.0.0.8", nullptr},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        server::FrontOptions o;
        o.connections_per_address = k.per_address;
        o.connections = k.in_all;
        o.uncapped_addresses = {"127.0.0.9"};
        Front f(o);
        std::vector<int> held;
        for (const char* from : k.held) {
            held.push_back(connect_from(from, f.port));
            // Served, then kept open.
            ASSERT_TRUE(send_all(held.back(), get("/hello")));
            ASSERT_EQ(Reader(held.back()).next().status, 200);
        }
        const Answer refused = ask(f.port, get("/hello"), k.refused);
        EXPECT_EQ(refused.status, 503);
        EXPECT_NE(refused.head.find("Retry-After"), std::string::npos);
        if (k.served) {
            EXPECT_EQ(ask(f.port, get("/hello"), k.served).status, 200);
        }
        // One of the refused address's own, or any when none is.
        size_t leaving = 0;
        while (leaving + 1 < held.size() && std::strcmp(k.held[leaving], k.refused) != 0) ++leaving;
        close(held[leaving]);
        held[leaving] = -1;
        Answer later;
        for (int i = 0; i < 40 && later.status != 200; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            later = ask(f.port, get("/hello"), k.refused);
        }
        EXPECT_EQ(later.status, 200) << "a closed connection leaves its place";
        for (int fd : held)
            if (fd >= 0) close(fd);
    }
}

// Clients of the HTTP library end their connections in several ways: one
// request each, the connection closed after its answer (the library's
// default), or kept alive and closed while idle, or gone before the answer,
// in the middle of the request or before it. A connection whose last
// request is being answered has left its place, so that as many such
// clients as there are places, each asking again as soon as it has its
// answer, are never turned away. After every other way the places come back:
// as many connections as the cap are served at once, and one more is refused.
TEST(FrontCaps, ConnectionsLeaveTheirPlaceAsTheyEnd) {
    struct Case {
        const char* what;
        int per_address, in_all;
    } cases[] = {
        {"in all", 32, 3},
        {"per address", 3, 4096},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        server::FrontOptions o;
        o.connections_per_address = k.per_address;
        o.connections = k.in_all;
        Front f(o);
        ASSERT_GT(f.port, 0);
        const int places = std::min(k.per_address, k.in_all);

        std::atomic<int> refused{0}, failed{0};
        std::vector<std::thread> clients;
        for (int i = 0; i < places; ++i)
            clients.emplace_back([&f, &refused, &failed] {
                httplib::Client c("127.0.0.1", f.port);
                for (int n = 0; n < 100; ++n) {
                    const httplib::Result r = c.Get("/hello");
                    if (r && r->status == 503) ++refused;
                    else if (!r || r->status != 200) ++failed;
                }
            });
        for (std::thread& t : clients) t.join();
        EXPECT_EQ(refused.load(), 0) << "answered for the last time, a connection kept its place";
        EXPECT_EQ(failed.load(), 0);

        for (int n = 0; n < 4 * places; ++n) {
            {
                httplib::Client kept("127.0.0.1", f.port);
                kept.set_keep_alive(true);
                kept.Get("/hello");
                kept.Get("/hello");
            }
            for (const std::string& sent : {get("/hello"), std::string("GET /hello HTTP/1.1\r\nHo"), std::string()}) {
                const int fd = connect_from("127.0.0.1", f.port);
                if (fd < 0) continue;
                send_all(fd, sent);
                close(fd);
            }
        }

        // The server notices each close as it comes: the places are back
        // within a moment.
        std::vector<int> held;
        for (int tries = 0; tries < 60 && static_cast<int>(held.size()) < places; ++tries) {
            const int fd = connect_from("127.0.0.1", f.port);
            ASSERT_GE(fd, 0);
            if (send_all(fd, get("/hello")) && Reader(fd).next().status == 200) {
                held.push_back(fd);
                continue;
            }
            close(fd);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        EXPECT_EQ(static_cast<int>(held.size()), places) << "places not given back";
        EXPECT_EQ(ask(f.port, get("/hello")).status, 503) << "a place given back twice";
        for (int fd : held) close(fd);
    }
}

// --- Sizes ---

// A head over the limit is refused by the front (431), a body declared over
// the limit is handed on at once and refused by the routes (413), even when
// the client sends it all before reading; chunks over the limit or out of
// form are refused by the front. Each answer reaches the client.
TEST(FrontLimits, RefuseWhatIsTooLarge) {
    Front f;
    const std::string head_over = get("/hello", "X-Pad: " + std::string(8300, 'p') + "\r\n");
    const std::string head_under = get("/hello", "X-Pad: " + std::string(8000, 'p') + "\r\n");
    const std::string declared = "POST /echo HTTP/1.1\r\nContent-Length: 70000\r\n\r\n";
    const std::string chunked = "POST /echo HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n";
    struct Case {
        const char* what;
        std::string request;
        int status;
        std::string body_start;
    } cases[] = {
        {"a head under the limit", head_under, 200, "hello"},
        {"a head over the limit", head_over, 431, "The request's headers"},
        {"a body declared over the limit, not sent", declared, 413, "routes: 413"},
        {"a body declared over the limit, sent", declared + std::string(70000, 'x'), 413, "routes: 413"},
        {"chunks over the limit", chunked + "10001\r\n" + std::string(0x10001, 'x'), 413, "The request is too large"},
        {"chunks out of form", chunked + "3\r\nabcX\r\n", 400, "The request is malformed"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const auto start = Clock::now();
        const Answer a = ask(f.port, k.request);
        EXPECT_EQ(a.status, k.status);
        EXPECT_EQ(a.body.rfind(k.body_start, 0), 0u) << a.body;
        EXPECT_LT(ms_since(start), 2000);
    }
}

} // namespace front_test
