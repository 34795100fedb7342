// SPDX-License-Identifier: GPL-3.0-or-later
// Student sign-in.
#pragma once

void sign_in();
void find_student();
// find_student() after "no" at the exit question: read aloud first says that
// the next child signs in.
void find_next_student();
void ask_is_this();
void enter_new_name();
bool confirm_name();
// Reads a name as it is typed. A first name (`first`) cannot be left empty.
void read_name(char* buffer, bool first = false);
