// Teacher options: options menu, activity graph, names editor, instructions.
#pragma once

void run_options_menu();
void run_color_switch();
void run_activity_graph();
void run_names_editor(int mode);
void show_instructions();
