#!/bin/sh
# Builds into build/ (or the directory given) with the options given after it.
set -e
cd "$(dirname "$0")/.."
dir="${1:-build}"
[ $# -gt 0 ] && shift
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALLYBROOK_WERROR=ON -DTALLYBROOK_TESTS=ON "$@" >/dev/null
cmake --build "$dir" -j "$(nproc)"
