// SPDX-License-Identifier: GPL-3.0-or-later
// Main menu and activity dispatch.
#pragma once

void run_main_menu();
void draw_main_menu();
void draw_arith_menu();
void draw_more_menu();
