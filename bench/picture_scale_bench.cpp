// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop window's sharp scaling of one frame, on the sizes a laptop
// gives (the window's frame is drawn at most at the screen's refresh rate).
#include "platform/desktop/desktop.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

void BM_SharpScaleFrame(benchmark::State& state) {
    const int source_w = static_cast<int>(state.range(0)), source_h = static_cast<int>(state.range(1));
    const int dest_w = static_cast<int>(state.range(2)), dest_h = static_cast<int>(state.range(3));
    std::vector<uint32_t> source(static_cast<size_t>(source_w * source_h));
    for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<uint32_t>(i * 2654435761u) & 0xffffff;
    std::vector<uint32_t> dest(static_cast<size_t>(dest_w * dest_h));
    pc::detail::SharpScaler scaler;
    for (auto _ : state) {
        scaler.scale(source.data(), source_w, source_h, dest.data(), dest_w, dest_h);
        benchmark::DoNotOptimize(dest.data());
    }
}
BENCHMARK(BM_SharpScaleFrame)
    ->Args({640, 480, 1024, 768})    // VGA on 1366x768
    ->Args({640, 480, 1200, 900})    // VGA on 1600x900
    ->Args({640, 350, 1024, 768})    // EGA on 1366x768
    ->Unit(benchmark::kMillisecond);

} // namespace
