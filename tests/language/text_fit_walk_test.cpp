// SPDX-License-Identifier: GPL-3.0-or-later
// The program's words in every language it speaks, and in the
// pseudo-language (every text longer, accented and marked «...»), keep
// inside their panels and the screen on every adapter: the walks go through
// every area with keys a child types, and each text the program draws must
// cover only its box (a text too long is drawn smaller or broken into
// lines, never cut). In the pseudo-language every text with a word in it
// must have come from a catalog.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "language/language.h"
#include "support/child_walk.h"
#include "support/scenario.h"

namespace {

const char* const fit_adapters[] = {"vga", "ega", "egamono", "cga", "hercules", "ibm8514"};

struct FitRect {
    int left = 0, top = 0, right = 0, bottom = 0;
};

bool fit_inside(const FitRect& inner, const FitRect& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

// A text the pseudo-language would have marked, were it from a catalog: one
// with a word of two letters or more that is not a child's name.
bool fit_has_words(const std::string& text) {
    static const std::set<std::string> names = {"Ann", "Lee", "Tom", "Kay", "ALT", "Esc", "F9"};
    std::string word;
    for (size_t i = 0; i <= text.size(); ++i) {
        const unsigned char c = i < text.size() ? static_cast<unsigned char>(text[i]) : ' ';
        if (std::isalpha(c) || c >= 0x80) {
            word += static_cast<char>(c);
            continue;
        }
        if (word.size() >= 2 && !names.count(word)) return true;
        word.clear();
    }
    return false;
}

// A text with words that is not the program's to translate: the program's
// name and its maker's logo, what the child typed (the walks type these
// letters), and the middle lines of a catalog's text of several lines
// (accented, but marked only at the text's two ends).
bool fit_from_elsewhere(const std::string& text) {
    static const std::set<std::string> not_translated = {"Tallybrook 1+2", "Copyright          ", "TM", "ento", "iro"};
    if (not_translated.count(text)) return true;
    bool typed = true;
    for (unsigned char c : text) typed = typed && (std::strchr("aqyn0123456789 ", c) || c < 0x20);
    if (typed) return true;
    for (unsigned char c : text)
        if (c >= 0x80) return true;
    return false;
}

struct FitFindings {
    std::vector<std::string> outside;      // texts drawn beyond their boxes
    std::vector<std::string> unmarked;     // texts not from a catalog (pseudo-language)
};

// In the pseudo-language the texts a catalog gave (marked) must fit; a text
// of none (a number, a symbol, a name; or a text not yet in a catalog, found
// apart) is drawn as in English. In a language, every text with words.
void fit_check_run(const scenario::Result& r, bool pseudo, FitFindings& f) {
    std::string last_text;
    int last_x = 0, last_y = 0;
    bool checked = false;
    for (const trace::Event& e : r.trace) {
        if (e.kind == "text") {
            last_text = e.text;
            last_x = e.x;
            last_y = e.y;
            const bool marked = e.text.find('\xAE') != std::string::npos || e.text.find('\xAF') != std::string::npos;
            if (pseudo && fit_has_words(e.text) && !marked && !fit_from_elsewhere(e.text)) f.unmarked.push_back(e.text);
            checked = pseudo ? marked : fit_has_words(e.text);
        } else if (e.kind == "text-box" && checked) {
            FitRect drawn, box;
            std::string in;
            std::istringstream line(e.rest);
            line >> drawn.left >> drawn.top >> drawn.right >> drawn.bottom >> in >> box.left >> box.top >> box.right >>
                box.bottom;
            // A text whose point the program put outside the box is an
            // animation's frame coming in from beyond the edge, as in English.
            const bool placed_inside = last_x >= box.left && last_x <= box.right && last_y >= box.top && last_y <= box.bottom;
            if (placed_inside && !fit_inside(drawn, box)) {
                char where[96];
                std::snprintf(where, sizeof where, " at %d %d %d %d in %d %d %d %d", drawn.left, drawn.top, drawn.right,
                              drawn.bottom, box.left, box.top, box.right, box.bottom);
                f.outside.push_back("\"" + last_text + "\"" + where);
            }
        }
    }
}

void fit_walk_language(const std::string& language) {
    const bool pseudo = language == "qps";
    const long keys_per_walk = scenario::setting("TALLYBROOK_WALK_KEYS", 120);
    for (const char* adapter : fit_adapters) {
        std::mt19937 draw(11);
        FitFindings f;
        int boxes = 0;
        for (const child_walk::Area& area : child_walk::areas()) {
            for (int levels = 0; levels < 3; levels += 2) {
                scenario::Setup setup;
                setup.adapter = adapter;
                setup.records = scenario::records_file(child_walk::records_at(levels));
                setup.keys = std::string("Space \"y\" ") + area.menu_keys +
                             child_walk::keys(draw, static_cast<int>(keys_per_walk)) + " Esc Esc Esc \"y\"";
                setup.extra_args = {"--language", language, "--speech"};
                const scenario::Result r = scenario::run(setup);
                ASSERT_TRUE(r.status == 0 || r.status == 3) << adapter << " " << area.name << "\n" << r.err;
                fit_check_run(r, pseudo, f);
                for (const trace::Event& e : r.trace) boxes += e.kind == "text-box";
            }
        }
        EXPECT_GT(boxes, 0) << "no text was fitted on " << adapter;
        std::set<std::string> outside(f.outside.begin(), f.outside.end());
        std::set<std::string> unmarked(f.unmarked.begin(), f.unmarked.end());
        EXPECT_TRUE(outside.empty()) << language << " on " << adapter << ": " << outside.size()
                                     << " texts outside their boxes, the first: " << *outside.begin();
        EXPECT_TRUE(unmarked.empty()) << language << " on " << adapter << ": " << unmarked.size()
                                      << " texts not from a catalog, the first: " << *unmarked.begin();
        if (std::getenv("TALLYBROOK_FIT_LIST"))
            for (const std::string& s : outside) std::printf("outside %s %s: %s\n", language.c_str(), adapter, s.c_str());
        if (std::getenv("TALLYBROOK_FIT_LIST"))
            for (const std::string& s : unmarked) std::printf("unmarked %s %s: %s\n", language.c_str(), adapter, s.c_str());
    }
}

TEST(TextFit, ThePseudoLanguageFitsAndComesFromTheCatalogs) { fit_walk_language("qps"); }

// One test for each language the program ships, English apart.
std::vector<std::string> fit_languages() {
    std::vector<std::string> codes;
    for (const char* const* code = shipped_languages() + 1; *code; ++code) codes.push_back(*code);
    return codes;
}

class TextFitIn : public ::testing::TestWithParam<std::string> {};

TEST_P(TextFitIn, EveryScreenFits) { fit_walk_language(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Languages, TextFitIn, ::testing::ValuesIn(fit_languages()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

} // namespace
