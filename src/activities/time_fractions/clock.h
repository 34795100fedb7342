// SPDX-License-Identifier: GPL-3.0-or-later
// The analogue clock: face, hands and the smiling face.
#pragma once

void draw_clock_face(int cx, int cy, int r, int numeral_scale);
void draw_hour_hand(int mode, int cx, int cy, int r, int hour, int minutes);
void draw_minute_hand(int mode, int cx, int cy, int r, int position);
void draw_clock_smile(int cx, int cy, int r);
