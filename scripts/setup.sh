#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages that are missing: by default those that
# building and playing need; with --package also what making the Debian
# package needs; with --tests also those that the tests and the package
# checks need (the web page's among them); with --web what building the web
# page needs. --list prints the packages instead of installing them.
set -e
# The message catalogs: gettext's tools (xgettext, msgfmt) and libgettextpo,
# with which the build turns them into tables.
PLAY_PACKAGES="build-essential cmake ninja-build pkg-config libsdl2-dev libpng-dev libespeak-ng-dev hershey-fonts-data console-setup-linux gettext libgettextpo-dev"
# The school server (tallybrook-server) is built with the package and the
# tests; playing does not need it.
SERVER_PACKAGES="libcpp-httplib-dev nlohmann-json3-dev libsodium-dev libqrencode-dev libsqlite3-dev libpq-dev"
PACKAGE_PACKAGES="file $SERVER_PACKAGES"
TEST_PACKAGES="ccache libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth x11-utils clang appstream desktop-file-utils lintian chromium poppler-utils $SERVER_PACKAGES postgresql postgresql-common"
# The web page: its build (Emscripten) and the browser its tests drive.
WEB_PACKAGES="emscripten chromium chromium-driver python3-selenium"

PACKAGES="$PLAY_PACKAGES"
extra=""
list=""
for arg in "$@"; do
  case "$arg" in
    --package) extra="$extra $PACKAGE_PACKAGES" ;;
    --tests) extra="$extra $PACKAGE_PACKAGES $TEST_PACKAGES $WEB_PACKAGES" ;;
    --web) extra="$extra $WEB_PACKAGES" ;;
    --list) list=yes ;;
    *) echo "usage: $0 [--package] [--tests] [--web] [--list]" >&2; exit 2 ;;
  esac
done
PACKAGES="$PLAY_PACKAGES $extra"
if [ -n "$list" ]; then
  echo $PACKAGES
  exit 0
fi

missing=""
for p in $PACKAGES; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  echo "Installing:$missing"
  if [ "$(id -u)" -eq 0 ]; then SUDO=""; else SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q || true
  $SUDO apt-get install -y -q $missing
fi
# The web page's voice comes from the npm registry: npm comes with some
# builds of Node.js, and is Debian's package "npm" otherwise.
case " $PACKAGES " in
  *" emscripten "*)
    if ! command -v npm >/dev/null 2>&1; then
      if [ "$(id -u)" -eq 0 ]; then SUDO=""; else SUDO="sudo"; fi
      DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q npm
    fi ;;
esac
