#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the build-time tools (font converters, icon cutter) for this
# machine into build-tools/, once; every build of the program uses them.
# With --program also the program itself for this machine, in
# build-tools/program/: a build for another machine (the web page) takes its
# icons from this program's title screen, shown headless. It is built as the
# dev build builds it, so the compiler cache shares the objects.
set -e
cd "$(dirname "$0")/.."
if [ ! -f build-tools/build.ninja ]; then
  cmake -S tools -B build-tools -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build build-tools >/dev/null
if [ "$1" = "--program" ]; then
  if [ ! -f build-tools/program/build.ninja ]; then
    cmake -S . -B build-tools/program -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DTALLYBROOK_WERROR=ON -DTALLYBROOK_TESTS=OFF -DTALLYBROOK_BENCH=OFF \
      -DTALLYBROOK_HOST_TOOLS="$PWD/build-tools" >/dev/null
  fi
  cmake --build build-tools/program --target tallybrook >/dev/null
fi
