// SPDX-License-Identifier: GPL-3.0-or-later
#include "records/activity_table.h"

#include "language/language.h"

// The labels are marked for the catalogs and translated where they are
// shown; the records' history keeps them in English, as data.
const char activity_labels[ACTIVITY_ROWS][ACTIVITY_LABEL_SIZE] = {
    // TRANSLATORS: an activity's name, a row of the activity graph in the small font, with the
    // level's number after it: about 15 letters at most.
    N_("Counting"),
    // TRANSLATORS: an activity's name on the activity graph: about 15 letters at most.
    N_("Add"),
    // TRANSLATORS: an activity's name on the activity graph: about 15 letters at most.
    N_("Subtract"),
    // TRANSLATORS: an activity's name on the activity graph: about 15 letters at most.
    N_("Multiply"),
    // TRANSLATORS: an activity's name on the activity graph: about 15 letters at most.
    N_("More or Less"),
    // TRANSLATORS: an activity's name on the activity graph: about 15 letters at most.
    N_("Tell Time"),
    // TRANSLATORS: an activity's name on the activity graph (the word problems that add):
    // about 15 letters at most.
    N_("Word Problems +"),
    // TRANSLATORS: an activity's name on the activity graph (the word problems that subtract):
    // about 15 letters at most.
    N_("Word Problems -"),
    // TRANSLATORS: an activity's name on the activity graph (the word problems that multiply):
    // about 15 letters at most.
    N_("Word Problems x"),
};

const int16_t activity_top_levels[ACTIVITY_ROWS] = {5, 9, 7, 4, 5, 4, 4, 4, 3};
