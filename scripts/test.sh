#!/bin/sh
# Sets everything up and runs every test: the normal build, then the build
# with AddressSanitizer and UndefinedBehaviorSanitizer.
set -e
cd "$(dirname "$0")/.."
./scripts/setup.sh --tests
./scripts/build.sh build
(cd build && ctest --output-on-failure -j "$(nproc)")
./scripts/build.sh build-sanitize -DTALLYBROOK_SANITIZE=ON -DTALLYBROOK_BENCH=OFF
(cd build-sanitize && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j "$(nproc)")
