/* SPDX-License-Identifier: GPL-3.0-or-later */
/* A window module as another build would make it: the entry by its name,
 * and the boundary's number PLANTED_ABI (none when it is not defined, as a
 * module from before the number). Nothing of it may be called: its entry
 * says so on standard error and ends the process with status 97. */
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#ifdef PLANTED_ABI
const uint32_t tallybrook_window_abi = PLANTED_ABI;
#endif

int tallybrook_open_window(const void* host, const void* settings, void* calls, char* error, size_t error_size) {
    (void)host;
    (void)settings;
    (void)calls;
    (void)error;
    (void)error_size;
    fputs("the planted window module was called\n", stderr);
    exit(97);
}
