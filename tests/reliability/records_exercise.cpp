// SPDX-License-Identifier: GPL-3.0-or-later
#include "reliability/records_exercise.h"

#include <cstring>
#include <deque>
#include <fstream>
#include <memory>
#include <vector>

#include "platform/backend.h"
#include "platform/device.h"
#include "platform/files.h"
#include "records/records_file.h"
#include "records/sign_in.h"
#include "records/student_table.h"
#include "shell/main_menu.h"
#include "shell/session_state.h"
#include "shell/startup.h"

namespace reliability {

namespace {

// Thrown at a key read when the keys are used up: the run stops there.
struct KeysUsedUp {};

// The headless backend with a fixed run of keys.
class KeyFeeder final : public pc::detail::Backend {
public:
    KeyFeeder(std::unique_ptr<pc::detail::Backend> inner, const std::string& keys)
        : inner_(std::move(inner)), keys_(keys.begin(), keys.end()) {}

    int read_key() override {
        if (keys_.empty()) throw KeysUsedUp{};
        const int byte = static_cast<unsigned char>(keys_.front());
        keys_.pop_front();
        return byte;
    }
    bool key_waiting() override {
        if (keys_.empty()) throw KeysUsedUp{};
        return true;
    }
    void speaker(int frequency) override { inner_->speaker(frequency); }
    uint64_t now_ms() override { return inner_->now_ms(); }
    void sleep_until_ms(uint64_t t) override { inner_->sleep_until_ms(t); }
    long time_of_day() override { return inner_->time_of_day(); }
    void present() override {}
    int finish(int status) override { return inner_->finish(status); }

private:
    std::unique_ptr<pc::detail::Backend> inner_;
    std::deque<char> keys_;
};

// The Num Lock notice; 'n' to each stored student (or those letters typed as
// a name when record 0 is empty); Space through the file-full notice; 'y';
// a name typed and confirmed where one is asked for; then the teacher
// options' list of students (3, Esc) and the word-problem names (2, then
// Enter alone), and Esc at the main menu.
const char keys_of_a_sign_in[] = " nnn y\rKim\rLee\ryp3\x1bp2\r\r\x1b";

bool same_table(const StudentTable& a, const StudentTable& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

} // namespace

std::string exercise_records(const uint8_t* data, size_t size) {
    {
        std::ofstream out(RECORDS_FILE_NAME, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        if (!out) return "cannot write the records file to load";
    }

    pc::Settings settings;
    settings.headless = true;
    std::string error;
    if (!pc::start(settings, &error)) return "backend: " + error;
    auto inner = pc::detail::make_headless_backend(settings, &error);
    if (!inner) return "backend: " + error;
    pc::detail::set_backend(std::make_unique<KeyFeeder>(std::move(inner), keys_of_a_sign_in));

    session = SessionState{};
    init_graphics();
    session.start_color_mode = session.color_mode;
    session.speed_factor = 100.0;
    session.problems_per_set = 4;
    session.unit_x = static_cast<int16_t>(session.max_x / 2);
    session.unit_y = static_cast<int16_t>(session.max_y / 10);
    std::memset(&students, 0xA5, sizeof students);

    std::string broken;
    load_records();
    StudentTable expected{};
    decode_table(std::vector<uint8_t>(data, data + size), expected);
    if (!same_table(students, expected)) broken = "the table loaded differs from the file's decoding";

    try {
        sign_in();
        run_main_menu();
    } catch (const KeysUsedUp&) {
    }
    if (session.current_student < 0 || session.current_student >= STUDENT_COUNT)
        broken = "current_student outside the table";
    if (field_length(session.first_name, NAME_SIZE) >= NAME_SIZE ||
        field_length(session.last_name, NAME_SIZE) >= NAME_SIZE)
        broken = "a signed-in name without its NUL";

    if (!save_records()) {
        broken = "the save failed";
    } else {
        std::vector<uint8_t> saved;
        StudentTable back{};
        if (!pc::read_file(RECORDS_FILE_NAME, saved)) broken = "the saved file cannot be read";
        decode_table(saved, back);
        if (saved.size() < static_cast<size_t>(TABLE_SIZE) || saved.size() > 2u * TABLE_SIZE)
            broken = "the saved file has " + std::to_string(saved.size()) + " bytes";
        if (!same_table(back, students)) broken = "the saved file does not read back as the table";
    }
    pc::stop();
    return broken;
}

} // namespace reliability
