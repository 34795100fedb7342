// SPDX-License-Identifier: GPL-3.0-or-later
// Student sign-in.
#pragma once

void sign_in();
void find_student();
void ask_is_this();
void enter_new_name();
bool confirm_name();
// Reads a name as it is typed. A first name (`first`) cannot be left empty.
void read_name(char* buffer, bool first = false);
