#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds one of the builds of CMakePresets.json: dev (the default; into
# build/), sanitize (build-sanitize/), package (build-package/) or
# package-clang (build-package-clang/); further arguments go to cmake's
# configuration. The web page: scripts/build-web.sh.
set -e
cd "$(dirname "$0")/.."
preset="${1:-dev}"
[ $# -gt 0 ] && shift
./scripts/build-tools.sh
cmake --preset "$preset" "$@" >/dev/null
cmake --build --preset "$preset"
