#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the web page into build-web/site/: the program compiled with
# Emscripten (tallybrook.js, tallybrook.wasm) and the page's own files.
# Installs what is missing first. Serve the folder from any static web host,
# or try it with scripts/serve-web.sh.
set -e
cd "$(dirname "$0")/.."
./scripts/setup.sh --web
# Debian's Emscripten runs its JavaScript tools with Debian's node modules.
export NODE_PATH="${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs:/usr/lib/nodejs"
# The page's icons come from the title screen of the program built for this
# machine: TALLYBROOK_HOST_PROGRAM names one already built (the test command
# gives the dev build's), else build-tools/program/ is built for it.
host_program="$TALLYBROOK_HOST_PROGRAM"
if [ -z "$host_program" ]; then
  ./scripts/build-tools.sh --program
  host_program=build-tools/program/tallybrook
else
  ./scripts/build-tools.sh
fi
emcmake cmake --preset web "-DTALLYBROOK_HOST_PROGRAM=$(realpath "$host_program")" >/dev/null
cmake --build --preset web
echo "The page is in build-web/site/"
