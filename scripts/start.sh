#!/bin/sh
# Installs what playing needs when it is missing, builds the program and
# starts it with the records in the per-user data directory
# (${XDG_DATA_HOME:-~/.local/share}/tallybrook, made on first use).
# Options are passed on to the program (for example --fullscreen).
set -e
cd "$(dirname "$0")/.."
./scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target tallybrook tallybrook_icons -j "$(nproc)"
exec ./build/tallybrook --user-records "$@"
