#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The message catalogs: extracts every marked text of the program (tr,
# tr_context, tr_plural, N_) into po/tallybrook.pot with xgettext, and merges
# it into each language's po/LANG.po with msgmerge. With --check it changes
# nothing: it fails when the template is not the one the sources make, or
# when a catalog does not pass `msgfmt --check`, and prints each catalog's
# statistics.
set -e
cd "$(dirname "$0")/.."
check=""
[ "$1" = "--check" ] && check=1
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
find src -name '*.cpp' -o -name '*.h' | LC_ALL=C sort > "$tmp/files"
xgettext --from-code=UTF-8 --language=C++ --keyword= --keyword=tr --keyword=tr_context:1c,2 \
  --keyword=tr_plural:1,2 --keyword=N_ --add-comments=TRANSLATORS: --add-location=file --sort-by-file \
  --package-name=tallybrook --msgid-bugs-address=developers@tallybrook.invalid \
  --files-from="$tmp/files" -o "$tmp/tallybrook.pot"
# The date of extraction is the only line that changes by itself.
strip_date() { grep -v '^"POT-Creation-Date:' "$1"; }
touch "$tmp/a"
[ -f po/tallybrook.pot ] && strip_date po/tallybrook.pot > "$tmp/a"
strip_date "$tmp/tallybrook.pot" > "$tmp/b"
if ! cmp -s "$tmp/a" "$tmp/b"; then
  if [ -n "$check" ]; then
    echo "po/tallybrook.pot is not what the sources make: run scripts/update-po.sh" >&2
    diff "$tmp/a" "$tmp/b" | head -20 >&2
    exit 1
  fi
  cp "$tmp/tallybrook.pot" po/tallybrook.pot
fi
for lang in $(grep -v '^#' po/LINGUAS); do
  if [ -z "$check" ]; then
    msgmerge --quiet --update --backup=none --no-fuzzy-matching po/$lang.po po/tallybrook.pot
  fi
  printf '%s: ' "$lang"
  msgfmt --check --statistics -o /dev/null po/$lang.po
done
