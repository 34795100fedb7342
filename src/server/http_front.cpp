// SPDX-License-Identifier: GPL-3.0-or-later
// The front door's threads: the acceptor counts and admits connections, the
// gate keeps every connection that waits for a request in one epoll set and
// looks at its bytes without taking them (MSG_PEEK) until the request is
// whole, and the workers read it from the connection's own buffer and the
// socket, answer it through the HTTP library and hand the connection back.
#include "server/http_front.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

namespace server {

bool FrontServer::serve_one(httplib::Stream& stream, bool& connection_closed, bool close_connection) {
    return process_request(stream, close_connection, connection_closed, nullptr);
}

namespace {

using Clock = std::chrono::steady_clock;

bool same_text(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// The methods whose body the library reads.
bool has_body(std::string_view method) {
    return method == "POST" || method == "PUT" || method == "PATCH" || method == "DELETE" || method == "PRI";
}

// Whether a comma-separated header value lists the token.
bool lists(std::string_view value, std::string_view token) {
    while (!value.empty()) {
        const size_t comma = value.find(',');
        if (same_text(trimmed(value.substr(0, comma)), token)) return true;
        if (comma == std::string_view::npos) break;
        value.remove_prefix(comma + 1);
    }
    return false;
}

RequestMeasure partial_unless_over(size_t have, size_t limit, RequestState over) {
    RequestMeasure m;
    if (have > limit) m.state = over;
    return m;
}

// A chunked body from `at`: chunks of hexadecimal size, each followed by CRLF,
// a chunk of size 0, then trailer lines up to an empty one.
RequestMeasure measure_chunked(std::string_view bytes, size_t at, size_t body_limit, bool expects_continue) {
    // Chunk sizes and line ends may take as much again as the data.
    const size_t framing_limit = at + 2 * body_limit + 4096;
    RequestMeasure waiting = partial_unless_over(bytes.size(), framing_limit, RequestState::body_too_large);
    waiting.expects_continue = expects_continue && waiting.state == RequestState::partial;
    size_t data = 0;
    for (;;) {
        const size_t end = bytes.find('\n', at);
        if (end == std::string_view::npos) return waiting;
        const std::string line(bytes.substr(at, end + 1 - at));
        char* after = nullptr;
        const unsigned long size = std::strtoul(line.c_str(), &after, 16);
        if (after == line.c_str() || size == ULONG_MAX) return {RequestState::malformed};
        at = end + 1;
        if (size == 0) break;
        if (size > body_limit - data) return {RequestState::body_too_large};
        data += size;
        if (bytes.size() < at + size + 2) return waiting;
        if (bytes.substr(at + size, 2) != "\r\n") return {RequestState::malformed};
        at += size + 2;
    }
    for (;;) {
        const size_t end = bytes.find('\n', at);
        if (end == std::string_view::npos) return waiting;
        const std::string_view line = bytes.substr(at, end + 1 - at);
        at = end + 1;
        if (line == "\r\n") break;
    }
    RequestMeasure m;
    m.state = RequestState::whole;
    m.size = at;
    return m;
}

} // namespace

RequestMeasure measure_request(std::string_view bytes, size_t header_limit, size_t body_limit) {
    // The request line, then header lines read up to '\n'; the headers end at
    // the first later line that is exactly CRLF, and a line without its CR is
    // skipped, as the library does. The whole head must fit the limit.
    const std::string_view head = bytes.substr(0, header_limit);
    std::string_view method, version, length, encoding;
    bool has_length = false, has_encoding = false, expects_continue = false, asks_close = false,
         asks_keep_alive = false;
    size_t at = 0, header_end = 0;
    for (bool first = true;; first = false) {
        const size_t end = head.find('\n', at);
        if (end == std::string_view::npos)
            return partial_unless_over(bytes.size(), header_limit, RequestState::header_too_large);
        const std::string_view line = head.substr(at, end + 1 - at);
        at = end + 1;
        if (first) {
            method = line.substr(0, line.find(' '));
            const std::string_view request_line = trimmed(line.substr(0, line.find_first_of("\r\n")));
            version = request_line.substr(request_line.rfind(' ') + 1);
            continue;
        }
        if (line == "\r\n") {
            header_end = at;
            break;
        }
        if (line.size() < 2 || line[line.size() - 2] != '\r') continue;
        const std::string_view text = trimmed(line.substr(0, line.size() - 2));
        const size_t colon = text.find(':');
        if (colon == std::string_view::npos) continue;
        const std::string_view name = text.substr(0, colon), value = trimmed(text.substr(colon + 1));
        if (value.empty()) continue;
        // The library takes the first of a repeated header.
        if (same_text(name, "Content-Length") && !has_length) {
            length = value;
            has_length = true;
        } else if (same_text(name, "Transfer-Encoding") && !has_encoding) {
            encoding = value;
            has_encoding = true;
        } else if (same_text(name, "Expect")) {
            expects_continue = same_text(value, "100-continue");
        } else if (same_text(name, "Connection")) {
            asks_close = asks_close || lists(value, "close");
            asks_keep_alive = asks_keep_alive || lists(value, "keep-alive");
        }
    }
    RequestMeasure m;
    m.state = RequestState::whole;
    m.size = header_end;
    m.last = asks_close || (version == "HTTP/1.0" && !asks_keep_alive);
    if (!has_body(method)) return m;
    if (has_encoding && same_text(encoding, "chunked")) {
        RequestMeasure chunked = measure_chunked(bytes, header_end, body_limit, expects_continue);
        chunked.last = chunked.state == RequestState::whole && m.last;
        return chunked;
    }
    if (!has_length) return m;
    const unsigned long long declared = std::strtoull(std::string(length).c_str(), nullptr, 10);
    if (declared > body_limit) {
        // Handed on at once: the routes answer 413 without waiting for it.
        m.body_left = true;
        return m;
    }
    const size_t total = header_end + static_cast<size_t>(declared);
    if (bytes.size() >= total) {
        m.size = total;
        return m;
    }
    m.state = RequestState::partial;
    m.size = 0;
    m.last = false;
    m.awaiting = total;
    m.expects_continue = expects_continue;
    return m;
}

namespace {

constexpr size_t READ_CHUNK = 16 * 1024;
constexpr int LINGERING_LIMIT = 256;     // connections closing gently at once; more close at once
// Kept for the database, the site's files, the front itself and the
// connections that linger; run() adds one for each worker, whose connection
// may be writing its last answer. Neither of those is counted.
constexpr int DESCRIPTOR_RESERVE = 64 + LINGERING_LIMIT;

thread_local bool on_front_thread = false;

int milliseconds_until(Clock::time_point when) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(when - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, INT_MAX));
}

// The numeric form; an IPv4 client of an IPv6 socket is shown as IPv4, so
// that it is counted and recognised as itself.
void numeric_address(const sockaddr_storage& addr, std::string& ip, int& port) {
    char text[INET6_ADDRSTRLEN] = "";
    if (addr.ss_family == AF_INET) {
        const auto& a = reinterpret_cast<const sockaddr_in&>(addr);
        inet_ntop(AF_INET, &a.sin_addr, text, sizeof text);
        port = ntohs(a.sin_port);
    } else if (addr.ss_family == AF_INET6) {
        const auto& a = reinterpret_cast<const sockaddr_in6&>(addr);
        if (IN6_IS_ADDR_V4MAPPED(&a.sin6_addr)) inet_ntop(AF_INET, &a.sin6_addr.s6_addr[12], text, sizeof text);
        else inet_ntop(AF_INET6, &a.sin6_addr, text, sizeof text);
        port = ntohs(a.sin6_port);
    } else {
        port = 0;
    }
    ip = text;
}

// What is read from a socket and not yet taken by the library: the rest of
// a read that went past the request, the start of the next one.
struct Inbox {
    std::vector<char> bytes;
    size_t begin = 0;

    size_t size() const { return bytes.size() - begin; }
    const char* data() const { return bytes.data() + begin; }
    void take(size_t n) {
        begin += n;
        if (begin == bytes.size()) {
            bytes.clear();
            begin = 0;
        }
    }
    // An idle connection keeps no buffer.
    void release() {
        if (size() > 0) return;
        std::vector<char>().swap(bytes);
        begin = 0;
    }
};

enum class Phase { idle, request, working, lingering };

struct Connection {
    int fd = -1;
    std::string address, local_address;
    int port = 0, local_port = 0;
    bool counted = false;           // in the per-address and total counts: it may bring a request
    Phase phase = Phase::idle;
    Clock::time_point deadline;
    bool timed = false;             // in the gate's deadlines
    bool peer_done = false;         // the client will send nothing more
    bool continued = false;         // "100 Continue" sent for this request
    bool lowered = false;           // SO_RCVLOWAT raised for this request
    Inbox inbox;
    // Set by the gate for the worker:
    size_t request_bytes = 0;
    bool close_after = false;
    bool last = false;              // the client ends the connection with this request
    int served = 0;
    // Set by the worker for the gate:
    bool keep = false;

    ~Connection() {
        if (fd >= 0) ::close(fd);
    }
};

// A connection as the library's stream: reads give at most the request's
// own bytes (its end reads as the end of input, so the library never waits
// for bytes the gate has not seen), from the connection's buffer first;
// writes wait for the socket up to the answer's deadline.
class ConnectionStream : public httplib::Stream {
public:
    ConnectionStream(Connection& c, Clock::time_point read_deadline, Clock::time_point write_deadline)
        : c_(c), left_(c.request_bytes), read_deadline_(read_deadline), write_deadline_(write_deadline) {}

    bool is_readable() const override { return left_ > 0 && (c_.inbox.size() > 0 || wait(POLLIN, read_deadline_)); }
    bool is_writable() const override { return wait(POLLOUT, write_deadline_); }

    ssize_t read(char* ptr, size_t size) override {
        if (left_ == 0 || size == 0) return 0;
        if (c_.inbox.size() == 0 && !fill(true)) return -1;
        const size_t n = std::min({size, left_, c_.inbox.size()});
        std::memcpy(ptr, c_.inbox.data(), n);
        c_.inbox.take(n);
        left_ -= n;
        return static_cast<ssize_t>(n);
    }

    ssize_t write(const char* ptr, size_t size) override {
        for (;;) {
            const ssize_t n = ::send(c_.fd, ptr, size, MSG_NOSIGNAL);
            if (n >= 0) return n;
            if (errno == EINTR) continue;
            if ((errno != EAGAIN && errno != EWOULDBLOCK) || !wait(POLLOUT, write_deadline_)) return -1;
        }
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        ip = c_.address;
        port = c_.port;
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        ip = c_.local_address;
        port = c_.local_port;
    }
    socket_t socket() const override { return c_.fd; }

    // Drops what the library left unread of the request, without waiting:
    // the next request starts where the client's does. False when some of
    // it has not arrived.
    bool skip_rest() {
        while (left_ > 0) {
            if (c_.inbox.size() == 0 && !fill(false)) return false;
            const size_t n = std::min(left_, c_.inbox.size());
            c_.inbox.take(n);
            left_ -= n;
        }
        return true;
    }

private:
    bool wait(short events, Clock::time_point deadline) const {
        pollfd p{c_.fd, events, 0};
        for (;;) {
            const int r = ::poll(&p, 1, milliseconds_until(deadline));
            if (r > 0) return true;
            if (r == 0 || errno != EINTR) return false;
        }
    }

    bool fill(bool waiting) {
        c_.inbox.bytes.resize(READ_CHUNK);
        c_.inbox.begin = 0;
        for (;;) {
            const ssize_t n = ::recv(c_.fd, c_.inbox.bytes.data(), READ_CHUNK, MSG_DONTWAIT);
            if (n > 0) {
                c_.inbox.bytes.resize(static_cast<size_t>(n));
                return true;
            }
            c_.inbox.bytes.clear();
            if (n == 0) return false;
            if (errno == EINTR) continue;
            if ((errno != EAGAIN && errno != EWOULDBLOCK) || !waiting || !wait(POLLIN, read_deadline_)) return false;
            c_.inbox.bytes.resize(READ_CHUNK);
        }
    }

    Connection& c_;
    size_t left_;
    Clock::time_point read_deadline_, write_deadline_;
};

// A short plain answer written by the front itself, then the connection closes.
std::string plain_answer(int status, const char* reason, const char* text) {
    char head[256];
    std::snprintf(head, sizeof head,
                  "HTTP/1.1 %d %s\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: %zu\r\n"
                  "X-Content-Type-Options: nosniff\r\nConnection: close\r\n%s\r\n",
                  status, reason, std::strlen(text), status == 503 ? "Retry-After: 5\r\n" : "");
    return std::string(head) + text;
}

void send_now(int fd, const std::string& bytes) {
    // Into an empty send buffer, without waiting: a client that does not
    // read it loses it.
    (void)::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}

} // namespace

struct HttpFront::Impl {
    FrontServer& server;
    FrontOptions options;
    int listener = -1;
    size_t socket_room = 0;          // request bytes an accepted socket holds unread
    int stop_fd = -1;                // readable for good once stop() is called
    int wake_fd = -1;                // the gate's mailbox has mail
    int epoll_fd = -1;
    std::atomic<bool> stopping{false};

    // run() in progress, for stop() to wait on.
    std::mutex run_mutex;
    std::condition_variable run_ended;
    bool running = false;

    // Open connections per client address and in all (the acceptor adds,
    // the gate takes away).
    std::mutex count_mutex;
    std::unordered_map<std::string, int> per_address;
    int open_count = 0;
    int connection_cap = 0;

    // Into the gate: new connections and those the workers are done with.
    // Each connection is owned by the one that holds it: the gate, the
    // queue of work, a worker, or the mail between them.
    std::mutex mail_mutex;
    std::vector<std::unique_ptr<Connection>> arrived;
    std::vector<std::unique_ptr<Connection>> returned;

    // Whole requests for the workers.
    std::mutex work_mutex;
    std::condition_variable work_ready;
    std::deque<std::unique_ptr<Connection>> work;

    // The gate's own: the connections it holds and their deadlines.
    std::unordered_map<Connection*, std::unique_ptr<Connection>> connections;
    std::set<std::pair<Clock::time_point, Connection*>> deadlines;
    std::vector<char> scratch;
    int lingering = 0;

    Impl(FrontServer& s, FrontOptions o) : server(s), options(std::move(o)) {
        options.workers = std::max(1, options.workers);
        options.connections_per_address = std::max(1, options.connections_per_address);
        options.requests_per_connection = std::max(1, options.requests_per_connection);
        const auto seconds = [](std::chrono::milliseconds ms) {
            return static_cast<time_t>(std::max<long long>(1, std::chrono::ceil<std::chrono::seconds>(ms).count()));
        };
        server.set_keep_alive_timeout(seconds(options.keep_alive_idle));
        server.set_keep_alive_max_count(static_cast<size_t>(options.requests_per_connection));
        server.set_payload_max_length(options.body_limit);
        stop_fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        wake_fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        epoll_fd = ::epoll_create1(EPOLL_CLOEXEC);
    }

    ~Impl() {
        for (int fd : {listener, stop_fd, wake_fd, epoll_fd})
            if (fd >= 0) ::close(fd);
    }

    // The largest request the gate waits for: the head, a chunked body's
    // framing, and a read's worth left from the request before.
    size_t request_room() const { return options.header_limit + 2 * options.body_limit + 4096; }

    int bind(const std::string& host, int port) {
        if (listener >= 0) return -1;
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
        addrinfo* found = nullptr;
        const std::string service = std::to_string(port);
        if (::getaddrinfo(host.empty() ? nullptr : host.c_str(), service.c_str(), &hints, &found) != 0) return -1;
        for (addrinfo* a = found; a && listener < 0; a = a->ai_next) {
            const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
            if (fd < 0) continue;
            const int on = 1, off = 0;
            ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
            if (a->ai_family == AF_INET6) ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
            // Accepted sockets inherit a receive buffer that holds a whole
            // request unread: the gate waits for it there, not in memory of
            // its own, and a socket whose buffer is full stops its sender.
            const int room = static_cast<int>(request_room());
            ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &room, sizeof room);
            // A school's devices start at once: a queue with room for as
            // many connections as the front takes (the system may allow
            // fewer). One it has no room for waits a second or more for its
            // client to try again.
            const int backlog = std::max(1024, options.connections);
            if (::bind(fd, a->ai_addr, a->ai_addrlen) == 0 && ::listen(fd, backlog) == 0) listener = fd;
            else ::close(fd);
        }
        ::freeaddrinfo(found);
        if (listener < 0) return -1;
        int got = 0;
        socklen_t got_size = sizeof got;
        ::getsockopt(listener, SOL_SOCKET, SO_RCVBUF, &got, &got_size);
        // The system doubles what is asked for and keeps about half for its own use.
        socket_room = static_cast<size_t>(got) / 2;
        sockaddr_storage addr{};
        socklen_t size = sizeof addr;
        if (::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &size) != 0) return -1;
        std::string ip;
        int bound = 0;
        numeric_address(addr, ip, bound);
        return bound;
    }

    // --- the acceptor ---

    void accept_loop() {
        on_front_thread = true;
        pollfd p[2] = {{listener, POLLIN, 0}, {stop_fd, POLLIN, 0}};
        while (!stopping) {
            if (::poll(p, 2, -1) < 0 && errno != EINTR) break;
            if (p[1].revents) break;
            for (int i = 0; i < 64 && !stopping; ++i) {
                sockaddr_storage addr{};
                socklen_t size = sizeof addr;
                const int fd = ::accept4(listener, reinterpret_cast<sockaddr*>(&addr), &size, SOCK_NONBLOCK | SOCK_CLOEXEC);
                if (fd >= 0) {
                    admit(fd, addr);
                    continue;
                }
                if (errno == EINTR || errno == ECONNABORTED) continue;
                if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                    // Out of descriptors: wait for some to close rather than spin.
                    pollfd s{stop_fd, POLLIN, 0};
                    ::poll(&s, 1, 50);
                }
                break;
            }
        }
    }

    void admit(int fd, const sockaddr_storage& addr) {
        auto c = std::make_unique<Connection>();
        c->fd = fd;
        numeric_address(addr, c->address, c->port);
        sockaddr_storage local{};
        socklen_t size = sizeof local;
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &size) == 0)
            numeric_address(local, c->local_address, c->local_port);
        // Answers go out as they are written, not held back for the client's
        // acknowledgement.
        const int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        const char* refusal = nullptr;
        {
            std::lock_guard<std::mutex> lock(count_mutex);
            int& mine = per_address[c->address];
            if (open_count >= connection_cap) {
                refusal = "The server is full. Try again in a moment.\n";
            } else if (mine >= options.connections_per_address &&
                       std::find(options.uncapped_addresses.begin(), options.uncapped_addresses.end(), c->address) ==
                           options.uncapped_addresses.end()) {
                refusal = "Too many connections from this address. Try again in a moment.\n";
            } else {
                ++mine;
                ++open_count;
                c->counted = true;
            }
            if (mine == 0) per_address.erase(c->address);
        }
        if (refusal) {
            // Closed by the connection's end, or after the client has had
            // time to read its answer.
            if (!options.answer_refusals) return;
            send_now(fd, plain_answer(503, "Service Unavailable", refusal));
            ::shutdown(fd, SHUT_WR);
            c->phase = Phase::lingering;
        }
        post(std::move(c));
    }

    void post(std::unique_ptr<Connection> c) {
        {
            std::lock_guard<std::mutex> lock(mail_mutex);
            arrived.push_back(std::move(c));
        }
        (void)::eventfd_write(wake_fd, 1);
    }

    // --- the workers ---

    void work_loop() {
        on_front_thread = true;
        for (;;) {
            std::unique_ptr<Connection> c;
            {
                std::unique_lock<std::mutex> lock(work_mutex);
                work_ready.wait(lock, [this] { return stopping || !work.empty(); });
                if (stopping) return;
                c = std::move(work.front());
                work.pop_front();
            }
            serve(*c);
            // Ended with nothing left to read: closed here, without waiting
            // for the gate, which has every other connection to see to.
            if (!c->keep && quiet(*c, c->close_after)) {
                give_back(*c);
                continue;
            }
            {
                std::lock_guard<std::mutex> lock(mail_mutex);
                returned.push_back(std::move(c));
            }
            (void)::eventfd_write(wake_fd, 1);
        }
    }

    void serve(Connection& c) {
        ++c.served;
        const bool last = c.close_after || c.last || c.served >= options.requests_per_connection || stopping;
        // It ends with this answer: its place is given back before the
        // client has the answer and may come again at once. Until it is
        // closed it holds a worker, then at most lingers.
        if (last) give_back(c);
        ConnectionStream stream(c, c.deadline, Clock::now() + options.write_time);
        bool closed = false, answered = false;
        try {
            answered = server.serve_one(stream, closed, last);
        } catch (...) {
            answered = false;
        }
        // A request not read to its end leaves the connection out of step.
        if (!stream.skip_rest()) c.close_after = true;
        c.keep = answered && !closed && !last && !c.close_after;
    }

    // --- the gate ---

    void watch(Connection& c) {
        epoll_event e{};
        e.events = EPOLLIN | EPOLLRDHUP | EPOLLET;
        e.data.ptr = &c;
        ::epoll_ctl(epoll_fd, EPOLL_CTL_ADD, c.fd, &e);
    }

    void set_deadline(Connection& c, Clock::time_point when) {
        if (c.timed) deadlines.erase({c.deadline, &c});
        c.deadline = when;
        c.timed = true;
        deadlines.insert({when, &c});
    }

    void drop_deadline(Connection& c) {
        if (c.timed) deadlines.erase({c.deadline, &c});
        c.timed = false;
    }

    void set_low_water(Connection& c, int bytes) {
        ::setsockopt(c.fd, SOL_SOCKET, SO_RCVLOWAT, &bytes, sizeof bytes);
        c.lowered = bytes > 1;
    }

    // Its place in the per-address and total counts, given back once (by
    // the gate, or by the worker that has its last request).
    void give_back(Connection& c) {
        if (!c.counted) return;
        std::lock_guard<std::mutex> lock(count_mutex);
        --open_count;
        const auto it = per_address.find(c.address);
        if (it != per_address.end() && --it->second <= 0) per_address.erase(it);
        c.counted = false;
    }

    void close(Connection& c) {
        drop_deadline(c);
        if (c.phase == Phase::lingering) --lingering;
        give_back(c);
        connections.erase(&c);   // closes the socket; epoll forgets it
    }

    // Nothing is left to read, and nothing more will come: closing loses
    // no answer.
    static bool quiet(const Connection& c, bool more_may_come) {
        int unread = 0;
        ::ioctl(c.fd, FIONREAD, &unread);
        return c.inbox.size() == 0 && unread == 0 && (!more_may_come || c.peer_done);
    }

    // Ends a connection so that the client can read the answer it was sent.
    // Closing with bytes unread, or with more on their way, would reset the
    // connection and lose the answer: then the socket's receive side is
    // emptied until the client closes or the linger time runs out. A
    // lingering connection brings no request: it has no place in the counts.
    void linger(Connection& c, bool more_may_come) {
        give_back(c);
        if (quiet(c, more_may_come) || lingering >= LINGERING_LIMIT) return close(c);
        if (c.phase == Phase::working) watch(c);
        if (c.phase != Phase::lingering) {
            ::shutdown(c.fd, SHUT_WR);
            ++lingering;
        }
        c.phase = Phase::lingering;
        if (c.lowered) set_low_water(c, 1);
        set_deadline(c, Clock::now() + options.linger_time);
        drain(c);
    }

    void drain(Connection& c) {
        char sink[4096];
        for (;;) {
            const ssize_t n = ::recv(c.fd, sink, sizeof sink, MSG_DONTWAIT);
            if (n > 0) continue;
            if (n < 0 && errno == EINTR) continue;
            if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) close(c);
            return;
        }
    }

    void refuse(Connection& c, int status, const char* reason, const char* text) {
        send_now(c.fd, plain_answer(status, reason, text));
        linger(c, true);
    }

    void hand_on(Connection& c, size_t bytes, bool close_after, bool last) {
        if (c.lowered) set_low_water(c, 1);
        ::epoll_ctl(epoll_fd, EPOLL_CTL_DEL, c.fd, nullptr);
        if (c.timed) deadlines.erase({c.deadline, &c});
        c.timed = false;
        c.phase = Phase::working;
        c.request_bytes = bytes;
        c.close_after = close_after;
        c.last = last;
        c.continued = false;
        const auto held = connections.find(&c);
        std::unique_ptr<Connection> owned = std::move(held->second);
        connections.erase(held);
        {
            std::lock_guard<std::mutex> lock(work_mutex);
            work.push_back(std::move(owned));
        }
        work_ready.notify_one();
    }

    // Looks at what has arrived: the rest of the last read, then the socket's
    // bytes, peeked.
    void look(Connection& c) {
        const size_t kept = c.inbox.size();
        if (kept > 0) std::memcpy(scratch.data(), c.inbox.data(), kept);
        ssize_t peeked = ::recv(c.fd, scratch.data() + kept, scratch.size() - kept, MSG_PEEK | MSG_DONTWAIT);
        if (peeked < 0) {
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return close(c);
            peeked = 0;
        } else if (peeked == 0) {
            c.peer_done = true;
        }
        const size_t have = kept + static_cast<size_t>(peeked);
        if (have == 0) {
            if (c.peer_done) close(c);
            return;
        }
        if (c.phase == Phase::idle) {
            c.phase = Phase::request;
            set_deadline(c, Clock::now() + options.request_time);
        }
        const RequestMeasure m = measure_request({scratch.data(), have}, options.header_limit, options.body_limit);
        switch (m.state) {
        case RequestState::whole: return hand_on(c, m.size, m.body_left, m.last);
        case RequestState::header_too_large:
            return refuse(c, 431, "Request Header Fields Too Large", "The request's headers are too large.\n");
        case RequestState::body_too_large: return refuse(c, 413, "Payload Too Large", "The request is too large.\n");
        case RequestState::malformed: return refuse(c, 400, "Bad Request", "The request is malformed.\n");
        case RequestState::partial: break;
        }
        // It can never be whole.
        if (c.peer_done) return close(c);
        if (m.expects_continue && !c.continued) {
            send_now(c.fd, "HTTP/1.1 100 Continue\r\n\r\n");
            c.continued = true;
        }
        if (m.awaiting > 0) {
            const size_t still = m.awaiting - kept;
            // A body larger than the socket holds is read by the worker as
            // it comes; with the default limits it never is.
            if (still > socket_room) return hand_on(c, m.awaiting, false, false);
            // Woken only once the whole body is there.
            set_low_water(c, static_cast<int>(still));
        }
    }

    void take_mail() {
        eventfd_t ignored;
        (void)::eventfd_read(wake_fd, &ignored);
        std::vector<std::unique_ptr<Connection>> in, back;
        {
            std::lock_guard<std::mutex> lock(mail_mutex);
            in.swap(arrived);
            back.swap(returned);
        }
        for (auto& owned : in) {
            Connection& c = *owned;
            connections.emplace(&c, std::move(owned));
            if (c.phase == Phase::lingering) {
                // Refused: it has its answer and only lingers.
                if (lingering >= LINGERING_LIMIT) {
                    connections.erase(&c);
                    continue;
                }
                ++lingering;
                watch(c);
                set_deadline(c, Clock::now() + options.linger_time);
                drain(c);
                continue;
            }
            watch(c);
            // A new connection's first request is due within the request time.
            c.phase = Phase::request;
            set_deadline(c, Clock::now() + options.request_time);
            look(c);
        }
        for (auto& owned : back) {
            Connection& c = *owned;
            connections.emplace(&c, std::move(owned));
            if (!c.keep) {
                linger(c, c.close_after);
                continue;
            }
            c.inbox.release();
            c.phase = Phase::idle;
            watch(c);
            set_deadline(c, Clock::now() + options.keep_alive_idle);
            look(c);
        }
    }

    void expire() {
        const auto now = Clock::now();
        while (!deadlines.empty() && deadlines.begin()->first <= now) {
            Connection& c = *deadlines.begin()->second;
            drop_deadline(c);
            if (c.phase == Phase::request)
                refuse(c, 408, "Request Timeout", "The request took too long to arrive.\n");
            else
                close(c);
        }
    }

    void gate_loop() {
        scratch.resize(request_room() + READ_CHUNK);
        epoll_event e{};
        e.events = EPOLLIN;
        e.data.ptr = &stop_fd;
        ::epoll_ctl(epoll_fd, EPOLL_CTL_ADD, stop_fd, &e);
        e.data.ptr = &wake_fd;
        ::epoll_ctl(epoll_fd, EPOLL_CTL_ADD, wake_fd, &e);
        std::vector<epoll_event> events(256);
        while (!stopping) {
            const int timeout = deadlines.empty() ? 1000 : std::min(1000, milliseconds_until(deadlines.begin()->first));
            const int n = ::epoll_wait(epoll_fd, events.data(), static_cast<int>(events.size()), timeout);
            if (n < 0 && errno != EINTR) break;
            bool mail = false;
            for (int i = 0; i < n; ++i) {
                void* const tag = events[static_cast<size_t>(i)].data.ptr;
                if (tag == &stop_fd) return;
                if (tag == &wake_fd) {
                    mail = true;
                    continue;
                }
                Connection& c = *static_cast<Connection*>(tag);
                // Each connection appears once in a batch, and only those
                // the gate holds are watched.
                if (events[static_cast<size_t>(i)].events & (EPOLLRDHUP | EPOLLHUP | EPOLLERR)) c.peer_done = true;
                if (c.phase == Phase::lingering) drain(c);
                else look(c);
            }
            if (mail) take_mail();
            expire();
        }
    }

    bool run() {
        {
            std::lock_guard<std::mutex> lock(run_mutex);
            if (listener < 0 || running || epoll_fd < 0 || stop_fd < 0 || wake_fd < 0) return false;
            if (stopping) return true;
            running = true;
        }
        // Each connection is a descriptor: as many as the system allows.
        rlimit files{};
        if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
            files.rlim_cur = files.rlim_max;
            ::setrlimit(RLIMIT_NOFILE, &files);
        }
        ::getrlimit(RLIMIT_NOFILE, &files);
        const rlim_t reserve = static_cast<rlim_t>(DESCRIPTOR_RESERVE + options.workers);
        const rlim_t usable = files.rlim_cur > reserve ? files.rlim_cur - reserve : 1;
        connection_cap = static_cast<int>(std::min<rlim_t>(usable, static_cast<rlim_t>(std::max(1, options.connections))));

        server.set_listener(listener);
        on_front_thread = true;
        std::vector<std::thread> workers;
        for (int i = 0; i < options.workers; ++i) workers.emplace_back([this] { work_loop(); });
        std::thread acceptor([this] { accept_loop(); });
        gate_loop();
        // Stopped: no new connection, no new request; those being answered
        // are finished (each within the write time), the rest are closed.
        stopping = true;
        (void)::eventfd_write(stop_fd, 1);
        server.set_listener(-1);
        acceptor.join();
        {
            std::lock_guard<std::mutex> lock(work_mutex);
            work.clear();
        }
        work_ready.notify_all();
        for (std::thread& w : workers) w.join();
        {
            std::lock_guard<std::mutex> lock(mail_mutex);
            arrived.clear();
            returned.clear();
        }
        deadlines.clear();
        connections.clear();
        on_front_thread = false;
        {
            std::lock_guard<std::mutex> lock(run_mutex);
            running = false;
        }
        run_ended.notify_all();
        return true;
    }

    void stop() {
        stopping = true;
        if (stop_fd >= 0) (void)::eventfd_write(stop_fd, 1);
        {
            // Under the workers' lock, so that none misses the news between
            // its look at `stopping` and its wait.
            std::lock_guard<std::mutex> lock(work_mutex);
        }
        work_ready.notify_all();
        if (on_front_thread) return;
        std::unique_lock<std::mutex> lock(run_mutex);
        run_ended.wait(lock, [this] { return !running; });
    }
};

HttpFront::HttpFront(FrontServer& server, FrontOptions options)
    : impl_(std::make_unique<Impl>(server, std::move(options))) {}

HttpFront::~HttpFront() { stop(); }

int HttpFront::bind(const std::string& host, int port) { return impl_->bind(host, port); }

bool HttpFront::run() { return impl_->run(); }

void HttpFront::stop() { impl_->stop(); }

} // namespace server
