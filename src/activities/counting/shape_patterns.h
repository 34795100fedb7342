// SPDX-License-Identifier: GPL-3.0-or-later
// "Which shape comes next?": a row of coloured shapes and a dotted slot
// whose shape the space bar changes.
#pragma once

// Shape codes of current_shape.
enum ShapeCode : int {
    SHAPE_SQUARE = 1,
    SHAPE_CIRCLE = 2,
    SHAPE_TRIANGLE = 3,
    SHAPE_PARALLELOGRAM = 4,
    SHAPE_TALL_RECTANGLE = 5,
};

// A problem: the shapes shown, the answer, the size of a shape (also the x
// of the first one).
struct ShapeRow {
    int shapes[7];
    int count;
    int answer;
    int size;
};

// The row of `level` (1 to 5; any other is level 1) made of the four
// different shapes s[0] to s[3]; level 1 draws with pc::rand() whether its
// two shapes take turns four or five times.
ShapeRow build_shape_row(int level, const int s[4]);

// Draws shape current_shape with its left edge at x and its base on y:
// solid while index < count, the dotted choice of the slot otherwise.
void draw_pattern_shape(int x, int y, int size, int index, int count);
