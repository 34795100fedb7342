// SPDX-License-Identifier: GPL-3.0-or-later
// Graphics library: an indexed framebuffer with the drawing routines the
// program's screens are written with. Colour numbers are taken by their low
// four bits; on the two-colour adapters any non-zero colour is foreground.
//
// Coordinates are screen pixels, (0, 0) top-left. Everything is clipped to
// the screen. Angles are degrees counterclockwise from the positive x axis.
#pragma once

#include <cstdint>

namespace gfx {

// Adapter (driver) numbers as initgraph reports them.
enum Driver : int {
    DETECT = 0,
    CGA = 1,
    MCGA = 2,
    EGA = 3,
    EGA64 = 4,
    EGAMONO = 5,
    IBM8514 = 6,
    HERCMONO = 7,
    ATT400 = 8,
    VGA = 9,
    PC3270 = 10,
};

// Results of graphresult().
enum GraphResult : int {
    grOk = 0,
    grNoInitGraph = -1,
    grNotDetected = -2,
    grFileNotFound = -3,
    grInvalidDriver = -4,
    grNoLoadMem = -5,
    grNoScanMem = -6,
    grNoFloodMem = -7,
    grFontNotFound = -8,
    grNoFontMem = -9,
    grInvalidMode = -10,
    grError = -11,
    grIOerror = -12,
    grInvalidFont = -13,
    grInvalidFontNum = -14,
};

enum Color : int {
    BLACK = 0, BLUE, GREEN, CYAN, RED, MAGENTA, BROWN, LIGHTGRAY,
    DARKGRAY, LIGHTBLUE, LIGHTGREEN, LIGHTCYAN, LIGHTRED, LIGHTMAGENTA, YELLOW, WHITE,
};

enum FillPattern : int {
    EMPTY_FILL = 0,      // background colour
    SOLID_FILL = 1,      // fill colour
    LINE_FILL = 2,       // ---
    LTSLASH_FILL = 3,    // ///
    SLASH_FILL = 4,      // /// thick
    BKSLASH_FILL = 5,    // \\\ thick
    LTBKSLASH_FILL = 6,  // \\\ .
    HATCH_FILL = 7,      // light hatch
    XHATCH_FILL = 8,     // heavy cross hatch
    INTERLEAVE_FILL = 9, // interleaving lines
    WIDE_DOT_FILL = 10,  // widely spaced dots
    CLOSE_DOT_FILL = 11, // closely spaced dots
};

enum LineStyle : int { SOLID_LINE = 0, DOTTED_LINE = 1, CENTER_LINE = 2, DASHED_LINE = 3 };
enum LineWidth : int { NORM_WIDTH = 1, THICK_WIDTH = 3 };

enum Font : int { DEFAULT_FONT = 0, TRIPLEX_FONT = 1 };
enum Direction : int { HORIZ_DIR = 0, VERT_DIR = 1 };
enum HorizJustify : int { LEFT_TEXT = 0, CENTER_TEXT = 1, RIGHT_TEXT = 2 };
enum VertJustify : int { BOTTOM_TEXT = 0, /* CENTER_TEXT = 1 */ TOP_TEXT = 2 };

enum PutOp : int { COPY_PUT = 0, XOR_PUT = 1, OR_PUT = 2, AND_PUT = 3, NOT_PUT = 4 };

struct ArcCoords {
    int x, y;           // centre
    int xstart, ystart; // start point
    int xend, yend;     // end point
};

struct TextSettings {
    int font, direction, charsize, horiz, vert;
};

struct LineSettings {
    int linestyle;
    unsigned upattern;
    int thickness;
};

struct FillSettings {
    int pattern, color;
};

// Registration of the built-in drivers and font: no file is read at run
// time. Returns the number registered, or a negative graphresult code.
int registerdriver(int driver);
int registerfont(int font);

// Starts graphics. With *driver == DETECT the adapter chosen by the backend
// settings is reported in *driver and its highest mode in *mode.
void initgraph(int* driver, int* mode, const char* path);
int graphresult();                 // last error, then reset to grOk
const char* grapherrormsg(int code);
int getmaxx();
int getmaxy();
int getgraphmode();
void setgraphmode(int mode);       // back to graphics: clears, resets settings
void restorecrtmode();             // to the 80x25 text screen
void closegraph();
void cleardevice();
void clearviewport();

void setcolor(int color);
int getcolor();
void setfillstyle(int pattern, int color);
void getfillsettings(FillSettings* settings);
void setlinestyle(int style, unsigned pattern, int thickness);
void getlinesettings(LineSettings* settings);

void settextstyle(int font, int direction, int charsize);
void setusercharsize(int multx, int divx, int multy, int divy);
void settextjustify(int horiz, int vert);
void gettextsettings(TextSettings* settings);
int textwidth(const char* text);
int textheight(const char* text);
void outtextxy(int x, int y, const char* text);

// Texts that must fit their places (the program's words in another
// language): while on, a text wider than its box is drawn smaller or broken
// into lines at its spaces, and the trace (only then) follows each text
// line with the rectangle it covers and its box ("text-box L T R B in L T R
// B"). A box is a panel noted with addtextbox, the latest one around the
// text's point, or else the screen; clearing the screen forgets them. Off by
// default, and the English screens never fit anything.
void settextfitting(bool on);
void addtextbox(int left, int top, int right, int bottom);
void cleartextboxes();

void moveto(int x, int y);
int getx();
int gety();
void lineto(int x, int y);
void linerel(int dx, int dy);
void line(int x1, int y1, int x2, int y2);
void rectangle(int left, int top, int right, int bottom);
void bar(int left, int top, int right, int bottom);
void bar3d(int left, int top, int right, int bottom, int depth, int topflag);
void circle(int x, int y, int radius);
void arc(int x, int y, int stangle, int endangle, int radius);
void getarccoords(ArcCoords* coords);
void pieslice(int x, int y, int stangle, int endangle, int radius);
void putpixel(int x, int y, int color);
unsigned getpixel(int x, int y);

// Images: a header with the size, then the pixels.
unsigned imagesize(int left, int top, int right, int bottom);
void getimage(int left, int top, int right, int bottom, void* buffer);
void putimage(int left, int top, const void* buffer, int op);

} // namespace gfx
