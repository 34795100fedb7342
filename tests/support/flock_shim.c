// SPDX-License-Identifier: GPL-3.0-or-later
/* Preloaded into the program by the tests of locking: with
 * TALLYBROOK_FLOCK=fail every flock() fails as on a file system without
 * locks (ENOLCK); with TALLYBROOK_FLOCK=ignore it succeeds without locking,
 * as on a file system that ignores locks. Otherwise it is the real one. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>

int flock(int fd, int operation) {
    const char* mode = getenv("TALLYBROOK_FLOCK");
    if (mode && strcmp(mode, "fail") == 0) {
        errno = ENOLCK;
        return -1;
    }
    if (mode && strcmp(mode, "ignore") == 0) return 0;
    /* dlsym gives an object pointer; POSIX lets it be read as a function. */
    int (*real)(int, int);
    void* found = dlsym(RTLD_NEXT, "flock");
    memcpy(&real, &found, sizeof real);
    return real ? real(fd, operation) : -1;
}
