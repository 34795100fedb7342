// SPDX-License-Identifier: GPL-3.0-or-later
// The screens of the fractions lesson.
#pragma once

// One whole, one half, one quarter and one eighth of a circle and a square.
void show_fraction_chart();

// A circle and a square cut into halves, then quarters that move apart.
void show_halves_and_quarters();

// A pie with `numerator` of `denominator` slices shaded, its name and label.
void show_fraction_page(int numerator, int denominator, const char* name, const char* numerator_text,
                        const char* denominator_text);
