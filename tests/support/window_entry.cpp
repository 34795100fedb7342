// SPDX-License-Identifier: GPL-3.0-or-later
// The window tests carry the window themselves: the program's loader is
// told to open it from here rather than from the module.
#include "platform/desktop/window_module.h"

extern "C" int tallybrook_open_window(const pc::detail::WindowHost* host, const pc::detail::WindowSettings* settings,
                                      pc::detail::WindowCalls* calls, char* error, size_t error_size);

namespace {

const bool window_entry_set = (pc::detail::use_window_entry(&tallybrook_open_window), true);

} // namespace
