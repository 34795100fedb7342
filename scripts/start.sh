#!/bin/sh
# Installs what is missing, builds the program, creates the records file in the
# per-user data directory when there is none, and starts the program there.
# Options are passed on to the program (for example --fullscreen).
set -e
cd "$(dirname "$0")/.."
root=$(pwd)
./scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target tallybrook -j "$(nproc)"
data="${XDG_DATA_HOME:-$HOME/.local/share}/tallybrook"
mkdir -p "$data"
cd "$data"
[ -e TLYBRECS.DAT ] || "$root/build/tallybrook" --new-records
exec "$root/build/tallybrook" "$@"
