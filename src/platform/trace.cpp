// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/trace.h"

#include "platform/backend.h"
#include "platform/device.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace pc::detail {

namespace {

// A null file means no file trace; the path is kept so that close_trace can name the file in its
// message.
FILE* trace_file = nullptr;
std::string trace_file_path;
bool to_memory = false;
void (*trace_sink)(const char*) = nullptr;

} // namespace

// A function-local static: close_trace only stops adding to it, so the lines stay readable
// afterwards.
std::string& trace_memory() {
    static std::string text;
    return text;
}

bool open_trace(const Settings& settings, std::string* error) {
    if (trace_file) {
        std::fclose(trace_file);
        trace_file = nullptr;
    }
    // The memory setting takes effect even when the file below cannot be opened; an empty path
    // leaves only memory and the sink.
    to_memory = settings.trace_to_memory;
    trace_file_path = settings.trace_path;
    if (trace_file_path.empty()) return true;
    trace_file = std::fopen(trace_file_path.c_str(), "w");
    if (trace_file) return true;
    if (error) *error = "cannot write trace file " + trace_file_path + ": " + std::strerror(errno);
    return false;
}

void set_trace_sink(void (*sink)(const char* line)) { trace_sink = sink; }

bool tracing() { return trace_file || to_memory || trace_sink; }

void trace(const std::string& line) {
    if (!tracing()) return;
    // One stamp serves all three destinations, so they agree, e.g. "1500 key 13".
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%llu ", static_cast<unsigned long long>(backend().now_ms()));
    if (trace_file) {
        std::fputs(stamp, trace_file);
        std::fputs(line.c_str(), trace_file);
        std::fputc('\n', trace_file);
    }
    if (to_memory) {
        std::string& memory = trace_memory();
        memory += stamp;
        memory += line;
        memory += '\n';
    }
    if (trace_sink) trace_sink((stamp + line).c_str());
}

void flush_trace() {
    if (trace_file) std::fflush(trace_file);
}

bool close_trace() {
    // The sink stays set and the memory text stays; only adding to memory stops.
    to_memory = false;
    if (!trace_file) return true;
    const bool written = !std::ferror(trace_file) && std::fflush(trace_file) == 0;
    // Saved before fclose can overwrite errno: a failed write reports this cause, a failed close
    // its own.
    const int error = errno;
    const bool closed = std::fclose(trace_file) == 0;
    trace_file = nullptr;
    if (written && closed) return true;
    std::fprintf(stderr, "tallybrook: cannot write trace file %s: %s\n", trace_file_path.c_str(),
                 std::strerror(written ? errno : error));
    return false;
}

} // namespace pc::detail
