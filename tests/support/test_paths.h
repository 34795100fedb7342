// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Where this build's programs and files lie. The paths are compiled into one
// small generated file of the tests' support (tests/CMakeLists.txt writes
// it), not into every test file, so that the test files compile to the same
// objects in every clone and the compiler cache shares them.
namespace test_paths {
extern const char* const program;        // the program, tallybrook
extern const char* const server;         // the school server ("" when not built)
extern const char* const source_dir;     // the source tree
extern const char* const output_dir;     // where the tests leave their files
extern const char* const flock_shim;     // the preloaded flock() of the locking tests
extern const char* const disk_shim;      // the preloaded write() and fsync() of the saving tests
extern const char* const wanted_keys_script;   // the page's keys module, as the build writes it
} // namespace test_paths

#define TALLYBROOK_BIN test_paths::program
#define TALLYBROOK_SERVER_BIN test_paths::server
#define TALLYBROOK_SOURCE_DIR test_paths::source_dir
#define TALLYBROOK_OUTPUT_DIR test_paths::output_dir
#define TALLYBROOK_FLOCK_SHIM test_paths::flock_shim
#define TALLYBROOK_DISK_SHIM test_paths::disk_shim
