#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Instructions per call of the drawing routines the benchmarks exercise,
# counted by callgrind (steady on a busy machine, where the times of
# bench/graphics_bench.cpp wander): the inclusive count of every call of the
# routine, over the number of calls (enough calls that the first one's
# one-time costs, such as the loader binding symbols, hardly count).
#
# Usage: bench/instructions.sh [BENCH_PROGRAM]   (default build/tallybrook_bench)
set -e
cd "$(dirname "$0")/.."
bench=$(realpath "${1:-build/tallybrook_bench}")
command -v valgrind >/dev/null || { echo "valgrind is needed" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# benchmark filter, routine (as callgrind names it), label
measure() {
    valgrind --tool=callgrind --compress-strings=no --compress-pos=no \
        --callgrind-out-file="$work/out" "$bench" --benchmark_filter="$1" \
        --benchmark_min_time=0.5 >/dev/null 2>"$work/log" || { cat "$work/log" >&2; return 1; }
    python3 - "$work/out" "$2" "$3" <<'PY'
import sys
path, routine, label = sys.argv[1:4]
calls = cost = 0
lines = open(path, errors="replace").read().split("\n")
for i, line in enumerate(lines):
    if line.startswith("cfn=") and line[4:].split("(")[0].strip() == routine:
        if i + 2 < len(lines) and lines[i + 1].startswith("calls="):
            calls += int(lines[i + 1].split()[0][6:])
            cost += int(lines[i + 2].split()[1])
print("  %-40s %10.0f instructions per call (%d calls)" % (label, cost / calls if calls else 0, calls))
PY
}

measure '^BM_HeavyTextScale9$' 'gfx::outtextxy' 'heavy text, scale 9 (one of its 7 strings)'
measure '^BM_TextScale9FirstDrawn$' 'gfx::outtextxy' 'text, scale 9, first drawn (one of 16)'
measure '^BM_CircleRadius150/1$' 'gfx::circle' 'circle radius 150, drawn again, thin'
measure '^BM_CircleRadius150/3$' 'gfx::circle' 'circle radius 150, drawn again, thick'
measure '^BM_CircleFirstOfItsSize/1$' 'gfx::circle' 'circle radius 100-199, first drawn, thin'
measure '^BM_CircleFirstOfItsSize/3$' 'gfx::circle' 'circle radius 100-199, first drawn, thick'
measure '^BM_PieSliceRadius150$' 'gfx::pieslice' 'pie slice radius 150'
measure '^BM_Screenshot/9$' 'pc::detail::write_png' 'screenshot, VGA'
measure '^BM_Screenshot/1$' 'pc::detail::write_png' 'screenshot, CGA'
