#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what playing needs when it is missing, builds the program and
# starts it with the records in the per-user data directory
# (${XDG_DATA_HOME:-~/.local/share}/tallybrook, made on first use).
# Options are passed on to the program (for example --fullscreen).
set -e
cd "$(dirname "$0")/.."
./scripts/setup.sh
./scripts/build-tools.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALLYBROOK_HOST_TOOLS="$(pwd)/build-tools" >/dev/null
cmake --build build --target tallybrook tallybrook_icons
exec ./build/tallybrook --user-records "$@"
