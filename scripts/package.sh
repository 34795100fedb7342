#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package, as a packager would: the program alone, a
# Release build for /usr with every hardening flag of dpkg-buildflags
# (warnings are not errors), then cpack -G DEB. Writes
# build-package/tallybrook_VERSION_ARCH.deb; arguments go to cmake
# (-DTALLYBROOK_TESTS=ON builds the tests as well).
set -e
cd "$(dirname "$0")/.."
./scripts/setup.sh --package
export DEB_BUILD_MAINT_OPTIONS="${DEB_BUILD_MAINT_OPTIONS:-hardening=+all}"
# CMake takes no preprocessor flags of its own (CPPFLAGS): they go with the
# compiler flags, so that -D_FORTIFY_SOURCE reaches every compilation. The
# flags are given on each configuration, so that a build directory made
# before takes them too; the linker's go to programs and modules alike.
cppflags="$(dpkg-buildflags --get CPPFLAGS)"
ldflags="$(dpkg-buildflags --get LDFLAGS)"
./scripts/build.sh package \
  "-DCMAKE_C_FLAGS=$(dpkg-buildflags --get CFLAGS) $cppflags" \
  "-DCMAKE_CXX_FLAGS=$(dpkg-buildflags --get CXXFLAGS) $cppflags" \
  "-DCMAKE_EXE_LINKER_FLAGS=$ldflags" "-DCMAKE_SHARED_LINKER_FLAGS=$ldflags" \
  "-DCMAKE_MODULE_LINKER_FLAGS=$ldflags" "$@"
(cd build-package && cpack -G DEB >/dev/null)
ls build-package/tallybrook_*.deb
