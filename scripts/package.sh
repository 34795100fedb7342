#!/bin/sh
# Builds the Debian package, as a packager would: a Release build with the
# flags of dpkg-buildflags (warnings are not errors), then cpack -G DEB.
# Writes build-package/tallybrook_VERSION_ARCH.deb; arguments go to cmake.
set -e
cd "$(dirname "$0")/.."
./scripts/setup.sh --package
CFLAGS="$(dpkg-buildflags --get CFLAGS)" CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS)" \
CPPFLAGS="$(dpkg-buildflags --get CPPFLAGS)" LDFLAGS="$(dpkg-buildflags --get LDFLAGS)" \
  ./scripts/build.sh package "$@"
(cd build-package && cpack -G DEB >/dev/null)
ls build-package/tallybrook_*.deb
