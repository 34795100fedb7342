// Placeholder entries until the teacher options land.
#include "options/options.h"

void run_options_menu() {}
void run_color_switch() {}
void run_activity_graph() {}
void run_names_editor(int) {}
void show_instructions() {}
