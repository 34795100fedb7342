// The desktop window lives in a module of its own, loaded only when a window
// opens: SDL and the many libraries it brings in are then never loaded for
// --headless, --version, --new-records or --report, which start in a few
// milliseconds. A program that carries the window itself (the tests) uses
// its own.
#include "platform/backend.h"
#include "platform/device.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <string>

extern "C" pc::detail::Backend* tallybrook_open_window(const pc::Settings* settings, std::string* error)
    __attribute__((weak));

namespace pc::detail {

namespace {

using OpenWindow = Backend* (*)(const pc::Settings*, std::string*);

const char* const WINDOW_MODULE = "tallybrook-window.so";

// The directory of the running program, with its final slash.
std::string program_directory() {
    char path[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return "";
    path[n] = '\0';
    const std::string p(path);
    return p.substr(0, p.rfind('/') + 1);
}

// The module is looked for where it is installed (relative to the program,
// so any prefix works) and beside the program, where the build leaves it.
OpenWindow load_window_module(std::string* error) {
    const std::string dir = program_directory();
    for (const std::string& place : {dir + TALLYBROOK_WINDOW_MODULE_DIR + "/", dir}) {
        const std::string path = place + WINDOW_MODULE;
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) continue;
        void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module) {
            const char* why = ::dlerror();
            if (error) *error = std::string("cannot load the window: ") + (why ? why : path);
            return nullptr;
        }
        void* entry = ::dlsym(module, "tallybrook_open_window");
        if (entry) return reinterpret_cast<OpenWindow>(entry);
        if (error) *error = "cannot load the window: " + path + " is not the window module";
        return nullptr;
    }
    if (error) *error = std::string("cannot open a window: ") + WINDOW_MODULE + " is not installed beside the program";
    return nullptr;
}

} // namespace

std::unique_ptr<Backend> make_desktop_backend(const pc::Settings& settings, std::string* error) {
    const OpenWindow open = tallybrook_open_window ? &tallybrook_open_window : load_window_module(error);
    if (!open) return nullptr;
    return std::unique_ptr<Backend>(open(&settings, error));
}

} // namespace pc::detail
