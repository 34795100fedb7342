// SPDX-License-Identifier: GPL-3.0-or-later
// Files and memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pc {

// Reads a file from its start, at most `limit` bytes of it. False when it
// cannot be opened or read.
bool read_file(const std::string& path, std::vector<uint8_t>& bytes, size_t limit = SIZE_MAX);

// What open_held_file found.
enum class HeldFile {
    opened,       // read, and held for the rest of the run
    missing,      // no such file
    not_a_file,   // a directory, a device or a FIFO: nothing was read
    in_use,       // another program holds it
    unreadable,   // it cannot be opened or read
    no_lock,      // it cannot be locked here (the file system refuses or ignores locks)
};

// Opens a regular file that this process keeps for the rest of its run and
// reads at most `limit` bytes from its start (the rest is not read). An
// exclusive advisory lock on the file is held until the process ends (the
// system drops it when the process dies), so a second program that opens the
// same file gets `in_use`. The file is opened for writing too where it may
// be (network file systems lock only such files), and the lock is checked
// to keep another process out; where it cannot be taken or keeps no one out
// the result is `no_lock`, unless `without_lock` asks to go on without one.
// Temporary files that an earlier, interrupted replacement left beside the
// file are removed. On failure *reason says why, in words for a person.
HeldFile open_held_file(const std::string& path, size_t limit, std::vector<uint8_t>& bytes,
                        std::string* reason, bool without_lock = false);

// Replaces a file atomically. A symbolic link is followed: the file it points
// to is replaced beside itself and the link stays. A temporary file named
// ".NAME.tmp-XXXXXX" is written beside the file, every write checked, flushed
// and synced, given the old file's permission bits (and its owner and group
// where the process may set them), then renamed over the old one; a held file
// stays held. When no temporary file can be made there (a directory that may
// not be written), an existing file is written in place instead. On any
// failure false is returned; the atomic way then leaves the old file as it
// was. A file marked read-only is never written, nor the held file once
// another file has taken its name.
bool write_file_atomic(const std::string& path, const uint8_t* bytes, size_t count);

// True when `name` is the name of a temporary file of write_file_atomic for
// a file named `file_name` (the last part of its path).
bool is_temporary_name(const std::string& name, const std::string& file_name);

// Makes a new file with the given contents, whole or not at all, and only
// if no file of that name exists: of two programs making the same file at
// once, one makes it and the other finds it there.
enum class CreatedFile { created, exists, failed };
CreatedFile create_file(const std::string& path, const uint8_t* bytes, size_t count);

bool file_exists(const std::string& path);

// Creates a directory and any missing parents, each readable by its owner
// only. True when the directory is there afterwards.
bool make_directories(const std::string& path);

// Shows a file in the desktop's own program for it (a web page in the
// browser) through xdg-open, started on its own (a session of its own, its
// standard files /dev/null) and not waited for: true as soon as xdg-open
// runs. False, with the reason in *reason, when xdg-open could not be
// started; what xdg-open makes of the file is not known here.
bool open_on_desktop(const std::string& path, std::string* reason);

// A block of memory for image buffers; nullptr when it cannot be had.
void* allocate(size_t bytes);
void release(void* block);

// Test hook: the next `count` calls of allocate() fail.
void fail_next_allocations(int count);

} // namespace pc
