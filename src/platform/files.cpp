// SPDX-License-Identifier: GPL-3.0-or-later
// Files and memory.
#include "platform/files.h"

#include "platform/device.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pc {

namespace {
int allocations_to_fail = 0;

// The file this process holds (open_held_file), with its lock; -1 for none.
int held_fd = -1;
std::string held_path;   // its name as it was given

const char TEMPORARY_MARK[] = ".tmp-";
constexpr size_t TEMPORARY_SUFFIX = 6;   // mkstemp's XXXXXX

bool write_all(int fd, const uint8_t* bytes, size_t count) {
    while (count > 0) {
        ssize_t n = ::write(fd, bytes, count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        count -= static_cast<size_t>(n);
    }
    return true;
}

std::string directory_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string name_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The path of the file that `path` names once the symbolic links of its last
// part are followed (a link may point to a link); the file itself need not
// exist. A loop of links gives up and leaves the last path to fail later.
std::string follow_links(const std::string& path) {
    std::string current = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
        std::vector<char> target(st.st_size > 0 ? static_cast<size_t>(st.st_size) + 1 : 4096);
        const ssize_t n = ::readlink(current.c_str(), target.data(), target.size());
        if (n <= 0 || static_cast<size_t>(n) >= target.size()) return current;
        std::string next(target.data(), static_cast<size_t>(n));
        if (next[0] != '/') next = directory_of(current) + "/" + next;
        current = next;
    }
    return current;
}

// Removes temporary files of write_file_atomic left beside `path` by a
// replacement that was interrupted. Only called while the file is held, so no
// other program of ours is writing one.
void remove_stale_temporaries(const std::string& path) {
    const std::string real = follow_links(path);
    const std::string dir = directory_of(real);
    const std::string name = name_of(real);
    DIR* d = ::opendir(dir.c_str());
    if (!d) return;
    while (const dirent* entry = ::readdir(d)) {
        if (!is_temporary_name(entry->d_name, name)) continue;
        const std::string stale = dir + "/" + entry->d_name;
        struct stat st {};
        if (::lstat(stale.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(stale.c_str());
    }
    ::closedir(d);
}

// Writes an existing file over its old contents: the way left when no new
// file can be made beside it. Not atomic, but every write is checked.
bool write_in_place(const std::string& path, const uint8_t* bytes, size_t count) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && write_all(fd, bytes, count) &&
              ::ftruncate(fd, static_cast<off_t>(count)) == 0 && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    return ok;
}

void sync_directory(const std::string& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Whether another process is kept out of the file that `fd` has open: a
// child process tries to lock the file for itself. Where locks do nothing
// (a file system that ignores them) the child gets the lock too. A lock of
// this process cannot be tried from itself: on network file systems it is
// a record lock, which one process never conflicts with.
bool lock_keeps_others_out(const std::string& path, int fd) {
#ifdef __EMSCRIPTEN__
    (void)path;
    (void)fd;
    return true;   // one page, one program: nothing else can open the file
#else
    struct stat held {};
    if (::fstat(fd, &held) != 0) return false;
    const pid_t child = ::fork();
    if (child < 0) return true;   // cannot tell: the lock was granted, trust it
    if (child == 0) {
        const int other = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        struct stat same {};
        if (other < 0 || ::fstat(other, &same) != 0 || same.st_dev != held.st_dev || same.st_ino != held.st_ino)
            ::_exit(0);
        const bool refused = ::flock(other, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        ::_exit(refused ? 0 : 1);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return !(WIFEXITED(status) && WEXITSTATUS(status) == 1);
#endif
}

// Opens a regular file for reading and, where it may be written, for
// writing as well: a network file system can only lock a file open for
// writing. A directory, device or FIFO is only ever opened for reading.
int open_for_holding(const std::string& path, int* error, struct stat* opened) {
    // Without O_NONBLOCK, opening a FIFO would wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        *error = errno;
        return -1;
    }
    if (::fstat(fd, opened) != 0 || !S_ISREG(opened->st_mode)) return fd;
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    const int rw = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY);
    struct stat same {};
    if (rw < 0) return fd;
    if (::fstat(rw, &same) != 0 || same.st_dev != opened->st_dev || same.st_ino != opened->st_ino) {
        ::close(rw);
        return fd;
    }
    ::close(fd);
    return rw;
}

} // namespace

bool read_file(const std::string& path, std::vector<uint8_t>& bytes, size_t limit) {
    bytes.clear();
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    uint8_t chunk[4096];
    size_t n;
    while (bytes.size() < limit &&
           (n = std::fread(chunk, 1, std::min(sizeof chunk, limit - bytes.size()), f)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + n);
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

bool is_temporary_name(const std::string& name, const std::string& file_name) {
    const std::string prefix = "." + file_name + TEMPORARY_MARK;
    if (name.size() != prefix.size() + TEMPORARY_SUFFIX || name.compare(0, prefix.size(), prefix) != 0)
        return false;
    for (size_t i = prefix.size(); i < name.size(); ++i) {
        const char c = name[i];
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
    }
    return true;
}

HeldFile open_held_file(const std::string& path, size_t limit, std::vector<uint8_t>& bytes,
                        std::string* reason, bool without_lock) {
    bytes.clear();
    if (held_fd >= 0) {
        ::close(held_fd);
        held_fd = -1;
        held_path.clear();
    }
    auto failed = [&](HeldFile result, const std::string& why) {
        if (reason) *reason = why;
        return result;
    };
    // The file may be replaced between opening and locking it (by the save
    // of the program that held it): then the lock is on the old file, and the
    // new one is opened again.
    for (int attempt = 0; attempt < 10; ++attempt) {
        int error = 0;
        struct stat opened {};
        const int fd = open_for_holding(path, &error, &opened);
        if (fd < 0)
            return failed(error == ENOENT ? HeldFile::missing : HeldFile::unreadable, std::strerror(error));
        if (!S_ISREG(opened.st_mode)) {
            ::close(fd);
            return failed(HeldFile::not_a_file, "not a regular file (a directory, a device or a FIFO)");
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            if (errno == EWOULDBLOCK) {
                ::close(fd);
                return failed(HeldFile::in_use, "in use by another program");
            }
            if (!without_lock) {
                const int why = errno;
                ::close(fd);
                return failed(HeldFile::no_lock, std::strerror(why));
            }
        } else if (!without_lock && !lock_keeps_others_out(path, fd)) {
            ::close(fd);
            return failed(HeldFile::no_lock, "the file system ignores locks");
        }
        struct stat named {};
        if (::stat(path.c_str(), &named) != 0 || named.st_dev != opened.st_dev || named.st_ino != opened.st_ino) {
            ::close(fd);
            continue;
        }
        uint8_t chunk[4096];
        while (bytes.size() < limit) {
            const size_t want = limit - bytes.size() < sizeof chunk ? limit - bytes.size() : sizeof chunk;
            const ssize_t n = ::read(fd, chunk, want);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                const int error = errno;
                ::close(fd);
                bytes.clear();
                return failed(HeldFile::unreadable, std::strerror(error));
            }
            if (n == 0) break;
            bytes.insert(bytes.end(), chunk, chunk + n);
        }
        held_fd = fd;
        held_path = path;
        remove_stale_temporaries(path);
        return HeldFile::opened;
    }
    return failed(HeldFile::in_use, "replaced again and again by another program");
}

bool write_file_atomic(const std::string& path, const uint8_t* bytes, size_t count) {
    const std::string real = follow_links(path);
    // A file marked read-only is not replaced, whoever runs the program.
    struct stat old {};
    const bool exists = ::stat(real.c_str(), &old) == 0;
    if (exists && (!S_ISREG(old.st_mode) || (old.st_mode & 0222) == 0 || ::access(real.c_str(), W_OK) != 0))
        return false;
    // The held file is only replaced while it is still the file this program
    // locked: another program (one that ran without a lock) may have put a
    // file of its own in its place, and that one is not overwritten.
    struct stat locked {};
    if (exists && held_fd >= 0 && path == held_path && ::fstat(held_fd, &locked) == 0 &&
        (locked.st_dev != old.st_dev || locked.st_ino != old.st_ino))
        return false;

    std::string temp = directory_of(real) + "/." + name_of(real) + TEMPORARY_MARK + "XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        if (!exists || !write_in_place(real, bytes, count)) return false;
        detail::backend().file_replaced(path);
        return true;
    }
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);

    mode_t mode;
    if (exists) {
        mode = old.st_mode & 07777;
        // Owner and group as before where the process may set them; the group
        // alone when only that is allowed.
        if (::fchown(fd, old.st_uid, old.st_gid) != 0 && ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
            // Neither: the new file is the process's own, with the same bits.
        }
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    // The held file stays held: the new file is locked before it takes the
    // old one's place, so no other program can take it in between. Where the
    // file system cannot lock (a program started with --no-lock) the new file
    // is still the one held, so that the next save knows it as its own.
    struct stat held {};
    const bool move_hold = held_fd >= 0 && exists && ::fstat(held_fd, &held) == 0 &&
                           held.st_dev == old.st_dev && held.st_ino == old.st_ino;
    if (move_hold) (void)::flock(fd, LOCK_EX | LOCK_NB);

    bool ok = ::fchmod(fd, mode) == 0 && write_all(fd, bytes, count) && ::fsync(fd) == 0;
    ok = ok && std::rename(temp.c_str(), real.c_str()) == 0;
    if (!ok) {
        std::remove(temp.c_str());
        ::close(fd);
        return false;
    }
    sync_directory(directory_of(real));
    if (move_hold) {
        ::close(held_fd);
        held_fd = fd;
    } else {
        ::close(fd);
    }
    detail::backend().file_replaced(path);
    return true;
}

CreatedFile create_file(const std::string& path, const uint8_t* bytes, size_t count) {
    std::string temp = directory_of(path) + "/." + name_of(path) + TEMPORARY_MARK + "XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) return file_exists(path) ? CreatedFile::exists : CreatedFile::failed;
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    const mode_t mask = ::umask(0);
    ::umask(mask);
    bool ok = ::fchmod(fd, 0666 & ~mask) == 0 && write_all(fd, bytes, count) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    CreatedFile result = CreatedFile::failed;
    if (ok) {
        // A new name for the whole file, taken only if no file has it.
        if (::link(temp.c_str(), path.c_str()) == 0) {
            result = CreatedFile::created;
        } else if (errno == EEXIST) {
            result = CreatedFile::exists;
        } else {
            // A file system without hard links: an exclusive create, written
            // in place.
            const int out = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
            if (out < 0) {
                result = errno == EEXIST ? CreatedFile::exists : CreatedFile::failed;
            } else {
                bool written = write_all(out, bytes, count) && ::fsync(out) == 0;
                written = (::close(out) == 0) && written;
                if (!written) ::unlink(path.c_str());
                result = written ? CreatedFile::created : CreatedFile::failed;
            }
        }
    }
    ::unlink(temp.c_str());
    if (result == CreatedFile::created) sync_directory(directory_of(path));
    return result;
}

bool file_exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

bool make_directories(const std::string& path) {
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        if (!part.empty() && ::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
        if (slash == std::string::npos) break;
    }
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

#ifndef __EMSCRIPTEN__
namespace {

// The file that running `name` would run, found as the shell finds it on
// PATH (an empty entry is the current folder); "" when there is none.
std::string program_on_path(const char* name) {
    const char* path = std::getenv("PATH");
    const std::string folders = path != nullptr ? path : "/bin:/usr/bin";
    for (size_t start = 0;;) {
        const size_t colon = folders.find(':', start);
        const std::string folder =
            folders.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        const std::string file = (folder.empty() ? "." : folder) + "/" + name;
        struct stat st {};
        if (::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(file.c_str(), X_OK) == 0) return file;
        if (colon == std::string::npos) return "";
        start = colon + 1;
    }
}

} // namespace
#endif

bool open_on_desktop(const std::string& path, std::string* reason) {
#ifdef __EMSCRIPTEN__
    (void)path;
    *reason = "the web page has no desktop to open it on";
    return false;
#else
    // Everything the children need is made here: between fork and exec they
    // only make system calls.
    std::string program = program_on_path("xdg-open");
    if (program.empty()) {
        *reason = std::string("cannot run xdg-open: ") + std::strerror(ENOENT);
        return false;
    }
    std::string file = path;
    char* const argv[] = {program.data(), file.data(), nullptr};
    // The opener may run the browser itself and last as long as it does, so
    // it is started on its own and not waited for: a child in a session of
    // its own starts it and ends at once, leaving no child of ours behind,
    // and the opener's standard files are /dev/null, so that a caller who
    // reads this program's output to its end is not kept waiting either.
    // The pipe closes at the opener's exec; before that, it carries why the
    // opener could not be started.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        *reason = std::string("cannot run xdg-open: ") + std::strerror(errno);
        return false;
    }
    const pid_t middle = ::fork();
    if (middle == 0) {
        ::close(report[0]);
        ::setsid();
        const pid_t opener = ::fork();
        if (opener != 0) {
            if (opener < 0) {
                const int error = errno;
                (void)!::write(report[1], &error, sizeof error);
            }
            ::_exit(0);
        }
        const int null = ::open("/dev/null", O_RDWR);
        if (null >= 0) {
            for (int fd = 0; fd <= 2; ++fd) ::dup2(null, fd);
            if (null > 2) ::close(null);
        }
        sigset_t none;
        ::sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::execve(program.c_str(), argv, environ);
        const int error = errno;
        (void)!::write(report[1], &error, sizeof error);
        ::_exit(127);
    }
    const int fork_error = errno;
    ::close(report[1]);
    if (middle < 0) {
        ::close(report[0]);
        *reason = std::string("cannot run xdg-open: ") + std::strerror(fork_error);
        return false;
    }
    while (::waitpid(middle, nullptr, 0) < 0 && errno == EINTR) {
    }
    int error = 0;
    ssize_t got = 0;
    while ((got = ::read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
    }
    ::close(report[0]);
    if (got > 0) {
        *reason = std::string("cannot run xdg-open: ") + std::strerror(error);
        return false;
    }
    return true;
#endif
}

void* allocate(size_t bytes) {
    if (allocations_to_fail > 0) {
        --allocations_to_fail;
        return nullptr;
    }
    return std::malloc(bytes == 0 ? 1 : bytes);
}

void release(void* block) { std::free(block); }

void fail_next_allocations(int count) { allocations_to_fail = count > 0 ? count : 0; }

} // namespace pc
