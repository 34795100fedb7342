// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/adapter_names.h"

#include <cstring>

// The supported adapters come first, so anything that walks the table in order shows them ahead of
// the refused ones.
const AdapterName adapter_names[] = {
    {"vga", 9, true},    {"ega", 3, true},    {"egamono", 5, true}, {"cga", 1, true},
    {"hercules", 7, true}, {"ibm8514", 6, true}, {"mcga", 2, false},  {"ega64", 4, false},
    {"att400", 8, false}, {"pc3270", 10, false},
};

// Taken from the array's size, so it follows any entry added or removed.
const size_t adapter_name_count = sizeof adapter_names / sizeof adapter_names[0];

const AdapterName* find_adapter(const char* name) {
    // Linear search by exact, case-sensitive match; the first equal name wins.
    for (const AdapterName& a : adapter_names)
        if (std::strcmp(a.name, name) == 0) return &a;
    return nullptr;
}
