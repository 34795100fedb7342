// Screens of the shell still to come: empty for now so that the program links.
#include "kit/title.h"
#include "records/sign_in.h"
#include "shell/exit.h"
#include "shell/main_menu.h"

void show_title_screen() {}
void draw_logo(int) {}
void sign_in() {}
void find_student() {}
void ask_is_this() {}
void enter_new_name() {}
bool confirm_name() { return false; }
void read_name(char*) {}
void run_main_menu() {}
void draw_main_menu() {}
void draw_arith_menu() {}
void draw_more_menu() {}
void run_exit() {}
