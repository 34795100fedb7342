// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop window lives in a module of its own, loaded only when a window
// opens: SDL and the many libraries it brings in are then never loaded for
// --headless, --version, --new-records or --report, which start in a few
// milliseconds. The module's boundary is window_module.h.
#include "platform/backend.h"
#include "platform/desktop/window_module.h"
#include "platform/device.h"
#include "platform/trace.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <string>
#include <vector>

namespace pc::detail {

namespace {

const char* const WINDOW_MODULE = "tallybrook-window.so";

OpenWindow window_entry = nullptr;   // the module's entry once loaded, or the program's own

const Screen& host_screen() { return screen(); }

const WindowHost window_host = {
    &host_screen, &render_rgb, &adapter_size, &window_closed, &trace, &flush_trace, &close_trace,
};

// The directory of the running program, with its final slash; "" when the
// system does not tell (no /proc).
std::string program_directory() {
    char path[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return "";
    path[n] = '\0';
    const std::string p(path);
    return p.substr(0, p.rfind('/') + 1);
}

OpenWindow load_window_module(std::string* error) {
    const std::vector<std::string> places = window_module_places(program_directory());
    for (const std::string& path : places) {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) continue;
        void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module) {
            const char* why = ::dlerror();
            if (error) *error = std::string("cannot load the window: ") + (why ? why : path);
            return nullptr;
        }
        void* entry = ::dlsym(module, OPEN_WINDOW_ENTRY);
        if (entry) return reinterpret_cast<OpenWindow>(entry);
        if (error) *error = "cannot load the window: " + path + " is not the window module";
        return nullptr;
    }
    if (error) {
        *error = program_directory().empty()
                     ? std::string("cannot open a window: the program's own folder cannot be found, and ") +
                           WINDOW_MODULE + " is not in " + TALLYBROOK_WINDOW_MODULE_PREFIX
                     : std::string("cannot open a window: ") + WINDOW_MODULE + " is not installed beside the program";
    }
    return nullptr;
}

} // namespace

std::vector<std::string> window_module_places(const std::string& program_dir) {
    // Never a path relative to the current folder: a program started in a
    // folder that someone else controls would run their code.
    if (program_dir.empty() || program_dir[0] != '/')
        return {std::string(TALLYBROOK_WINDOW_MODULE_PREFIX) + "/" + WINDOW_MODULE};
    return {program_dir + TALLYBROOK_WINDOW_MODULE_DIR + "/" + WINDOW_MODULE, program_dir + WINDOW_MODULE};
}

void use_window_entry(OpenWindow entry) { window_entry = entry; }

std::unique_ptr<Backend> make_window_backend(const pc::Settings& settings, std::string* error) {
    if (!window_entry) window_entry = load_window_module(error);
    if (!window_entry) return nullptr;
    if (!open_trace(settings, error)) return nullptr;
    std::unique_ptr<Backend> window(window_entry(&window_host, &settings, error));
    if (!window) close_trace();
    return window;
}

} // namespace pc::detail
