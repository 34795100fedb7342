// SPDX-License-Identifier: GPL-3.0-or-later
// The school server's front door. One thread accepts connections and one
// watches every connection that is waiting for its request; a worker is
// given a connection only once its request line, headers and body are all
// there. A device that sends its request a byte at a time, or never ends it,
// holds one socket until its time runs out, never a worker, so the children's
// requests keep being answered however many such connections there are.
#pragma once

#include <httplib.h>

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace server {

// The HTTP library's routes and answers, fed by the front one whole request
// at a time instead of by the library's own listener.
class FrontServer : public httplib::Server {
public:
    // Reads one request from the stream, routes it and writes the answer
    // (with "Connection: close" when close_connection). False when no
    // request could be read or the answer could not be written;
    // connection_closed is set when the client asked to close.
    bool serve_one(httplib::Stream& stream, bool& connection_closed, bool close_connection = false);

    // The library writes an answer from a content provider only while it
    // has a listening socket: the front gives it its own while it serves,
    // and -1 when it stops (the providers' answers then end, as the
    // library's own do when it stops).
    void set_listener(int socket) { svr_sock_ = socket; }
};

struct FrontOptions {
    int workers = 32;                                   // requests answered at once
    std::chrono::milliseconds request_time{10000};      // headers and body, from the first byte
                                                        // (from the accept for a new connection)
    std::chrono::milliseconds keep_alive_idle{5000};    // between two requests
    std::chrono::milliseconds write_time{10000};        // to write one answer
    std::chrono::milliseconds linger_time{2000};        // to let a refused client read its answer
    // The caps count the connections that may still bring a request: one
    // whose last request is being answered, or that lingers, has left its place.
    int connections_per_address = 32;                   // more from one address are refused
    // Addresses without that cap: a reverse proxy on this machine speaks
    // for many clients ("127.0.0.1", "::1").
    std::vector<std::string> uncapped_addresses;
    int connections = 4096;                             // more in all are refused
    int requests_per_connection = 100;
    size_t header_limit = 8 * 1024;                     // request line and headers; over it 431
    size_t body_limit = 64 * 1024;                      // over it the routes answer 413
    bool answer_refusals = true;                        // a short 503 before a refused connection closes
};

// How much of a request has arrived, measured on the bytes as the front sees
// them (what is left of the connection's last read, then what waits in the
// socket). The measure follows the HTTP library's own reading, so that the
// bytes handed on are exactly those it reads for one request.
enum class RequestState { partial, whole, header_too_large, body_too_large, malformed };
struct RequestMeasure {
    RequestState state = RequestState::partial;
    size_t size = 0;                // whole: the request's bytes, from the first
    bool body_left = false;         // whole: the declared body is over the limit and not counted
    bool expects_continue = false;  // partial: headers whole, the client waits for "100 Continue"
    size_t awaiting = 0;            // partial with a known length: the size it will have
    bool last = false;              // whole: the client ends the connection with this request
                                    // ("Connection: close", or HTTP/1.0 without keep-alive)
};
RequestMeasure measure_request(std::string_view bytes, size_t header_limit, size_t body_limit);

class HttpFront {
public:
    // Also sets the server's advertised keep-alive and its body limit from
    // the options, so that the routes answer 413 where the front stops.
    HttpFront(FrontServer& server, FrontOptions options = {});
    ~HttpFront();
    HttpFront(const HttpFront&) = delete;
    HttpFront& operator=(const HttpFront&) = delete;

    // Listens on host (IPv4 or IPv6; an IPv6 host takes IPv4 clients too)
    // and port (0: a free one). The port, or -1.
    int bind(const std::string& host, int port);
    // Serves until stop(); false when nothing was bound.
    bool run();
    // From any thread, before, during or after run(): wakes everything and,
    // unless called from one of the front's own threads (a route), waits
    // until run() has closed every connection and ended its threads.
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace server
