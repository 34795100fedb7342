// Placeholder entries until the first area's activities land.
#include "activities/counting/counting.h"

void run_shape_pattern(int) {}
void run_number_pattern() {}
void show_tens_and_ones(int, int, int) {}
