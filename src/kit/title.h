// SPDX-License-Identifier: GPL-3.0-or-later
// The title screen shown once at start-up.
#pragma once

void show_title_screen();
void draw_logo(int colour);
