// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up and graphics set-up. run_program is the program proper: it runs
// once the backend has been started and returns the exit status.
#pragma once

int run_program();
void init_graphics();
