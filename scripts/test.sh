#!/bin/sh
# Sets everything up and runs every test: the normal build, the build with
# AddressSanitizer and UndefinedBehaviorSanitizer, and the package build.
set -e
cd "$(dirname "$0")/.."
./scripts/setup.sh --tests
./scripts/build.sh build
(cd build && ctest --output-on-failure -j "$(nproc)")
# The web page in headless Chromium, with Debian's own Python and selenium.
./scripts/build-web.sh build-web
/usr/bin/python3 tests/web/page_test.py build-web/site build/tallybrook build-web/test-output
./scripts/build.sh build-sanitize -DTALLYBROOK_SANITIZE=ON -DTALLYBROOK_BENCH=OFF
(cd build-sanitize && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j "$(nproc)")
# The Debian package as a packager builds it: clang, Release, the flags of
# dpkg-buildflags, warnings not errors (yet none may show); its tests; then
# the package unpacked into a scratch root, checked and played from there.
./scripts/package.sh build-package -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DTALLYBROOK_TESTS=ON \
  > build-package.log 2>&1 || { tail -50 build-package.log; exit 1; }
if grep -n "warning:" build-package.log; then echo "test.sh: the clang Release build warns" >&2; exit 1; fi
(cd build-package && ctest --output-on-failure -j "$(nproc)")
./scripts/check_package.sh build-package/tallybrook_*.deb
