#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the build-time tools (font converters, icon cutter) for this
# machine into build-tools/, once; every build of the program uses them.
set -e
cd "$(dirname "$0")/.."
if [ ! -f build-tools/build.ninja ]; then
  cmake -S tools -B build-tools -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build build-tools >/dev/null
