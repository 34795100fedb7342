// Placeholder entries until the third area's activities land.
#include "activities/time_fractions/time_fractions.h"

void run_which_is_more(int) {}
void run_clock_demo() {}
void offer_clock_demo() {}
void run_tell_time(int, int) {}
void run_fractions() {}
void run_cut_the_pie() {}
