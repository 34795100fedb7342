// SPDX-License-Identifier: GPL-3.0-or-later
/* Preloaded into the program by the tests of what reaches the disk:
 *   TALLYBROOK_SYNCED=FILE  the path of every file given to fsync() is added
 *                           to FILE, a line each, before it is synced;
 *   TALLYBROOK_FULL=NAME    a write() into a file whose name starts with NAME
 *                           fails with ENOSPC, as on a disk too full for the
 *                           blocks of a new file while an old file's last
 *                           block still has room for a line.
 * Otherwise fsync() and write() are the real ones. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

typedef ssize_t (*write_call)(int, const void*, size_t);
typedef int (*fsync_call)(int);

/* dlsym gives an object pointer; POSIX lets it be read as a function. */
static void* next_call(const char* name) { return dlsym(RTLD_NEXT, name); }

static write_call real_write(void) {
    write_call call;
    void* found = next_call("write");
    memcpy(&call, &found, sizeof call);
    return call;
}

/* The path of the file open on `fd`; 0 when it cannot be told. */
static int path_of(int fd, char* path, size_t size) {
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, path, size - 1);
    if (n <= 0) return 0;
    path[n] = '\0';
    return 1;
}

ssize_t write(int fd, const void* bytes, size_t count) {
    const char* full = getenv("TALLYBROOK_FULL");
    char path[PATH_MAX];
    if (full && full[0] && path_of(fd, path, sizeof path)) {
        const char* slash = strrchr(path, '/');
        const char* name = slash ? slash + 1 : path;
        if (strncmp(name, full, strlen(full)) == 0) {
            errno = ENOSPC;
            return -1;
        }
    }
    const write_call call = real_write();
    return call ? call(fd, bytes, count) : -1;
}

int fsync(int fd) {
    const char* log = getenv("TALLYBROOK_SYNCED");
    char path[PATH_MAX];
    if (log && log[0] && path_of(fd, path, sizeof path)) {
        const int out = open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (out >= 0) {
            const write_call call = real_write();
            const size_t length = strlen(path);
            path[length] = '\n';
            if (call) (void)call(out, path, length + 1);
            close(out);
        }
    }
    fsync_call call;
    void* found = next_call("fsync");
    memcpy(&call, &found, sizeof call);
    return call ? call(fd) : -1;
}
