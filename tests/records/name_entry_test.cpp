// SPDX-License-Identifier: GPL-3.0-or-later
// A first name cannot be left empty: a record without one counts as empty,
// so the child would never be offered again and the next new child would
// take over the progress. Enter or an extended key as the first key of a
// first name is refused with the low double beep, and the prompt stays.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/scenario.h"

namespace {

// The double beep that refuses a key, as the trace has it.
bool refused_between(const scenario::Result& r, std::size_t from, std::size_t to) {
    const std::size_t low = r.find_event("tone 187", from);
    return low < to && r.find_event("tone 107", low) < to;
}

struct Case {
    const char* name;
    std::string first_key;     // typed as the first key of the first name
    bool refused;
};

TEST(NameEntry, FirstNameDoesNotEndBeforeItsFirstLetter) {
    const Case cases[] = {
        {"Enter", "Enter", true},
        {"Up arrow", "Up", true},
        {"F1", "F1", true},
        {"Backspace", "Backspace", false},   // ignored as before, no beep
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scenario::Setup setup;
        setup.records = scenario::records_file(scenario::students({}));
        setup.keys = "Space " + c.first_key + " \"Ann\" Enter \"Lee\" Enter \"y\" Esc \"y\"";
        const scenario::Result r = scenario::run(setup);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(std::string(r.table().records[0].first_name), "Ann");
        EXPECT_EQ(std::string(r.table().records[0].last_name), "Lee");
        EXPECT_TRUE(r.has_text("Hello Ann !"));

        // The beep comes after the refused key and before the name's first letter.
        scenario::TextEvent prompt;
        ASSERT_TRUE(r.find_text("Type your FIRST name, and press <Enter>:", &prompt));
        const std::size_t first_key = r.find_event("wait-key", prompt.line);
        const std::size_t letter = r.find_event("key 65", first_key);
        EXPECT_EQ(refused_between(r, first_key, letter), c.refused);
        // The prompt stays: it is not drawn again.
        EXPECT_FALSE(r.find_text("Type your FIRST name, and press <Enter>:", nullptr, prompt.line + 1));
    }
}

// The last name may still be empty.
TEST(NameEntry, LastNameMayBeEmpty) {
    scenario::Setup setup;
    setup.records = scenario::records_file(scenario::students({}));
    setup.keys = "Space \"Ann\" Enter Enter \"y\" Esc \"y\"";
    const scenario::Result r = scenario::run(setup);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(std::string(r.table().records[0].first_name), "Ann");
    EXPECT_EQ(std::string(r.table().records[0].last_name), "");
}

// A child renamed in the teacher options cannot be renamed to nothing
// either: the child stays in the records with the new name.
TEST(NameEntry, RenamingInTheNamesEditorNeedsAFirstName) {
    scenario::Setup setup;
    setup.records = scenario::records_file(scenario::students({{"Ann", "Lee"}}));
    setup.keys = "Space \"y\" Alt-F9 \"3\" \"1\" Enter \"Bo\" Enter \"Ek\" Enter \"y\" Esc Esc \"y\"";
    const scenario::Result r = scenario::run(setup);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(std::string(r.table().records[0].first_name), "Bo");
    EXPECT_EQ(std::string(r.table().records[0].last_name), "Ek");
}

} // namespace
