// The exit question and saving.
#pragma once

void run_exit();

// Leaves the program as the exit question's "yes" does (records saved,
// status 0, or 1 when they cannot be written); for the window's close button.
[[noreturn]] void leave_on_window_close();
