// SPDX-License-Identifier: GPL-3.0-or-later
#include "records/records_file.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kit/sound.h"
#include "platform/backend.h"
#include "platform/files.h"
#include "platform/graphics.h"
#include "shell/session_state.h"

const char* const RECORDS_FILE_NAME = "TLYBRECS.DAT";

std::string records_path = RECORDS_FILE_NAME;

bool records_without_lock = false;

namespace {

// The start-up ends on the graphics screen with `message`, a beep and a pause
// long enough to read it.
[[noreturn]] void stop_loading(const char* message) {
    gfx::outtextxy(session.unit_x / 3, session.unit_y * 4, message);
    beep(280, 40);
    wait_ms(session.speed_factor * 50);
    pc::end_program(1);
}

} // namespace

std::string records_path_for(const RecordsPlace& place) {
    if (!place.file.empty()) return place.file;
    if (!place.user_records) return RECORDS_FILE_NAME;
    std::string data;
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') {
        data = xdg;
    } else {
        // A relative HOME would put the records under whatever folder the
        // program happens to start in: it counts as unset.
        const char* home = std::getenv("HOME");
        if (!home || home[0] != '/') return "";
        data = std::string(home) + "/.local/share";
    }
    while (data.size() > 1 && data.back() == '/') data.pop_back();
    return data + "/tallybrook/" + RECORDS_FILE_NAME;
}

pc::CreatedFile write_fresh_records(const std::string& path) {
    static StudentTable fresh{};
    for (StudentRecord& record : fresh.records) make_fresh_record(record);
    const std::vector<uint8_t> bytes = encode_table(fresh);
    return pc::create_file(path, bytes.data(), bytes.size());
}

bool prepare_user_records(const std::string& path, std::string* error) {
    const size_t slash = path.rfind('/');
    const std::string directory = slash == std::string::npos ? "." : path.substr(0, slash);
    if (!pc::make_directories(directory)) {
        *error = "cannot make the records directory " + directory;
        return false;
    }
    // Of two programs started at once on a new folder, one makes the file;
    // the other finds it and then finds it in use.
    if (write_fresh_records(path) == pc::CreatedFile::failed) {
        *error = "cannot write " + path;
        return false;
    }
    return true;
}

void load_records() {
    // The program holds the file from here to its end, so that a second
    // program on the same records cannot overwrite this one's work.
    std::vector<uint8_t> file;
    std::string reason;
    const pc::HeldFile result =
        pc::open_held_file(records_path, RECORDS_READ_LIMIT, file, &reason, records_without_lock);
    if (result == pc::HeldFile::in_use) {
        std::fprintf(stderr,
                     "tallybrook: %s is in use by another Tallybrook 1+2; only one may use it at a time.\n",
                     records_path.c_str());
        stop_loading("The records file is in use by another Tallybrook 1+2.");
    }
    if (result == pc::HeldFile::no_lock) {
        std::fprintf(stderr,
                     "tallybrook: cannot lock %s (%s), so another Tallybrook 1+2 on the same records\n"
                     "  could overwrite this one's work. Start with --no-lock to go on without a lock,\n"
                     "  when no other program can use these records at the same time.\n",
                     records_path.c_str(), reason.c_str());
        stop_loading("The records file cannot be locked.");
    }
    if (result != pc::HeldFile::opened) {
        if (result != pc::HeldFile::missing) {
            std::fprintf(stderr, "tallybrook: cannot read %s: %s\n", records_path.c_str(), reason.c_str());
        } else if (records_path == RECORDS_FILE_NAME) {
            std::fprintf(stderr,
                         "tallybrook: there is no %s in this directory.\n"
                         "  tallybrook --new-records    writes one with three fresh records here;\n"
                         "  tallybrook --user-records   keeps the records in your own data directory\n"
                         "                              (~/.local/share/tallybrook) and makes them there.\n",
                         RECORDS_FILE_NAME);
        } else {
            std::fprintf(stderr,
                         "tallybrook: cannot read the records file %s.\n"
                         "  tallybrook --records %s --new-records   writes it with three fresh records.\n",
                         records_path.c_str(), records_path.c_str());
        }
        stop_loading("Cannot open records file...");
    }
    decode_table(file, students);
}

bool save_records() {
    const std::vector<uint8_t> file = encode_table(students);
    return pc::write_file_atomic(records_path, file.data(), file.size());
}
