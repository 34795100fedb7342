// SPDX-License-Identifier: GPL-3.0-or-later
// The window module's whole boundary. The desktop window (SDL and the many
// libraries it brings in) is built as a module of its own,
// tallybrook-window.so, that the program loads only when a window opens.
// The program hands the module the few calls of its own that the window
// needs, in a WindowHost; the module hands back its calls in a WindowCalls.
// Nothing else crosses: the module links no part of the program, and the
// program exports nothing.
//
// Only C's own types cross (numbers, pointers to them and to these plain
// structs, C strings, functions of those), so that a module built by
// another compiler or another standard library still agrees with the
// program on every byte. The structs carry a number, WINDOW_ABI, that the
// module exports and the program checks before it calls anything: a
// module of another number is refused, never called.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pc::detail {

// Raised whenever anything below changes: a field, a call, what one means.
// Modules before the number existed export none, and count as 0.
constexpr uint32_t WINDOW_ABI = 2;

struct WindowHost {
    // The emulated display: how often it has changed, and its picture as a
    // person sees it (0xRRGGBB per pixel, row by row, `*width` by `*height`;
    // the pixels stay valid until the next call).
    uint64_t (*screen_version)();
    const uint32_t* (*picture)(int* width, int* height);
    // The width and height of an adapter's highest mode.
    void (*adapter_size)(int adapter, int* width, int* height);
    // The user closed the window or the process was asked to stop: the
    // program saves and ends (does not return).
    void (*window_closed)();
    // One trace event ("wait-key", "key N", "exit N"), and the trace's end
    // (0 when it could not be written).
    void (*trace)(const char* line);
    void (*flush_trace)();
    int (*close_trace)();
};

// What the window is opened with; the flags are 0 or 1.
struct WindowSettings {
    int adapter;   // gfx::Driver
    int fullscreen;
    int mute;
    int speech;
    const char* voice;   // espeak-ng's voice for the language; "" English
};

// The window's calls, each on `window` (the module's own): those of a
// Backend (platform/device.h), and `close` to end it and free it.
struct WindowCalls {
    void* window;
    int (*read_key)(void* window);
    int (*key_waiting)(void* window);
    void (*speaker)(void* window, int frequency);
    uint64_t (*now_ms)(void* window);
    void (*sleep_until_ms)(void* window, uint64_t t);
    long (*time_of_day)(void* window);
    void (*present)(void* window);
    int (*finish)(void* window, int status);
    void (*drop_typed_keys)(void* window);
    void (*file_replaced)(void* window, const char* path);
    void (*keys_expected)(void* window, uint32_t keys);
    void (*speak)(void* window, const char* text);
    void (*stop_speaking)(void* window);
    void (*close)(void* window);
};

// The module's entry, by this name: fills *calls with a window opened as the
// settings ask and returns 1, or returns 0 with the reason in `error` (a C
// string of at most error_size bytes). The host outlives the window.
using OpenWindow = int (*)(const WindowHost* host, const WindowSettings* settings, WindowCalls* calls,
                           char* error, size_t error_size);
constexpr const char* OPEN_WINDOW_ENTRY = "tallybrook_open_window";
// The module's number, by this name: a `const uint32_t` it exports.
constexpr const char* WINDOW_ABI_SYMBOL = "tallybrook_window_abi";

// Where the program looks for the module, given its own folder (with its
// final slash; "" when it cannot be known): where it is installed relative to
// the program (any prefix), then beside the program (a build). Without the
// program's folder only the install prefix the program was built for; never
// a path relative to the current folder.
std::vector<std::string> window_module_places(const std::string& program_dir);

// A program that carries the window itself (the tests) names its entry here
// before the first window opens; the module is then not loaded.
void use_window_entry(OpenWindow entry);

} // namespace pc::detail
