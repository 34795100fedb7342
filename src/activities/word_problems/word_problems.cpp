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
#include "language/language.h"
#include "platform/speech.h"
#include "platform/graphics.h"
#include "platform/speaker_clock.h"
#include "shell/session_state.h"

// The English words of the things, which name them to the stories: the
// words shown are in each story's own sentences (below).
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

// The sentences of the stories, each whole, with the thing's word written in
// it: one set of sentences for each thing counted, so that a language whose
// words change with the thing (a question word that agrees with it, as the
// Spanish "cuantos crayones" and "cuantas canicas" do, or a word that takes
// another form after a number than after "how many") writes every sentence
// with its thing as a whole. The sentences that count take their forms from
// the number (tr_plural). One shared sentence with the thing as its context
// would not do: a counted sentence needs its plural forms and its thing at
// once, and a text has either a context or plural forms.
enum StorySentence { HAS, TOGETHER, HAVE, HAD, GAVE, LEFT };
using StorySentences = const char* (*)(StorySentence, unsigned long);

const char* crayons_sentence(StorySentence s, unsigned long n) {
    switch (s) {
    // TRANSLATORS: a word problem's first sentence (in an addition also its second): {1} is a
    // child's name, {2} a number from 1 to 15, by which the form is chosen. English says
    // "crayons" for every number, 1 too. Each thing the stories count has its own
    // sentences: write the thing's word into each, in the form the sentence needs.
    case HAS: return tr_plural("{1} has {2} crayons.", "{1} has {2} crayons.", n);
    // TRANSLATORS: an addition's question, after the two children's sentences; {1} and {2},
    // their names, are there for a language that says them here (English does not).
    case TOGETHER: return tr("How many crayons do they have together?");
    // TRANSLATORS: the question of "times as many": {1} is the second child's name.
    case HAVE: return tr("How many crayons does {1} have?");
    // TRANSLATORS: a subtraction's first sentence: {1} is a child's name, {2} a number from 2
    // to 25, by which the form is chosen.
    case HAD: return tr_plural("{1} had {2} crayons.", "{1} had {2} crayons.", n);
    // TRANSLATORS: a subtraction's second sentence (without a full stop on the screen): {1}
    // gives {2} things, a number from 2 to 25 by which the form is chosen, to {3}.
    case GAVE: return tr_plural("{1} gave {2} crayons to {3}", "{1} gave {2} crayons to {3}", n);
    // TRANSLATORS: a subtraction's question: {1} is the child who gave some away.
    default: return tr("How many crayons does {1} have left?");
    }
}

const char* candies_sentence(StorySentence s, unsigned long n) {
    switch (s) {
    // TRANSLATORS: the stories about candies: each sentence as for crayons.
    case HAS: return tr_plural("{1} has {2} candies.", "{1} has {2} candies.", n);
    case TOGETHER: return tr("How many candies do they have together?");
    case HAVE: return tr("How many candies does {1} have?");
    case HAD: return tr_plural("{1} had {2} candies.", "{1} had {2} candies.", n);
    case GAVE: return tr_plural("{1} gave {2} candies to {3}", "{1} gave {2} candies to {3}", n);
    default: return tr("How many candies does {1} have left?");
    }
}

const char* marbles_sentence(StorySentence s, unsigned long n) {
    switch (s) {
    // TRANSLATORS: the stories about marbles: each sentence as for crayons.
    case HAS: return tr_plural("{1} has {2} marbles.", "{1} has {2} marbles.", n);
    case TOGETHER: return tr("How many marbles do they have together?");
    case HAVE: return tr("How many marbles does {1} have?");
    case HAD: return tr_plural("{1} had {2} marbles.", "{1} had {2} marbles.", n);
    case GAVE: return tr_plural("{1} gave {2} marbles to {3}", "{1} gave {2} marbles to {3}", n);
    default: return tr("How many marbles does {1} have left?");
    }
}

const char* pencils_sentence(StorySentence s, unsigned long n) {
    switch (s) {
    // TRANSLATORS: the stories about pencils: each sentence as for crayons.
    case HAS: return tr_plural("{1} has {2} pencils.", "{1} has {2} pencils.", n);
    case TOGETHER: return tr("How many pencils do they have together?");
    case HAVE: return tr("How many pencils does {1} have?");
    case HAD: return tr_plural("{1} had {2} pencils.", "{1} had {2} pencils.", n);
    case GAVE: return tr_plural("{1} gave {2} pencils to {3}", "{1} gave {2} pencils to {3}", n);
    default: return tr("How many pencils does {1} have left?");
    }
}

const char* stickers_sentence(StorySentence s, unsigned long n) {
    switch (s) {
    // TRANSLATORS: the stories about stickers: each sentence as for crayons.
    case HAS: return tr_plural("{1} has {2} stickers.", "{1} has {2} stickers.", n);
    case TOGETHER: return tr("How many stickers do they have together?");
    case HAVE: return tr("How many stickers does {1} have?");
    case HAD: return tr_plural("{1} had {2} stickers.", "{1} had {2} stickers.", n);
    case GAVE: return tr_plural("{1} gave {2} stickers to {3}", "{1} gave {2} stickers to {3}", n);
    default: return tr("How many stickers does {1} have left?");
    }
}

const char* puppets_sentence(StorySentence s, unsigned long n) {
    switch (s) {
    // TRANSLATORS: the stories about puppets: each sentence as for crayons.
    case HAS: return tr_plural("{1} has {2} puppets.", "{1} has {2} puppets.", n);
    case TOGETHER: return tr("How many puppets do they have together?");
    case HAVE: return tr("How many puppets does {1} have?");
    case HAD: return tr_plural("{1} had {2} puppets.", "{1} had {2} puppets.", n);
    case GAVE: return tr_plural("{1} gave {2} puppets to {3}", "{1} gave {2} puppets to {3}", n);
    default: return tr("How many puppets does {1} have left?");
    }
}

const char* pens_sentence(StorySentence s, unsigned long n) {
    switch (s) {
    // TRANSLATORS: the stories about pens: each sentence as for crayons.
    case HAS: return tr_plural("{1} has {2} pens.", "{1} has {2} pens.", n);
    case TOGETHER: return tr("How many pens do they have together?");
    case HAVE: return tr("How many pens does {1} have?");
    case HAD: return tr_plural("{1} had {2} pens.", "{1} had {2} pens.", n);
    case GAVE: return tr_plural("{1} gave {2} pens to {3}", "{1} gave {2} pens to {3}", n);
    default: return tr("How many pens does {1} have left?");
    }
}

const char* books_sentence(StorySentence s, unsigned long n) {
    switch (s) {
    // TRANSLATORS: the stories about books: each sentence as for crayons.
    case HAS: return tr_plural("{1} has {2} books.", "{1} has {2} books.", n);
    case TOGETHER: return tr("How many books do they have together?");
    case HAVE: return tr("How many books does {1} have?");
    case HAD: return tr_plural("{1} had {2} books.", "{1} had {2} books.", n);
    case GAVE: return tr_plural("{1} gave {2} books to {3}", "{1} gave {2} books to {3}", n);
    default: return tr("How many books does {1} have left?");
    }
}

const char* pastels_sentence(StorySentence s, unsigned long n) {
    switch (s) {
    // TRANSLATORS: the stories about pastels: each sentence as for crayons.
    case HAS: return tr_plural("{1} has {2} pastels.", "{1} has {2} pastels.", n);
    case TOGETHER: return tr("How many pastels do they have together?");
    case HAVE: return tr("How many pastels does {1} have?");
    case HAD: return tr_plural("{1} had {2} pastels.", "{1} had {2} pastels.", n);
    case GAVE: return tr_plural("{1} gave {2} pastels to {3}", "{1} gave {2} pastels to {3}", n);
    default: return tr("How many pastels does {1} have left?");
    }
}

const char* posters_sentence(StorySentence s, unsigned long n) {
    switch (s) {
    // TRANSLATORS: the stories about posters: each sentence as for crayons.
    case HAS: return tr_plural("{1} has {2} posters.", "{1} has {2} posters.", n);
    case TOGETHER: return tr("How many posters do they have together?");
    case HAVE: return tr("How many posters does {1} have?");
    case HAD: return tr_plural("{1} had {2} posters.", "{1} had {2} posters.", n);
    case GAVE: return tr_plural("{1} gave {2} posters to {3}", "{1} gave {2} posters to {3}", n);
    default: return tr("How many posters does {1} have left?");
    }
}

// The second sentence of "times as many", the same for every thing: it
// does not name it.
const char* times_as_many_sentence(unsigned long n) {
    // TRANSLATORS: a word problem's second sentence, said of the things of the sentence before
    // it, whichever they are: {1} is a child's name, {2} a number from 2 to 6, by which the
    // form is chosen. English says it the same way for every number.
    return tr_plural("{1} has {2} times as many.", "{1} has {2} times as many.", n);
}

// In the order of word_problem_objects.
const StorySentences story_sentences[WORD_OBJECT_COUNT] = {
    crayons_sentence, candies_sentence, marbles_sentence, pencils_sentence, stickers_sentence,
    puppets_sentence, pens_sentence,    books_sentence,   pastels_sentence, posters_sentence,
};

// The thing's place in word_problem_objects; -1 for a word not there.
int object_index(const char* object) {
    for (int i = 0; i < WORD_OBJECT_COUNT; ++i)
        if (std::strcmp(object, word_problem_objects[i]) == 0) return i;
    return -1;
}

// A number as the plural forms count it.
unsigned long count_of(int16_t n) { return n < 0 ? 0 : static_cast<unsigned long>(n); }

// What a word problem says aloud: the story's three sentences as they are
// shown, and the try-again words (the praise's "Yes!" is said with the
// cheer that follows it).
enum WordProblemSpoken { SAY_STORY, SAY_TRY_AGAIN };
const char* const word_problem_spoken[] = {
    // TRANSLATORS: read aloud: the three sentences of a word problem, one after the other.
    N_("{1} {2} {3}"),
    N_("Try again."),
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
    ask_spoken(tr(word_problem_spoken[SAY_STORY]), sentences[0], sentences[1], sentences[2]);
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
    gfx::outtextxy(session.max_x / 70 * 40, y, tr("Yes!"));
    cheer_marquee(session.max_x / 2, session.max_y / 10 * 9, 5, "pick", pc::rand() % 3 + 1, tr("Yes!"));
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
    compose(s.equation, a, sign, b, " = ", answer);

    const int thing = object_index(o);
    if (thing < 0) {
        // A word the table does not hold (none comes from the menus) has no
        // sentences of its own: it is put into the English ones as it is.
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
        return;
    }

    const StorySentences sentence = story_sentences[thing];
    switch (kind) {
    case WORD_SUBTRACT:
        compose_spoken(s.sentence1, sizeof s.sentence1, sentence(HAD, count_of(s.a)), n1, a);
        compose_spoken(s.sentence2, sizeof s.sentence2, sentence(GAVE, count_of(s.b)), n1, b, n2);
        compose_spoken(s.sentence3, sizeof s.sentence3, sentence(LEFT, 0), n1);
        break;
    case WORD_TIMES:
        compose_spoken(s.sentence1, sizeof s.sentence1, sentence(HAS, count_of(s.a)), n1, a);
        compose_spoken(s.sentence2, sizeof s.sentence2, times_as_many_sentence(count_of(s.b)), n2, b);
        compose_spoken(s.sentence3, sizeof s.sentence3, sentence(HAVE, 0), n2);
        break;
    default:
        compose_spoken(s.sentence1, sizeof s.sentence1, sentence(HAS, count_of(s.a)), n1, a);
        compose_spoken(s.sentence2, sizeof s.sentence2, sentence(HAS, count_of(s.b)), n2, b);
        compose_spoken(s.sentence3, sizeof s.sentence3, sentence(TOGETHER, 0), n1, n2);
        break;
    }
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
    // TRANSLATORS: beside the answer box of a word problem, which stands at about a third of
    // the screen's width: keep it short.
    gfx::outtextxy(1, unit_y * 6, tr("Answer ="));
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
    gfx::outtextxy(message_x, y, tr("Try again."));
    say_spoken(tr(word_problem_spoken[SAY_TRY_AGAIN]));
    draw_answer_box();
    const int second = read_answer(x, y, story.answer, typed);
    gfx::setcolor(0);
    set_text_scale(4);
    gfx::outtextxy(message_x, y, tr("Try again."));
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
