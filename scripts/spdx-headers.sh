#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Puts the licence's SPDX identifier at the top of every source file of the
# project's own (C and C++, JavaScript, CSS, CMake, shell and Python) that
# does not carry one yet: first line, or the line after a "#!" line. Running
# it again changes nothing; run it after adding files. Arguments: the
# folders to go through (by default every folder of sources).
set -e
cd "$(dirname "$0")/.."
spdx="SPDX-License-Identifier: GPL-3.0-or-later"
[ $# -gt 0 ] || set -- src tools tests bench web scripts cmake CMakeLists.txt
find "$@" -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.c' -o -name '*.js' -o -name '*.css' \
    -o -name '*.cmake' -o -name 'CMakeLists.txt' -o -name '*.sh' -o -name '*.py' \) | sort |
while IFS= read -r file; do
  head -n 3 "$file" | grep -q "SPDX-License-Identifier:" && continue
  case "$file" in
    *.css) line="/* $spdx */" ;;
    *.cpp|*.h|*.c|*.js) line="// $spdx" ;;
    *) line="# $spdx" ;;
  esac
  if head -n 1 "$file" | grep -q '^#!'; then
    { head -n 1 "$file"; echo "$line"; tail -n +2 "$file"; } > "$file.spdx"
  else
    { echo "$line"; cat "$file"; } > "$file.spdx"
  fi
  # The file keeps its own permission bits (scripts stay executable).
  cat "$file.spdx" > "$file"
  rm -f "$file.spdx"
  echo "$file"
done
