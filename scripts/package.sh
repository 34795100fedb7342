#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian packages, as a packager would: the program alone, a
# Release build for /usr with every hardening flag of dpkg-buildflags
# (warnings are not errors), then cpack -G DEB. Writes
# build-package/tallybrook_VERSION_ARCH.deb (the program, for a family's
# computer) and, when the school server's libraries are there,
# build-package/tallybrook-server_VERSION_ARCH.deb (the school server).
# GCC, Debian's compiler, builds them; with --clang, clang does, into
# build-package-clang/. Further arguments go to cmake (-DTALLYBROOK_TESTS=ON
# builds the tests as well).
set -e
cd "$(dirname "$0")/.."
preset=package
compiler=g++
if [ "$1" = "--clang" ]; then
  preset=package-clang
  compiler=clang++
  shift
fi
# A build directory that another compiler configured (as this script once
# did with clang) starts afresh: CMake, seeing the compiler changed, would
# drop its cache and with it the preset's settings (Release, /usr).
cache="build-$preset/CMakeCache.txt"
if [ -f "$cache" ] && ! grep -q "^CMAKE_CXX_COMPILER:[A-Z]*=\(.*/\)\?$compiler\$" "$cache"; then
  rm -rf "$cache" "build-$preset/CMakeFiles"
fi
./scripts/setup.sh --package
export DEB_BUILD_MAINT_OPTIONS="${DEB_BUILD_MAINT_OPTIONS:-hardening=+all}"
# CMake takes no preprocessor flags of its own (CPPFLAGS): they go with the
# compiler flags, so that -D_FORTIFY_SOURCE reaches every compilation. The
# flags are given on each configuration, so that a build directory made
# before takes them too; the linker's go to programs and modules alike. The
# linker keeps only the libraries a binary calls (--as-needed, as Debian's
# GCC does of itself and clang does not), so that a package depends on no
# library that its binaries were linked with but never call (zlib, which
# libpng brings along).
cppflags="$(dpkg-buildflags --get CPPFLAGS)"
ldflags="$(dpkg-buildflags --get LDFLAGS) -Wl,--as-needed"
./scripts/build.sh "$preset" \
  "-DCMAKE_C_FLAGS=$(dpkg-buildflags --get CFLAGS) $cppflags" \
  "-DCMAKE_CXX_FLAGS=$(dpkg-buildflags --get CXXFLAGS) $cppflags" \
  "-DCMAKE_EXE_LINKER_FLAGS=$ldflags" "-DCMAKE_SHARED_LINKER_FLAGS=$ldflags" \
  "-DCMAKE_MODULE_LINKER_FLAGS=$ldflags" "$@"
# The packages of an earlier run go first, so that only this run's are left.
rm -f "build-$preset"/*.deb
(cd "build-$preset" && cpack -G DEB >/dev/null)
ls "build-$preset"/*.deb
