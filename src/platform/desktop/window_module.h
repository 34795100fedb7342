// SPDX-License-Identifier: GPL-3.0-or-later
// The window module's whole boundary. The desktop window (SDL and the many
// libraries it brings in) is built as a module of its own,
// tallybrook-window.so, that the program loads only when a window opens.
// The program hands the module the few calls of its own that the window
// needs, in a WindowHost; the module hands back a Backend. Nothing else
// crosses: the module links no part of the program, and the program
// exports nothing.
#pragma once

#include "platform/device.h"

#include <cstdint>
#include <string>
#include <vector>

namespace pc { struct Settings; }

namespace pc::detail {

struct WindowHost {
    // The emulated display, and its picture as a person sees it.
    const Screen& (*screen)();
    void (*render_rgb)(const Screen& s, std::vector<uint32_t>& rgb, int& width, int& height);
    Size (*adapter_size)(int adapter);
    // The user closed the window or the process was asked to stop: the
    // program saves and ends (does not return).
    void (*window_closed)();
    // One trace event ("wait-key", "key N", "exit N"), and the trace's end
    // (false when it could not be written).
    void (*trace)(const std::string& line);
    void (*flush_trace)();
    bool (*close_trace)();
};

// The module's entry, by this name: a window opened as the settings ask, or
// nullptr with the reason in *error. The host outlives the backend.
using OpenWindow = Backend* (*)(const WindowHost* host, const Settings* settings, std::string* error);
constexpr const char* OPEN_WINDOW_ENTRY = "tallybrook_open_window";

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
