// Set scoring and level progression.
#pragma once

void record_set(int slot_word);
void show_set_praise();
