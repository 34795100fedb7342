#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Refreshes the reference pictures under tests/reference/ after a change to
# the screens made on purpose: builds into build/ (or the directory given),
# runs the whole suite with TALLYBROOK_UPDATE_REFERENCES=1, which writes
# every missing or different reference from the new picture, and removes the
# references no test compares any more. Runs the screen tests (every test
# that compares a picture) of the dev build. Review the changed files with
# `git status tests/reference` and `git diff --stat` before committing.
set -e
cd "$(dirname "$0")/.."
dir=build
./scripts/build.sh dev
used="$dir/test-output/references-used.txt"
mkdir -p "$dir/test-output"
rm -f "$used"
(cd "$dir" && TALLYBROOK_UPDATE_REFERENCES=1 ctest --output-on-failure -j "$(nproc)")
# Only after a whole run that passed is a reference no test used stale.
find tests/reference -name '*.png' | sort | while read -r file; do
    grep -qxF "$file" "$used" || { rm "$file"; echo "reference removed: $file"; }
done
git status --short tests/reference
