// SPDX-License-Identifier: GPL-3.0-or-later
// The heaviest things the program draws, on a VGA screen.
#include "platform/device.h"
#include "platform/graphics.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace gfx;

namespace {

// Forces the adapter to VGA before initgraph, so DETECT settles on VGA; every benchmark calls this
// first and closegraph last, so each one starts from fresh graphics state.
void start_vga() {
    pc::detail::screen().adapter = VGA;
    int driver = DETECT, mode = 0;
    initgraph(&driver, &mode, "");
}

// A line of text at scale 9 (VGA: 81/40 across, 117/40 down), drawn seven
// times as the heavy text does.
void BM_HeavyTextScale9(benchmark::State& state) {
    start_vga();
    settextstyle(TRIPLEX_FONT, HORIZ_DIR, 0);
    setusercharsize(81, 40, 117, 40);
    settextjustify(CENTER_TEXT, CENTER_TEXT);
    // Seven offsets of up to two pixels left and down: (0,0), (-1,0), (-2,0), (0,1), (0,2),
    // (-2,1), (-2,2), so the line is overdrawn into a bold block of text.
    const int dx[] = {0, -1, -2, 0, 0, -2, -2}, dy[] = {0, 0, 0, 1, 2, 1, 2};
    for (auto _ : state) {
        // The point (320,240) is the middle of the 640x480 VGA screen, so the centred text stays
        // on screen.
        for (int k = 0; k < 7; ++k) outtextxy(320 + dx[k], 240 + dy[k], "Very good, Alexandra");
        // Stops the compiler from treating the drawing's writes to screen memory as dead and
        // dropping them.
        benchmark::ClobberMemory();
    }
    closegraph();
}
BENCHMARK(BM_HeavyTextScale9)->Unit(benchmark::kMicrosecond);

// Sixteen lines at scale 9, each with another name: none of them drawn
// lately, so every one is worked out afresh. The time is for all sixteen.
void BM_TextScale9FirstDrawn(benchmark::State& state) {
    start_vga();
    settextstyle(TRIPLEX_FONT, HORIZ_DIR, 0);
    setusercharsize(81, 40, 117, 40);
    settextjustify(CENTER_TEXT, CENTER_TEXT);
    // The sixteen strings are built before the timed loop, so their building is not part of the
    // time.
    std::vector<std::string> lines;
    for (const char* name : {"Alexandra", "Benjamin", "Charlotte", "Dominic", "Eleanora", "Frederick",
                             "Gwendolyn", "Harrison", "Isabella", "Jonathan", "Katherine", "Leonardo",
                             "Margaret", "Nathaniel", "Octavia", "Penelope"})
        lines.push_back(std::string("Very good, ") + name);
    for (auto _ : state) {
        for (const std::string& line : lines) outtextxy(320, 240, line.c_str());
        benchmark::ClobberMemory();
    }
    closegraph();
}
BENCHMARK(BM_TextScale9FirstDrawn)->Unit(benchmark::kMicrosecond);

// Fills the whole screen, corners 0,0 to 639,479 inclusive, with a solid colour, which is the
// plainest large fill.
void BM_FullScreenBar(benchmark::State& state) {
    start_vga();
    setfillstyle(SOLID_FILL, 9);
    for (auto _ : state) {
        bar(0, 0, 639, 479);
        benchmark::ClobberMemory();
    }
    closegraph();
}
BENCHMARK(BM_FullScreenBar)->Unit(benchmark::kMicrosecond);

void BM_FullScreenPatternBar(benchmark::State& state) {
    start_vga();
    // Covers the same area as the solid bar, so the difference between the two timings is the cost
    // of the pattern fill.
    setfillstyle(INTERLEAVE_FILL, 63);
    for (auto _ : state) {
        bar(0, 0, 639, 479);
        benchmark::ClobberMemory();
    }
    closegraph();
}
BENCHMARK(BM_FullScreenPatternBar)->Unit(benchmark::kMicrosecond);

void BM_PieSliceRadius150(benchmark::State& state) {
    start_vga();
    setcolor(60);
    // A thick outline and a pattern fill together; the slice from 0 to 270 degrees is three
    // quarters of the circle.
    setlinestyle(SOLID_LINE, 0, THICK_WIDTH);
    setfillstyle(INTERLEAVE_FILL, 63);
    for (auto _ : state) {
        pieslice(320, 240, 0, 270, 150);
        benchmark::ClobberMemory();
    }
    closegraph();
}
BENCHMARK(BM_PieSliceRadius150)->Unit(benchmark::kMicrosecond);

void BM_GetAndPutImageStrip(benchmark::State& state) {
    start_vga();
    // Sized once, outside the loop, for the 640x40 strip of rows 200 to 239.
    std::vector<unsigned char> buffer(imagesize(0, 200, 639, 239));
    for (auto _ : state) {
        getimage(0, 200, 639, 239, buffer.data());
        // Put back one row lower, over its own source rows, so each pass shifts the strip down by
        // one row and the next getimage reads the shifted pixels.
        putimage(0, 201, buffer.data(), COPY_PUT);
        benchmark::ClobberMemory();
    }
    closegraph();
}
BENCHMARK(BM_GetAndPutImageStrip)->Unit(benchmark::kMicrosecond);

void BM_GetAndXorImageStrip(benchmark::State& state) {
    start_vga();
    std::vector<unsigned char> buffer(imagesize(0, 200, 639, 239));
    for (auto _ : state) {
        getimage(0, 200, 639, 239, buffer.data());
        // The same strip XORed one row below itself, which takes the XOR path of putimage instead
        // of a plain copy.
        putimage(0, 201, buffer.data(), XOR_PUT);
        benchmark::ClobberMemory();
    }
    closegraph();
}
BENCHMARK(BM_GetAndXorImageStrip)->Unit(benchmark::kMicrosecond);

void BM_CircleRadius150(benchmark::State& state) {
    start_vga();
    setcolor(14);
    // The argument is the line thickness, NORM_WIDTH or THICK_WIDTH, and each gives a separate
    // run.
    setlinestyle(SOLID_LINE, 0, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        circle(320, 240, 150);
        benchmark::ClobberMemory();
    }
    closegraph();
}
BENCHMARK(BM_CircleRadius150)->Arg(NORM_WIDTH)->Arg(THICK_WIDTH)->Unit(benchmark::kMicrosecond);

// Circles of a size not drawn lately (radii 100 to 199 in turn), whose
// outline is worked out afresh rather than taken from those kept.
void BM_CircleFirstOfItsSize(benchmark::State& state) {
    start_vga();
    setcolor(14);
    setlinestyle(SOLID_LINE, 0, static_cast<int>(state.range(0)));
    int k = 0;
    for (auto _ : state) {
        circle(320, 240, 100 + k);
        // A size returns only after a hundred others have been drawn.
        k = (k + 1) % 100;
        benchmark::ClobberMemory();
    }
    closegraph();
}
BENCHMARK(BM_CircleFirstOfItsSize)->Arg(NORM_WIDTH)->Arg(THICK_WIDTH)->Unit(benchmark::kMicrosecond);

// One screenshot of a busy VGA screen (or a two-colour one): the PNG that
// --screenshots writes at every key read.
void BM_Screenshot(benchmark::State& state) {
    // The adapter comes from the argument, VGA or CGA; the later drawing uses getmaxx and getmaxy
    // because the screen size depends on the adapter.
    pc::detail::screen().adapter = static_cast<int>(state.range(0));
    int driver = DETECT, mode = 0;
    initgraph(&driver, &mode, "");
    setfillstyle(INTERLEAVE_FILL, 3);
    bar(0, 0, getmaxx(), getmaxy());
    for (int k = 0; k < 12; ++k) {
        setfillstyle(SOLID_FILL, k + 1);
        setcolor(15 - k);
        // Twelve slices with centres from x 60 to 610 in steps of 50, on rows 120, 210 and 300
        // chosen by k % 3; for example k = 4 is drawn at (260,210).
        pieslice(60 + k * 50, 120 + (k % 3) * 90, 0, 300, 40);
    }
    settextstyle(TRIPLEX_FONT, HORIZ_DIR, 4);
    setcolor(14);
    outtextxy(40, getmaxy() - 80, "How many apples are there?");
    // The file name carries the adapter argument, so the two runs write separate files; the file
    // is removed after the loop.
    const std::string path = "/tmp/tallybrook_bench_" + std::to_string(state.range(0)) + ".png";
    for (auto _ : state) {
        // A failed write marks the run as errored instead of reporting a time.
        if (!pc::detail::write_png(pc::detail::screen(), path)) state.SkipWithError("cannot write");
    }
    std::remove(path.c_str());
    closegraph();
}
BENCHMARK(BM_Screenshot)->Arg(VGA)->Arg(CGA)->Unit(benchmark::kMicrosecond);

} // namespace
