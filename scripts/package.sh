#!/bin/sh
# Builds the Debian package, as a packager would: a Release build with the
# flags of dpkg-buildflags (warnings are not errors), then cpack -G DEB.
# Writes BUILD_DIR/tallybrook_VERSION_ARCH.deb (BUILD_DIR: build-package, or
# the first argument); further arguments go to cmake.
set -e
cd "$(dirname "$0")/.."
./scripts/setup.sh --package
dir="${1:-build-package}"
[ $# -gt 0 ] && shift
CFLAGS="$(dpkg-buildflags --get CFLAGS)" CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS)" \
CPPFLAGS="$(dpkg-buildflags --get CPPFLAGS)" LDFLAGS="$(dpkg-buildflags --get LDFLAGS)" \
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DTALLYBROOK_WERROR=OFF -DTALLYBROOK_BENCH=OFF "$@" >/dev/null
cmake --build "$dir" -j "$(nproc)"
(cd "$dir" && cpack -G DEB >/dev/null)
ls "$dir"/tallybrook_*.deb
