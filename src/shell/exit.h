// SPDX-License-Identifier: GPL-3.0-or-later
// The exit question and saving.
#pragma once

void run_exit();

// Leaves the program as the exit question's "yes" does (records saved,
// status 0, or 1 when they cannot be written); for the window's close button.
[[noreturn]] void leave_on_window_close();

// The records could not be written on the way out: text mode, the message on
// the screen (and standard output) and on standard error, held long enough
// to be read, then status 1. The old file is left as it was.
[[noreturn]] void end_after_failed_save();
