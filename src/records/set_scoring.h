// SPDX-License-Identifier: GPL-3.0-or-later
// Set scoring and level progression.
#pragma once

void record_set(int slot_word);
void show_set_praise();
