// SPDX-License-Identifier: GPL-3.0-or-later
// Word problems: addition ("... do they have together?"), subtraction
// ("... have left?") and times as many.
#include "activities/word_problems/word_problems.h"

#include <cstdio>
#include <cstring>

#include "kit/animation.h"
#include "kit/entry.h"
#include "kit/screen.h"
#include "kit/sound.h"
#include "kit/spoken.h"
#include "platform/speech.h"
#include "platform/graphics.h"
#include "platform/speaker_clock.h"
#include "shell/session_state.h"

const char word_problem_objects[WORD_OBJECT_COUNT][WORD_OBJECT_SIZE] = {
    "crayons", "candies", "marbles", "pencils", "stickers",
    "puppets", "pens", "books", "pastels", "posters",
};

namespace {

// A number drawn as rand() % span + low.
int16_t draw(int span, int low) { return static_cast<int16_t>(pc::rand() % span + low); }

// Appends pieces to a text, never past its end.
template <int N>
void append(char (&text)[N], const char* piece) {
    std::strncat(text, piece, N - 1 - std::strlen(text));
}

template <int N, typename... Pieces>
void compose(char (&text)[N], const Pieces*... pieces) {
    text[0] = 0;
    (append(text, pieces), ...);
}

// What a word problem says aloud: the story's three sentences as they are
// shown, and the try-again words (the praise's "Yes!" is said with the
// cheer that follows it).
enum WordProblemSpoken { SAY_STORY, SAY_TRY_AGAIN };
const char* const word_problem_spoken[] = {
    "{1} {2} {3}",
    "Try again.",
};

// The story read aloud; a sentence shown without its full stop is given one,
// so the voice pauses between the sentences.
void ask_story(const WordStory& story) {
    if (!pc::speech_on()) return;
    char sentences[3][SPOKEN_SIZE / 2];
    const char* const shown[3] = {story.sentence1, story.sentence2, story.sentence3};
    for (int i = 0; i < 3; ++i) {
        std::snprintf(sentences[i], sizeof sentences[i], "%s", shown[i]);
        const size_t n = std::strlen(sentences[i]);
        const char last = n > 0 ? sentences[i][n - 1] : '.';
        if (last != '.' && last != '?' && last != '!' && n + 1 < sizeof sentences[i]) {
            sentences[i][n] = '.';
            sentences[i][n + 1] = '\0';
        }
    }
    ask_spoken(word_problem_spoken[SAY_STORY], sentences[0], sentences[1], sentences[2]);
}

// The answer box around the entry point.
void draw_answer_box() {
    const int unit_y = session.unit_y;
    gfx::setlinestyle(gfx::SOLID_LINE, 0, gfx::THICK_WIDTH);
    gfx::rectangle(session.max_x / 70 * 16, unit_y * 5 + unit_y / 3, session.max_x / 70 * 24,
                   unit_y * 7 - unit_y / 4);
}

void erase_text(int x, int y, const char* text) {
    gfx::setcolor(0);
    gfx::outtextxy(x, y, text);
    gfx::setcolor(session.fg_color);
}

// Blinks the question mark, reads up to three characters and, when the
// answer is 0, insists on a single digit. Returns the number typed.
int read_answer(int x, int y, int16_t answer, char* buffer) {
    set_text_scale(6);
    blink_cursor_until_key(x - session.max_x / 100, y, pc::WANT_NUMBER);
    read_number_entry(x, y, 0, 2, buffer);
    if (answer == 0) read_one_digit(buffer, x, y, 6);
    return typed_number(buffer);
}

void praise(int x, int y, const char* typed) {
    beep(880, 40);
    ++session.set_right;
    draw_bold_text(x, y, 0, typed);
    set_color_if_color(pc::rand() % 7 + 57);
    gfx::outtextxy(session.max_x / 70 * 40, y, "Yes!");
    cheer_marquee(session.max_x / 2, session.max_y / 10 * 9, 5, "pick", pc::rand() % 3 + 1, "Yes!");
    gfx::setcolor(session.fg_color);
}

} // namespace

void draw_word_numbers(int level, int kind, int16_t* a, int16_t* b) {
    *a = 0;
    *b = 0;
    if (level <= 0) return;
    const int row = level >= 4 ? 4 : level;
    switch (kind) {
    case WORD_ADD:
        switch (row) {
        case 1: *a = draw(3, 2); *b = draw(3, 2); break;
        case 2: *a = draw(5, 2); *b = draw(5, 2); break;
        case 3: *a = draw(8, 2); *b = draw(8, 2); break;
        default: *a = draw(14, 2); *b = draw(13, 2); break;
        }
        break;
    case WORD_SUBTRACT:
        switch (row) {
        case 1: *a = draw(5, 2); *b = draw(5, 2); break;
        case 2: *a = draw(8, 2); *b = draw(8, 2); break;
        case 3: *a = draw(14, 2); *b = draw(14, 2); break;
        default: *a = draw(24, 2); *b = draw(24, 2); break;
        }
        if (*a < *b) {
            int16_t t = *a;
            *a = *b;
            *b = t;
        }
        break;
    case WORD_TIMES:
        switch (row) {
        case 1: *a = draw(3, 2); *b = draw(2, 2); break;
        case 2: *a = draw(4, 1); *b = draw(4, 2); break;
        default: *a = draw(5, 1); *b = draw(5, 2); break;
        }
        break;
    default:
        break;
    }
}

void build_word_story(int kind, const char* n1, const char* n2, const char* o, WordStory* story) {
    WordStory& s = *story;
    char a[8], b[8], answer[8];
    const char* sign = " + ";
    switch (kind) {
    case WORD_SUBTRACT:
        s.answer = static_cast<int16_t>(s.a - s.b);
        sign = " - ";
        break;
    case WORD_TIMES:
        s.answer = static_cast<int16_t>(s.a * s.b);
        sign = " x ";
        break;
    default:
        s.answer = static_cast<int16_t>(s.a + s.b);
        break;
    }
    std::snprintf(a, sizeof a, "%d", s.a);
    std::snprintf(b, sizeof b, "%d", s.b);
    std::snprintf(answer, sizeof answer, "%d", s.answer);

    switch (kind) {
    case WORD_SUBTRACT:
        compose(s.sentence1, n1, " had ", a, " ", o, ".");
        compose(s.sentence2, n1, " gave ", b, " ", o, " to ", n2);
        compose(s.sentence3, "How many ", o, " does ", n1, " have left?");
        break;
    case WORD_TIMES:
        compose(s.sentence1, n1, " has ", a, " ", o, ".");
        compose(s.sentence2, n2, " has ", b, " times as many.");
        compose(s.sentence3, "How many ", o, " does ", n2, " have?");
        break;
    default:
        compose(s.sentence1, n1, " has ", a, " ", o, ".");
        compose(s.sentence2, n2, " has ", b, " ", o, ".");
        compose(s.sentence3, "How many ", o, " do they have together?");
        break;
    }
    compose(s.equation, a, sign, b, " = ", answer);
}

void run_word_problem(int level, int kind, const char* name_a, const char* name_b, const char* object) {
    gfx::clearviewport();
    pc::srand(static_cast<unsigned>(pc::time_of_day()));
    WordStory story;
    draw_word_numbers(static_cast<int16_t>(level), static_cast<int16_t>(kind), &story.a, &story.b);
    build_word_story(static_cast<int16_t>(kind), name_a, name_b, object, &story);

    draw_title_tab(60);
    gfx::settextjustify(gfx::LEFT_TEXT, gfx::CENTER_TEXT);
    set_text_scale(4);
    session.unit_y = static_cast<int16_t>(session.max_y / 10);
    const int unit_y = session.unit_y;
    const int x = session.max_x / 70 * 20;
    const int y = unit_y * 6 - unit_y / 8;
    const int message_x = session.max_x / 70 * 40;

    gfx::outtextxy(1, unit_y * 2, story.sentence1);
    gfx::outtextxy(1, unit_y * 3, story.sentence2);
    gfx::outtextxy(1, unit_y * 4, story.sentence3);
    gfx::outtextxy(1, unit_y * 6, "Answer =");
    draw_answer_box();
    ask_story(story);

    // Three characters and the terminator: the entry's limit of 2.
    char typed[4] = {};
    if (read_answer(x, y, story.answer, typed) == story.answer) {
        praise(x, y, typed);
        return;
    }

    beep(187, 40);
    erase_text(x, y, typed);
    set_text_scale(4);
    gfx::outtextxy(message_x, y, "Try again.");
    say_spoken(word_problem_spoken[SAY_TRY_AGAIN]);
    draw_answer_box();
    const int second = read_answer(x, y, story.answer, typed);
    gfx::setcolor(0);
    set_text_scale(4);
    gfx::outtextxy(message_x, y, "Try again.");
    set_text_scale(6);
    gfx::setcolor(session.fg_color);
    if (second == story.answer) {
        praise(x, y, typed);
        return;
    }

    beep(187, 40);
    // A second try that filled the entry is still drawn: out with it first.
    erase_text(x, y, typed);
    draw_answer_box();
    gfx::settextjustify(gfx::LEFT_TEXT, gfx::CENTER_TEXT);
    set_text_scale(6);
    draw_bold_text(session.max_x / 70 * 3, unit_y * 8, 0, story.equation);
    gfx::settextjustify(gfx::CENTER_TEXT, gfx::CENTER_TEXT);
    char answer[8];
    std::snprintf(answer, sizeof answer, "%d", story.answer);
    draw_bold_text(x, y, 0, answer);
    wait_space_bar(3);
}
