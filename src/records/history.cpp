// SPDX-License-Identifier: GPL-3.0-or-later
#include "records/history.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

const char history_note[] =
    "# Tallybrook 1+2 progress history, one set a line: time, record, name, activity, "
    "level before, level after, right, problems (separated by tabs)\n";

bool write_all(int fd, const char* bytes, size_t count) {
    while (count > 0) {
        const ssize_t written = ::write(fd, bytes, count);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes += written;
        count -= static_cast<size_t>(written);
    }
    return true;
}

// Opens an existing history to add to it: for reading and writing, to see
// how the last line ends, or for writing alone where it may not be read.
// O_NONBLOCK: a FIFO of that name with no reader must not hold the set up.
int open_to_add(const std::string& path) {
    const int flags = O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    int fd = ::open(path.c_str(), O_RDWR | flags);
    if (fd < 0 && errno == EACCES) fd = ::open(path.c_str(), O_WRONLY | flags);
    return fd;
}

} // namespace

bool append_history(const std::string& records_path, const HistoryLine& line) {
    const std::string path = history_path_for(records_path);
    int fd = open_to_add(path);
    if (fd < 0 && errno == ENOENT) {
        // No file: a new one is made here, never through a symbolic link
        // (O_EXCL refuses every link, one whose file is missing too). Made
        // meanwhile by another program, it is added to as it is.
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd < 0 && errno == EEXIST) fd = open_to_add(path);
    }
    if (fd < 0) return false;
    struct stat info {};
    // Only a regular file is written, through a link or not. A history
    // marked read-only is kept as it is, as the records are, whoever runs
    // the program.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || (info.st_mode & S_IWUSR) == 0) {
        ::close(fd);
        return false;
    }
    std::string text;
    if (info.st_size == 0) {
        text = history_note;
    } else {
        char last = '\n';
        if (::pread(fd, &last, 1, info.st_size - 1) == 1 && last != '\n') text += '\n';
    }
    text += history_line_text(line);
    // One write, so that a line is never mixed with another writer's.
    const bool ok = write_all(fd, text.data(), text.size()) && ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

bool read_history(const std::string& records_path, size_t limit, std::string& text) {
    text.clear();
    const std::string path = history_path_for(records_path);
    // O_NONBLOCK: a FIFO in its place may never have a writer to wait for.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return false;
    }
    // The sets are added at the end: a history longer than the limit is read
    // from its end, and from the line that starts there. The byte before
    // the part read tells whether its first line is whole.
    const auto size = static_cast<unsigned long long>(info.st_size);
    const off_t start = size > limit ? static_cast<off_t>(size - limit) : 0;
    const off_t from = start > 0 ? start - 1 : 0;
    const size_t want = static_cast<size_t>(size - static_cast<unsigned long long>(from));
    text.resize(want);
    size_t got = 0;
    while (got < want) {
        const ssize_t n = ::pread(fd, &text[got], want - got, from + static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    text.resize(got);
    if (start > 0) {
        const size_t first_line = text.find('\n');
        text.erase(0, first_line == std::string::npos ? text.size() : first_line + 1);
    }
    return true;
}
