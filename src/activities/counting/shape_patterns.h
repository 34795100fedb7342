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

// Draws shape current_shape with its left edge at x and its base on y:
// solid while index < count, the dotted choice of the slot otherwise.
void draw_pattern_shape(int x, int y, int size, int index, int count);
