// SPDX-License-Identifier: GPL-3.0-or-later
// The third area: which is more, telling the time, fractions, cut the pie.
#pragma once

void run_which_is_more(int level);
void run_clock_demo();
void offer_clock_demo();
void run_tell_time(int hour, int time_kind);
void run_fractions();
void run_cut_the_pie();
