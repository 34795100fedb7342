#!/bin/sh
# Sets everything up and runs every test: the normal build, then the build
# with AddressSanitizer and UndefinedBehaviorSanitizer.
set -e
cd "$(dirname "$0")/.."
./scripts/setup.sh --web
./scripts/build.sh build
(cd build && ctest --output-on-failure -j "$(nproc)")
# The web page in headless Chromium, with Debian's own Python and selenium.
./scripts/build-web.sh build-web
/usr/bin/python3 tests/web/page_test.py build-web/site build/tallybrook build-web/test-output
./scripts/build.sh build-sanitize -DTALLYBROOK_SANITIZE=ON -DTALLYBROOK_BENCH=OFF
(cd build-sanitize && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j "$(nproc)")
