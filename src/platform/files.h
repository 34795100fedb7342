// Files and memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pc {

// Reads a whole file. False when it cannot be opened.
bool read_file(const std::string& path, std::vector<uint8_t>& bytes);

// Replaces a file atomically: writes a temporary file beside it, checks every
// write, flushes and syncs it, then renames it over the old one. On any
// failure the old file is left as it was and false is returned.
bool write_file_atomic(const std::string& path, const uint8_t* bytes, size_t count);

bool file_exists(const std::string& path);

// Creates a directory and any missing parents, each readable by its owner
// only. True when the directory is there afterwards.
bool make_directories(const std::string& path);

// A block of memory for image buffers; nullptr when it cannot be had.
void* allocate(size_t bytes);
void release(void* block);

// Test hook: the next `count` calls of allocate() fail.
void fail_next_allocations(int count);

} // namespace pc
