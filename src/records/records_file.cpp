// SPDX-License-Identifier: GPL-3.0-or-later
#include "records/records_file.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kit/sound.h"
#include "kit/terminal_text.h"
#include "language/language.h"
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

// A message on standard error for the person who started the program.
void tell(const std::string& message) { std::fprintf(stderr, "tallybrook: %s\n", message.c_str()); }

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

void make_fresh_record_in_language(StudentRecord& record) {
    const char* const word_names[WORD_NAME_COUNT] = {
        // TRANSLATORS: a first name for the people of the word problems' stories, written into
        // new records (the teacher may change it): at most 11 letters, a name common where the
        // language is spoken. The eleven names after it are the same.
        tr_context("records", "Susan"),
        // TRANSLATORS: a first name for the word problems' stories: at most 11 letters.
        tr_context("records", "Brian"),
        // TRANSLATORS: a first name for the word problems' stories: at most 11 letters.
        tr_context("records", "James"),
        // TRANSLATORS: a first name for the word problems' stories: at most 11 letters.
        tr_context("records", "Jacob"),
        // TRANSLATORS: a first name for the word problems' stories: at most 11 letters.
        tr_context("records", "Taryn"),
        // TRANSLATORS: a first name for the word problems' stories: at most 11 letters.
        tr_context("records", "Maya"),
        // TRANSLATORS: a first name for the word problems' stories: at most 11 letters.
        tr_context("records", "John"),
        // TRANSLATORS: a first name for the word problems' stories: at most 11 letters.
        tr_context("records", "Nicky"),
        // TRANSLATORS: a first name for the word problems' stories: at most 11 letters.
        tr_context("records", "Sarah"),
        // TRANSLATORS: a first name for the word problems' stories: at most 11 letters.
        tr_context("records", "Kristy"),
        // TRANSLATORS: a first name for the word problems' stories: at most 11 letters.
        tr_context("records", "Jessa"),
        // TRANSLATORS: a first name for the word problems' stories: at most 11 letters.
        tr_context("records", "Peter"),
    };
    const char* const encouraging_words[ENCOURAGING_COUNT] = {
        // TRANSLATORS: praise after a right answer, written into new records (the teacher may
        // change it): at most 19 letters and spaces. The eleven after it are the same.
        tr_context("records", "Yes! Yes!"),
        // TRANSLATORS: praise after a right answer, written into new records: at most 19 letters.
        tr_context("records", "Zowie Bingo!"),
        // TRANSLATORS: praise after a right answer, written into new records: at most 19 letters.
        tr_context("records", "Excellent !"),
        // TRANSLATORS: praise after a right answer, written into new records: at most 19 letters.
        tr_context("records", "Very Good !"),
        // TRANSLATORS: praise after a right answer, written into new records: at most 19 letters.
        tr_context("records", "You got it!"),
        // TRANSLATORS: praise after a right answer, written into new records: at most 19 letters.
        tr_context("records", "That's it!"),
        // TRANSLATORS: praise after a right answer, written into new records: at most 19 letters.
        tr_context("records", "All right!"),
        // TRANSLATORS: praise after a right answer, written into new records: at most 19 letters.
        tr_context("records", "Good for you!"),
        // TRANSLATORS: praise after a right answer, written into new records: at most 19 letters.
        tr_context("records", "Yes!"),
        // TRANSLATORS: praise after a right answer, written into new records: at most 19 letters.
        tr_context("records", "That's right!"),
        // TRANSLATORS: praise after a right answer, written into new records: at most 19 letters.
        tr_context("records", "Terrific!"),
        // TRANSLATORS: praise after a right answer, written into new records: at most 19 letters.
        tr_context("records", "Cool !"),
    };
    make_fresh_record(record, word_names, encouraging_words);
}

pc::CreatedFile write_fresh_records(const std::string& path) {
    static StudentTable fresh{};
    for (StudentRecord& record : fresh.records) make_fresh_record_in_language(record);
    const std::vector<uint8_t> bytes = encode_table(fresh);
    return pc::create_file(path, bytes.data(), bytes.size());
}

bool prepare_user_records(const std::string& path, std::string* error) {
    const size_t slash = path.rfind('/');
    const std::string directory = slash == std::string::npos ? "." : path.substr(0, slash);
    if (!pc::make_directories(directory)) {
        // TRANSLATORS: on the terminal; {1} is a folder's path.
        *error = terminal_text(tr("cannot make the records directory {1}"), directory);
        return false;
    }
    // Of two programs started at once on a new folder, one makes the file;
    // the other finds it and then finds it in use.
    if (write_fresh_records(path) == pc::CreatedFile::failed) {
        // TRANSLATORS: on the terminal; {1} is the records file's path.
        *error = terminal_text(tr("cannot write {1}"), path);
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
        // TRANSLATORS: on the terminal; {1} is the records file's path.
        tell(terminal_text(tr("{1} is in use by another Tallybrook 1+2; only one may use it at a time."),
                           records_path));
        // TRANSLATORS: one line on the screen before the program ends.
        stop_loading(tr("The records file is in use by another Tallybrook 1+2."));
    }
    if (result == pc::HeldFile::no_lock) {
        // TRANSLATORS: on the terminal, lines of at most 80 columns; {1} is the records file's
        // path, {2} the system's reason (in English); --no-lock is an option: keep it.
        tell(terminal_text(tr("cannot lock {1} ({2}), so another Tallybrook 1+2 on the same records\n"
                              "  could overwrite this one's work. Start with --no-lock to go on without a lock,\n"
                              "  when no other program can use these records at the same time."),
                           records_path, reason));
        // TRANSLATORS: one line on the screen before the program ends.
        stop_loading(tr("The records file cannot be locked."));
    }
    if (result != pc::HeldFile::opened) {
        if (result != pc::HeldFile::missing) {
            // TRANSLATORS: on the terminal; {1} is the records file's path, {2} the system's reason
            // (in English).
            tell(terminal_text(tr("cannot read {1}: {2}"), records_path, reason));
        } else if (records_path == RECORDS_FILE_NAME) {
            // TRANSLATORS: on the terminal, lines of at most 80 columns; {1} is the records file's
            // name. Keep the commands as they are, and the descriptions in one column.
            tell(terminal_text(tr("there is no {1} in this directory.\n"
                                  "  tallybrook --new-records    writes one with three fresh records here;\n"
                                  "  tallybrook --user-records   keeps the records in your own data directory\n"
                                  "                              (~/.local/share/tallybrook) and makes them there."),
                               RECORDS_FILE_NAME));
        } else {
            // TRANSLATORS: on the terminal, lines of at most 80 columns; {1} is the records file's
            // path (twice). Keep the command as it is.
            tell(terminal_text(tr("cannot read the records file {1}.\n"
                                  "  tallybrook --records {1} --new-records   writes it with three fresh records."),
                               records_path));
        }
        // TRANSLATORS: one line on the screen before the program ends.
        stop_loading(tr("Cannot open records file..."));
    }
    decode_table(file, students);
}

bool save_records() {
    const std::vector<uint8_t> file = encode_table(students);
    return pc::write_file_atomic(records_path, file.data(), file.size());
}
