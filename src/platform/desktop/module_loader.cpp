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
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

namespace pc::detail {

namespace {

const char* const WINDOW_MODULE = "tallybrook-window.so";

OpenWindow window_entry = nullptr;   // the module's entry once loaded, or the program's own

// The program's calls that the window makes, in the boundary's plain types.
uint64_t host_screen_version() { return screen().version; }

const uint32_t* host_picture(int* width, int* height) {
    static std::vector<uint32_t> rgb;
    render_rgb(screen(), rgb, *width, *height);
    return rgb.data();
}

void host_adapter_size(int adapter, int* width, int* height) {
    const Size size = adapter_size(adapter);
    *width = size.width;
    *height = size.height;
}

void host_trace(const char* line) { trace(line); }

int host_close_trace() { return close_trace() ? 1 : 0; }

const WindowHost window_host = {
    &host_screen_version, &host_picture, &host_adapter_size, &window_closed, &host_trace, &flush_trace,
    &host_close_trace,
};

// The window the module opened, as the program's Backend.
class ModuleWindow final : public Backend {
public:
    explicit ModuleWindow(const WindowCalls& calls) : calls_(calls) {}
    ~ModuleWindow() override { calls_.close(calls_.window); }
    ModuleWindow(const ModuleWindow&) = delete;
    ModuleWindow& operator=(const ModuleWindow&) = delete;

    int read_key() override { return calls_.read_key(calls_.window); }
    bool key_waiting() override { return calls_.key_waiting(calls_.window) != 0; }
    void speaker(int frequency) override { calls_.speaker(calls_.window, frequency); }
    uint64_t now_ms() override { return calls_.now_ms(calls_.window); }
    void sleep_until_ms(uint64_t t) override { calls_.sleep_until_ms(calls_.window, t); }
    long time_of_day() override { return calls_.time_of_day(calls_.window); }
    void present() override { calls_.present(calls_.window); }
    int finish(int status) override { return calls_.finish(calls_.window, status); }
    void drop_typed_keys() override { calls_.drop_typed_keys(calls_.window); }
    void file_replaced(const std::string& path) override { calls_.file_replaced(calls_.window, path.c_str()); }
    void keys_expected(uint32_t keys) override { calls_.keys_expected(calls_.window, keys); }
    void speak(const char* text) override { calls_.speak(calls_.window, text); }
    void stop_speaking() override { calls_.stop_speaking(calls_.window); }

private:
    WindowCalls calls_;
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

// A module cut short (a copy or an installation that stopped part way) is
// mapped by dlopen all the same, and the first touch of a page past the
// file's end kills the process with SIGBUS. What can be told from the file's
// size is checked first: its ELF header, the program and section header
// tables it names and the bytes of every segment all lie within the file.
// What cannot be checked here is left to dlopen and to chance: bytes damaged
// within that size, a file cut short or replaced between this check and the
// load, and the libraries the module loads in turn. A file that is no ELF
// module of this machine is left to dlopen, which says what it is not.
// False, with the reason in *why, when the file is too short for itself.
bool module_file_whole(const std::string& path, std::string* why) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return true;   // dlopen says why it cannot be read
    struct stat st {};
    ElfW(Ehdr) header {};
    const bool elf = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                     ::pread(fd, &header, sizeof header, 0) == static_cast<ssize_t>(sizeof header) &&
                     header.e_ident[EI_MAG0] == ELFMAG0 && header.e_ident[EI_MAG1] == ELFMAG1 &&
                     header.e_ident[EI_MAG2] == ELFMAG2 && header.e_ident[EI_MAG3] == ELFMAG3 &&
                     header.e_ident[EI_CLASS] == (sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32);
    if (!elf) {
        ::close(fd);
        return true;
    }
    const auto size = static_cast<uint64_t>(st.st_size);
    uint64_t needed = 0;   // the end of the furthest part the headers name
    auto part = [&](uint64_t offset, uint64_t count) {
        const uint64_t end = offset + count < offset ? UINT64_MAX : offset + count;
        if (end > size) needed = std::max(needed, end);
    };
    part(header.e_phoff, uint64_t{header.e_phnum} * header.e_phentsize);
    if (header.e_shoff != 0) part(header.e_shoff, uint64_t{header.e_shnum} * header.e_shentsize);
    if (needed == 0 && header.e_phentsize == sizeof(ElfW(Phdr))) {
        for (unsigned i = 0; i < header.e_phnum; ++i) {
            ElfW(Phdr) segment {};
            if (::pread(fd, &segment, sizeof segment, static_cast<off_t>(header.e_phoff + i * sizeof segment)) !=
                static_cast<ssize_t>(sizeof segment))
                break;
            if (segment.p_type == PT_LOAD) part(segment.p_offset, segment.p_filesz);
        }
    }
    ::close(fd);
    if (needed == 0) return true;
    *why = path + " is cut short: " + std::to_string(size) + " bytes where its headers ask for " +
           (needed == UINT64_MAX ? std::string("more") : std::to_string(needed)) +
           "; install the program again";
    return false;
}

OpenWindow load_window_module(std::string* error) {
    const std::vector<std::string> places = window_module_places(program_directory());
    for (const std::string& path : places) {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) continue;
        std::string why;
        if (!module_file_whole(path, &why)) {
            if (error) *error = "cannot load the window: " + why;
            return nullptr;
        }
        void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module) {
            const char* why = ::dlerror();
            if (error) *error = std::string("cannot load the window: ") + (why ? why : path);
            return nullptr;
        }
        void* entry = ::dlsym(module, OPEN_WINDOW_ENTRY);
        if (!entry) {
            if (error) *error = "cannot load the window: " + path + " is not the window module";
            return nullptr;
        }
        // Nothing of a module of another number is called: its calls may
        // take other arguments than this program passes.
        const auto* number = static_cast<const uint32_t*>(::dlsym(module, WINDOW_ABI_SYMBOL));
        const uint32_t abi = number ? *number : 0;
        if (abi != WINDOW_ABI) {
            if (error)
                *error = "cannot load the window: " + path + " is of window interface " + std::to_string(abi) +
                         ", this program takes interface " + std::to_string(WINDOW_ABI) +
                         "; install the program and its window module from the same build";
            return nullptr;
        }
        return reinterpret_cast<OpenWindow>(entry);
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
    const WindowSettings window_settings = {settings.adapter, settings.fullscreen ? 1 : 0, settings.mute ? 1 : 0,
                                            settings.speech ? 1 : 0, settings.voice.c_str()};
    WindowCalls calls{};
    char why[512] = "";
    if (window_entry(&window_host, &window_settings, &calls, why, sizeof why) == 0) {
        if (error) *error = why;
        close_trace();
        return nullptr;
    }
    return std::make_unique<ModuleWindow>(calls);
}

} // namespace pc::detail
