#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Sets everything up and runs every test: the normal build, the web page in
# a real browser, the build with AddressSanitizer and UndefinedBehaviorSanitizer,
# and the package build. The builds are the presets of CMakePresets.json.
set -e
cd "$(dirname "$0")/.."
./scripts/setup.sh --tests
./scripts/build.sh dev
ctest --preset dev
# The school server's tests once more on a real PostgreSQL, a scratch cluster
# that pg_virtualenv makes for them and drops after.
pg_virtualenv -- sh -c 'TALLYBROOK_TEST_POSTGRES="host=$PGHOST port=$PGPORT dbname=$PGDATABASE user=$PGUSER password=$PGPASSWORD" ctest --preset dev -L server'
# The web page in headless Chromium, with Debian's own Python and selenium.
# Its browser tests play the program in real time and mostly wait, so they
# run while the sanitizer build compiles; their output follows once both
# are done.
./scripts/build-web.sh
browser_log=build-web/browser-tests.log
(
  /usr/bin/python3 tests/web/page_test.py build-web/site build/tallybrook build-web/test-output &&
  /usr/bin/python3 tests/web/app_test.py build-web/site &&
  # A class on the school server: the real server of the dev build, the
  # page and the teacher's page.
  /usr/bin/python3 tests/web/server_page_test.py build-web/site build build-web/test-output
) > "$browser_log" 2>&1 &
browser_tests=$!
./scripts/build.sh sanitize
browser_status=0
wait "$browser_tests" || browser_status=$?
cat "$browser_log"
if [ "$browser_status" -ne 0 ]; then echo "test.sh: the page's browser tests failed" >&2; exit 1; fi
ctest --preset sanitize
# The Debian package as a packager builds it: clang, Release, the flags of
# dpkg-buildflags, warnings not errors (yet none may show), with the tests
# asked for, and the web page that the school server serves; its tests;
# then lintian, and the package unpacked into a
# scratch root, checked and played from there.
./scripts/package.sh -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DTALLYBROOK_TESTS=ON \
  "-DTALLYBROOK_WEB_SITE=$(pwd)/build-web/site" > build-package.log 2>&1 || { tail -50 build-package.log; exit 1; }
if grep -n "warning:" build-package.log; then echo "test.sh: the clang Release build warns" >&2; exit 1; fi
ctest --preset package
./scripts/check_package.sh build-package/tallybrook_*.deb
