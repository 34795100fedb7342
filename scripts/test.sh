#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Sets everything up and runs every test: the normal build, the web page in
# a real browser, the build with AddressSanitizer and UndefinedBehaviorSanitizer,
# and the package builds with GCC and clang. The builds are the presets of
# CMakePresets.json.
set -e
cd "$(dirname "$0")/.."
./scripts/setup.sh --tests
./scripts/build.sh dev
# The web page, its icons from the dev build's program.
TALLYBROOK_HOST_PROGRAM=build/tallybrook ./scripts/build-web.sh
# The page's browser tests, in headless Chromium with Debian's own Python and
# selenium, play the program in real time and mostly wait: their three
# suites run side by side, and beside the builds and tests that follow. Each
# keeps its output in build-web/, printed at the end; a failure fails the
# command there.
/usr/bin/python3 tests/web/page_test.py build-web/site build/tallybrook build-web/test-output \
  > build-web/page-tests.log 2>&1 &
page_tests=$!
/usr/bin/python3 tests/web/app_test.py build-web/site > build-web/app-tests.log 2>&1 &
app_tests=$!
# A class on the school server: the real server of the dev build, the page
# and the teacher's page.
/usr/bin/python3 tests/web/server_page_test.py build-web/site build build-web/test-output \
  > build-web/class-tests.log 2>&1 &
class_tests=$!
trap 'kill $page_tests $app_tests $class_tests 2>/dev/null || true' EXIT
ctest --preset dev
# The school server's tests once more on a real PostgreSQL, a scratch cluster
# that pg_virtualenv makes for them and drops after.
pg_virtualenv -- sh -c 'TALLYBROOK_TEST_POSTGRES="host=$PGHOST port=$PGPORT dbname=$PGDATABASE user=$PGUSER password=$PGPASSWORD" ctest --preset dev -L server'
./scripts/build.sh sanitize
ctest --preset sanitize
# The Debian packages as a packager builds them (Release, the flags of
# dpkg-buildflags, warnings not errors), with both compilers, and no
# warning may show in either build's log. GCC, Debian's own compiler, builds
# what a Debian packager would: the program alone. Clang builds the tests
# too, which run there: the dev and sanitize builds have already built and
# run every test with GCC, so GCC's package build adds only its own
# warnings. Both builds take the web page that the school server serves.
# Then each build's two packages, tallybrook and tallybrook-server: lintian,
# unpacked into a scratch root, checked and played from there.
package_build() {
  log=$1
  shift
  ./scripts/package.sh "$@" "-DTALLYBROOK_WEB_SITE=$(pwd)/build-web/site" > "$log" 2>&1 ||
    { tail -50 "$log"; exit 1; }
  if grep -n "warning:" "$log"; then echo "test.sh: the package build warns ($log)" >&2; exit 1; fi
}
package_build build-package.log
package_build build-package-clang.log --clang -DTALLYBROOK_TESTS=ON
ctest --preset package-clang
./scripts/check_package.sh build-package/*.deb
./scripts/check_package.sh build-package-clang/*.deb
browser_failed=""
browser_suite() {
  status=0
  wait "$2" || status=$?
  echo "== The page's browser tests: $1"
  cat "build-web/$1.log"
  [ "$status" -eq 0 ] || browser_failed="$browser_failed $1"
}
browser_suite page-tests "$page_tests"
browser_suite app-tests "$app_tests"
browser_suite class-tests "$class_tests"
if [ -n "$browser_failed" ]; then echo "test.sh: the page's browser tests failed:$browser_failed" >&2; exit 1; fi
