// SPDX-License-Identifier: GPL-3.0-or-later
// The display adapters by the names people type: --adapter NAME, the help,
// the page's ?adapter= and anything else that lists them takes them here.
#pragma once

#include <cstddef>

struct AdapterName {
    const char* name;
    int driver;        // gfx::Driver
    bool supported;    // false: known, but refused at start-up
};

// The supported adapters first, VGA (the default) leading; then the ones
// refused at start-up.
extern const AdapterName adapter_names[];
extern const size_t adapter_name_count;

// The adapter of that name (exactly as written: lower case), or nullptr.
const AdapterName* find_adapter(const char* name);
