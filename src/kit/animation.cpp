// SPDX-License-Identifier: GPL-3.0-or-later
// Feedback animations: the stepping cheer marquee and the floating text.
#include "kit/animation.h"

#include <cstring>

#include "kit/screen.h"
#include "kit/sound.h"
#include "kit/spoken.h"
#include "language/language.h"
#include "platform/graphics.h"
#include "platform/speech.h"
#include "platform/speaker_clock.h"
#include "shell/session_state.h"

// The cheers, each repeated up to three times in a line that jumps across
// the screen after a right answer.
const char cheer_words[5][7] = {
    // TRANSLATORS: a cheer after a right answer, shown up to three times in a line: one short word.
    N_("Go!"),
    // TRANSLATORS: a cheer after a right answer, shown up to three times in a line: one short word.
    N_("Yes!"),
    // TRANSLATORS: a cheer after a right answer, shown up to three times in a line: one short word.
    N_("Okay!"),
    // TRANSLATORS: a cheer after a right answer, shown up to three times in a line: one short word.
    N_("Yay!"),
    // TRANSLATORS: a cheer after a right answer, shown up to three times in a line: one short word.
    N_("Good!"),
};

namespace {

constexpr int MARQUEE_SIZE = 25;  // at most 24 characters

// Appends as much of `piece` as fits; the marquee text never grows past
// its buffer, whatever word and count the caller passes.
void append(char (&text)[MARQUEE_SIZE], const char* piece) {
    std::strncat(text, piece, MARQUEE_SIZE - 1 - std::strlen(text));
}

} // namespace

// A cheer word ("pick" chooses one of cheer_words) or the caller's word,
// repeated count times, jumps seven times to the right with rising beeps.
void cheer_marquee(int x, int y, int size, const char* word, int count, const char* said_before) {
    pc::srand(static_cast<unsigned>(pc::time_of_day()));
    int k = pc::rand() % 5;
    bool pick = std::strcmp(word, "pick") == 0;

    char text[MARQUEE_SIZE] = {};
    for (int n = 0; n < count; ++n) {
        append(text, pick ? tr(cheer_words[k]) : word);
        append(text, " ");
    }

    if (said_before != nullptr && pc::speech_on()) {
        char sentence[SPOKEN_SIZE];
        compose_spoken(sentence, sizeof sentence, "{1} {2}", said_before, text);
        pc::say(sentence);
    } else {
        pc::say(text);
    }

    int step = (session.max_x - x) / 7;
    set_text_scale(size);
    gfx::settextjustify(gfx::LEFT_TEXT, gfx::CENTER_TEXT);
    int marquee_colour = session.fg_color;
    if (session.color_mode == 1) {
        marquee_colour = pc::rand() % 6 + 57;
        gfx::setcolor(marquee_colour);
    }
    double pause = count == 1 && pick ? 7 : 4;
    for (int i = 0; i <= 6; ++i) {
        int xi = x + i * step;
        gfx::outtextxy(xi, y, text);
        wait_ms(session.speed_factor * pause);
        beep(880 + 80 * i, 40);
        gfx::setcolor(0);
        gfx::outtextxy(xi, y, text);
        gfx::setcolor(marquee_colour);
    }
    gfx::settextjustify(gfx::CENTER_TEXT, gfx::CENTER_TEXT);
    gfx::setcolor(session.fg_color);
}

// The text is erased where it stands and drifts up and to the right in
// fourteen steps, with rising beeps, ending erased.
void float_away_text(int x, int y, const char* text) {
    gfx::setcolor(0);
    gfx::outtextxy(x, y, text);
    gfx::setcolor(session.fg_color);
    for (int i = 0; i <= 13; ++i) {
        x = x + session.unit_x / 5;
        y = y - session.unit_y / 7;
        gfx::outtextxy(x, y, text);
        wait_ms(session.speed_factor * 1);
        gfx::setcolor(0);
        gfx::outtextxy(x, y, text);
        gfx::setcolor(session.fg_color);
        beep(500 + 20 * i, 30);
    }
}
