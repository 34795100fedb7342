// Student sign-in.
#pragma once

void sign_in();
void find_student();
void ask_is_this();
void enter_new_name();
bool confirm_name();
void read_name(char* buffer);
