// Placeholder entries until the second area's activities land.
#include "activities/arithmetic/arithmetic.h"

void run_block_sum(int, int, int) {}
void run_fill_in_box(int) {}
void run_column_sum(int, int, int) {}
void run_times_drill() {}
