// SPDX-License-Identifier: GPL-3.0-or-later
// Converts a Hershey outline file (.jhf) into the C++ table of the Triplex
// stroked font, so that no font file is read when the program runs.
//
//   hershey_to_cpp INPUT.jhf OUTPUT.cpp
//
// Each record of the input is a five-character glyph number, a
// three-character count of coordinate pairs, then the pairs: the first gives
// the left and right bounds, the rest are points, and " R" lifts the pen.
// Coordinates are letters measured from 'R'. A long record may continue on
// the following lines. The records are in character order from the space;
// the first 95 of them become printable ASCII 32 to 126.
//
// The accented letters of the PC character set that names use (bytes 128 to
// 165: e with acute is 130, n with tilde 164) are composed here from their
// base letter and an accent drawn with strokes of the same weight, above the
// letter (below it for the cedilla); the two ligatures join their letters.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr int GLYPHS = 95;
constexpr int PEN_UP = -128;
constexpr int FIRST = 32;
constexpr int LAST = 225;   // the sharp s, the last letter of the PC set that a language needs

struct Glyph {
    int left = 0, right = 0;
    std::vector<std::pair<int, int>> points;  // x == PEN_UP lifts the pen
};

bool fail(const std::string& message) {
    std::cerr << "hershey_to_cpp: " << message << '\n';
    return false;
}

bool read_glyphs(const char* path, std::vector<Glyph>& glyphs) {
    std::ifstream in(path);
    if (!in) return fail(std::string("cannot open ") + path);
    std::string line;
    int line_number = 0;
    while (static_cast<int>(glyphs.size()) < GLYPHS && std::getline(in, line)) {
        ++line_number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.find_first_not_of(' ') == std::string::npos) continue;
        if (line.size() < 8) return fail("short record at line " + std::to_string(line_number));
        int pairs = 0;
        try {
            pairs = std::stoi(line.substr(5, 3));
        } catch (...) {
            return fail("bad count at line " + std::to_string(line_number));
        }
        std::string data = line.substr(8);
        while (static_cast<int>(data.size()) < pairs * 2) {
            std::string more;
            if (!std::getline(in, more)) return fail("record cut short at the end of the file");
            ++line_number;
            if (!more.empty() && more.back() == '\r') more.pop_back();
            data += more;
        }
        if (pairs < 1 || static_cast<int>(data.size()) != pairs * 2)
            return fail("wrong number of coordinates at line " + std::to_string(line_number));

        Glyph g;
        g.left = data[0] - 'R';
        g.right = data[1] - 'R';
        for (int i = 1; i < pairs; ++i) {
            char cx = data[2 * i], cy = data[2 * i + 1];
            if (cx == ' ' && cy == 'R') {
                g.points.emplace_back(PEN_UP, 0);
                continue;
            }
            int x = cx - 'R', y = cy - 'R';
            if (x < -100 || x > 100 || y < -100 || y > 100)
                return fail("coordinate out of range at line " + std::to_string(line_number));
            g.points.emplace_back(x, y);
        }
        // A few records carry empty bounds (the capital J gives "JJ"), which
        // would draw the glyph under the next one: take the ink's extent
        // with the usual two units of space on each side instead.
        if (g.right <= g.left) {
            int lo = 100, hi = -100;
            for (auto [x, y] : g.points) {
                if (x == PEN_UP) continue;
                lo = std::min(lo, x);
                hi = std::max(hi, x);
            }
            if (lo <= hi) {
                g.left = lo - 2;
                g.right = hi + 2;
            }
        }
        glyphs.push_back(std::move(g));
    }
    if (static_cast<int>(glyphs.size()) < GLYPHS)
        return fail("the file holds " + std::to_string(glyphs.size()) + " glyphs, 95 are needed");
    return true;
}

// ---- Composed letters --------------------------------------------------------

enum Accent { ACUTE, GRAVE, CIRCUMFLEX, DIAERESIS, RING, TILDE, CEDILLA, LIGATURE };

struct Composed {
    int byte;        // in the PC character set
    char base;
    Accent accent;
    char second;     // the second letter of a ligature
};

const Composed composed_letters[] = {
    {128, 'C', CEDILLA, 0},    {129, 'u', DIAERESIS, 0},  {130, 'e', ACUTE, 0},
    {131, 'a', CIRCUMFLEX, 0}, {132, 'a', DIAERESIS, 0},  {133, 'a', GRAVE, 0},
    {134, 'a', RING, 0},       {135, 'c', CEDILLA, 0},    {136, 'e', CIRCUMFLEX, 0},
    {137, 'e', DIAERESIS, 0},  {138, 'e', GRAVE, 0},      {139, 'i', DIAERESIS, 0},
    {140, 'i', CIRCUMFLEX, 0}, {141, 'i', GRAVE, 0},      {142, 'A', DIAERESIS, 0},
    {143, 'A', RING, 0},       {144, 'E', ACUTE, 0},      {145, 'a', LIGATURE, 'e'},
    {146, 'A', LIGATURE, 'E'}, {147, 'o', CIRCUMFLEX, 0}, {148, 'o', DIAERESIS, 0},
    {149, 'o', GRAVE, 0},      {150, 'u', CIRCUMFLEX, 0}, {151, 'u', GRAVE, 0},
    {152, 'y', DIAERESIS, 0},  {153, 'O', DIAERESIS, 0},  {154, 'U', DIAERESIS, 0},
    {160, 'a', ACUTE, 0},      {161, 'i', ACUTE, 0},      {162, 'o', ACUTE, 0},
    {163, 'u', ACUTE, 0},      {164, 'n', TILDE, 0},      {165, 'N', TILDE, 0},
    // German's sharp s, as the two letters it stands for, joined.
    {225, 's', LIGATURE, 's'},
};

// Glyph heights: capitals rise to y = -12, small letters to -5; the dot of
// the i sits at -12 to -10. Accents of small letters take y = -11 to -7, as
// high as the dot; those of capitals are flatter, -16 to -13, so that they
// stay within the top of the character cell.
constexpr int SMALL_TOP = -5;
constexpr int SMALL_ACCENT_TOP = -11, SMALL_ACCENT_BOTTOM = -7;
constexpr int CAPITAL_ACCENT_TOP = -16, CAPITAL_ACCENT_BOTTOM = -13;
constexpr int BASELINE = 9;

struct Ink {
    int left = 100, right = -100, top = 100;
};

Ink ink_of(const Glyph& g) {
    Ink ink;
    for (auto [x, y] : g.points) {
        if (x == PEN_UP) continue;
        ink.left = std::min(ink.left, x);
        ink.right = std::max(ink.right, x);
        ink.top = std::min(ink.top, y);
    }
    return ink;
}

using Stroke = std::vector<std::pair<int, int>>;

void add_stroke(Glyph& g, const Stroke& stroke) {
    if (!g.points.empty()) g.points.emplace_back(PEN_UP, 0);
    g.points.insert(g.points.end(), stroke.begin(), stroke.end());
}

// The small letter without what lies above its body (the dot of the i).
Glyph without_dot(const Glyph& g) {
    Glyph out;
    out.left = g.left;
    out.right = g.right;
    Stroke stroke;
    bool above = true;
    auto finish = [&] {
        if (!stroke.empty() && !above) add_stroke(out, stroke);
        stroke.clear();
        above = true;
    };
    for (auto [x, y] : g.points) {
        if (x == PEN_UP) {
            finish();
            continue;
        }
        stroke.emplace_back(x, y);
        if (y >= SMALL_TOP) above = false;
    }
    finish();
    return out;
}

// A dot as the i's: a small square with a cross in it, centred on (x, y).
void add_dot(Glyph& g, int x, int y) {
    add_stroke(g, {{x - 1, y - 1}, {x - 1, y + 1}, {x + 1, y + 1}, {x + 1, y - 1}, {x - 1, y - 1}});
    add_stroke(g, {{x, y - 1}, {x, y + 1}});
    add_stroke(g, {{x - 1, y}, {x + 1, y}});
}

// The accent's strokes over (or under) the ink of the base letter.
void add_accent(Glyph& g, Accent accent, const Ink& ink, bool capital) {
    const int c = (ink.left + ink.right) / 2;
    const int t = capital ? CAPITAL_ACCENT_TOP : SMALL_ACCENT_TOP;
    const int b = capital ? CAPITAL_ACCENT_BOTTOM : SMALL_ACCENT_BOTTOM;
    const int mid = (t + b) / 2;
    switch (accent) {
    case ACUTE:   // a wedge, broad at its top
        add_stroke(g, {{c - 1, b}, {c + 1, t}});
        add_stroke(g, {{c - 1, b}, {c + 2, t}});
        add_stroke(g, {{c - 1, b}, {c + 3, t}});
        break;
    case GRAVE:
        add_stroke(g, {{c + 1, b}, {c - 1, t}});
        add_stroke(g, {{c + 1, b}, {c - 2, t}});
        add_stroke(g, {{c + 1, b}, {c - 3, t}});
        break;
    case CIRCUMFLEX:
        add_stroke(g, {{c - 4, b}, {c, t}, {c + 4, b}});
        add_stroke(g, {{c - 3, b}, {c, t + 1}, {c + 3, b}});
        break;
    case DIAERESIS:
        add_dot(g, c - 3, capital ? t + 1 : mid);
        add_dot(g, c + 3, capital ? t + 1 : mid);
        break;
    case RING:
        add_stroke(g, {{c - 1, t}, {c + 1, t}, {c + 2, t + 1}, {c + 2, b - 1}, {c + 1, b},
                       {c - 1, b}, {c - 2, b - 1}, {c - 2, t + 1}, {c - 1, t}});
        break;
    case TILDE: {   // a wave two units high, kept clear of the letter
        const int hi = capital ? t : t + 1;
        const int lo = hi + 2;
        add_stroke(g, {{c - 5, lo}, {c - 4, hi}, {c - 2, hi}, {c + 2, lo}, {c + 4, lo}, {c + 5, hi}});
        add_stroke(g, {{c - 4, hi + 1}, {c - 2, hi}, {c + 2, hi + 1}, {c + 4, lo}});
        break;
    }
    case CEDILLA:   // a hook under the letter's foot
        add_stroke(g, {{c, BASELINE}, {c + 2, BASELINE + 2}, {c + 1, BASELINE + 4}, {c - 2, BASELINE + 4}});
        add_stroke(g, {{c + 1, BASELINE}, {c + 3, BASELINE + 2}, {c + 2, BASELINE + 4}});
        break;
    case LIGATURE:
        break;
    }
}

// Two letters joined: the second overlaps the first's right side.
Glyph ligature(const Glyph& first, const Glyph& second, bool capital) {
    Glyph g = first;
    const Ink a = ink_of(first);
    const Ink e = ink_of(second);
    const int shift = a.right - e.left - (capital ? 6 : 3);
    Stroke stroke;
    for (auto [x, y] : second.points) {
        if (x == PEN_UP) {
            if (!stroke.empty()) add_stroke(g, stroke);
            stroke.clear();
            continue;
        }
        stroke.emplace_back(x + shift, y);
    }
    if (!stroke.empty()) add_stroke(g, stroke);
    g.right = second.right + shift;
    return g;
}

// The glyphs of bytes FIRST to LAST: ASCII as read, the composed letters, and
// empty glyphs (no ink, no width) for the bytes between.
std::vector<Glyph> all_glyphs(const std::vector<Glyph>& ascii) {
    std::vector<Glyph> out(ascii);
    out.resize(LAST - FIRST + 1);
    for (const Composed& k : composed_letters) {
        const Glyph& base = ascii[static_cast<size_t>(k.base - FIRST)];
        const bool capital = k.base >= 'A' && k.base <= 'Z';
        Glyph g;
        if (k.accent == LIGATURE) {
            g = ligature(base, ascii[static_cast<size_t>(k.second - FIRST)], capital);
        } else {
            g = k.base == 'i' ? without_dot(base) : base;
            add_accent(g, k.accent, ink_of(g), capital);
        }
        out[static_cast<size_t>(k.byte - FIRST)] = std::move(g);
    }
    // Spanish opens a question and an exclamation with the mark turned
    // upside down (bytes 168 and 173): the mark's strokes turned half round
    // about the middle of the capitals' height (y = -12 to 9).
    const auto inverted = [&](char mark) {
        const Glyph& g = ascii[static_cast<size_t>(mark - FIRST)];
        Glyph turned;
        turned.left = -g.right;
        turned.right = -g.left;
        for (auto [x, y] : g.points) turned.points.emplace_back(x == PEN_UP ? PEN_UP : -x, x == PEN_UP ? y : -3 - y);
        return turned;
    };
    out[168 - FIRST] = inverted('?');
    out[173 - FIRST] = inverted('!');
    return out;
}

bool write_table(const char* path, const std::vector<Glyph>& glyphs) {
    std::ofstream out(path);
    if (!out) return fail(std::string("cannot write ") + path);
    out << "// Generated by hershey_to_cpp from the Hershey Roman Triplex outlines. Do not edit.\n"
           "#include \"platform/graphics_fonts.h\"\n\n"
           "namespace pc::detail {\n\n"
           "const int8_t triplex_points[][2] = {\n";
    std::vector<int> first;
    int index = 0;
    for (const Glyph& g : glyphs) {
        first.push_back(index);
        for (auto [x, y] : g.points) {
            out << "    {" << x << ", " << y << "},\n";
            ++index;
        }
    }
    if (index == 0) out << "    {0, 0},\n";
    out << "};\n\nstatic_assert(STROKE_FIRST == " << FIRST << " && STROKE_LAST == " << LAST
        << ", \"the table's bytes\");\n\n"
           "const StrokeGlyph triplex_glyphs[STROKE_LAST - STROKE_FIRST + 1] = {\n";
    for (size_t i = 0; i < glyphs.size(); ++i) {
        const Glyph& g = glyphs[i];
        out << "    {" << g.left << ", " << g.right << ", " << first[i] << ", " << g.points.size()
            << "}, // " << (i + FIRST) << "\n";
    }
    out << "};\n\n} // namespace pc::detail\n";
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: hershey_to_cpp INPUT.jhf OUTPUT.cpp\n";
        return 2;
    }
    std::vector<Glyph> glyphs;
    if (!read_glyphs(argv[1], glyphs)) return 1;
    if (!write_table(argv[2], all_glyphs(glyphs))) {
        std::remove(argv[2]);
        return 1;
    }
    return 0;
}
