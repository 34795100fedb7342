#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks a built Debian package without installing it: lintian (pedantic)
# finds no error, no warning and no lost hardening; unpacked into a scratch
# root, its files are where a desktop looks for them, the desktop entry and
# the AppStream metadata validate, it depends on the libraries the program
# uses, and the unpacked program plays a short headless session with its
# records in a scratch home directory.
set -e
deb="${1:?usage: check_package.sh tallybrook_VERSION_ARCH.deb}"
deb=$(realpath "$deb")
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT

# Lintian's informational tags are shown too; the hardening ones fail the
# check like errors and warnings (the package's own overrides are honoured).
status=0
lintian --pedantic --display-info --fail-on error,warning "$deb" >"$root/lintian.txt" 2>/dev/null || status=$?
cat "$root/lintian.txt"
if [ "$status" -ne 0 ]; then echo "check_package: lintian found errors or warnings ($status)" >&2; exit 1; fi
# Lintian's fortify tag judges a binary by the checked glibc calls it makes:
# the school server, C++ alone built by clang, makes none (clang does not
# fortify glibc's calls from C++), though every file of it was compiled with
# -D_FORTIFY_SOURCE. For that binary the build's own compile lines are read
# instead: every one of them must carry the flag.
grep "hardening-" "$root/lintian.txt" >"$root/hardening.txt" || true
build=$(dirname "$deb")
if grep -qx "I: tallybrook: hardening-no-fortify-functions \[usr/bin/tallybrook-server\]" "$root/hardening.txt" &&
   [ -f "$build/build.ninja" ]; then
  server_lines=$(grep -A3 -E "^build src/(server|records|platform)/CMakeFiles/(tb_server|tallybrook-server|tb_records_data|tb_platform_shared)\.dir/" "$build/build.ninja" | grep "FLAGS = ")
  if [ -n "$server_lines" ] && ! printf '%s\n' "$server_lines" | grep -v -q -- "-D_FORTIFY_SOURCE=[23]"; then
    echo "check_package: tallybrook-server makes no checked call, and each of its files was compiled with -D_FORTIFY_SOURCE"
    grep -v "hardening-no-fortify-functions \[usr/bin/tallybrook-server\]" "$root/hardening.txt" >"$root/hardening-left.txt" || true
    mv "$root/hardening-left.txt" "$root/hardening.txt"
  fi
fi
if [ -s "$root/hardening.txt" ]; then echo "check_package: the binaries lost hardening" >&2; exit 1; fi

dpkg -x "$deb" "$root"
module=$(cd "$root" && ls usr/lib/*/tallybrook/tallybrook-window.so usr/lib/tallybrook/tallybrook-window.so 2>/dev/null | head -1)
[ -n "$module" ] || { echo "check_package: the window module is missing" >&2; exit 1; }
# A private module needs no ldconfig run from maintainer scripts.
for script in postinst postrm triggers; do
  if dpkg-deb -I "$deb" "$script" >/dev/null 2>&1; then
    echo "check_package: the package has a $script" >&2; exit 1
  fi
done

for f in usr/bin/tallybrook "$module" \
         usr/share/applications/org.tallybrook.tallybrook.desktop \
         usr/share/metainfo/org.tallybrook.tallybrook.metainfo.xml \
         usr/share/man/man6/tallybrook.6.gz \
         usr/share/doc/tallybrook/README.md usr/share/doc/tallybrook/NOTICE usr/share/doc/tallybrook/TLYB.DOC \
         usr/share/doc/tallybrook/copyright usr/share/doc/tallybrook/changelog.gz \
         usr/share/doc/tallybrook/screenshots/main-menu.png \
         usr/share/doc/tallybrook/doc/keys.md usr/share/doc/tallybrook/doc/school-server.md \
         usr/share/icons/hicolor/16x16/apps/tallybrook.png usr/share/icons/hicolor/48x48/apps/tallybrook.png \
         usr/share/icons/hicolor/256x256/apps/tallybrook.png \
         usr/bin/tallybrook-server usr/share/man/man8/tallybrook-server.8.gz lib/systemd/system/tallybrook-server.service; do
  [ -f "$root/$f" ] || { echo "check_package: $f is missing" >&2; exit 1; }
done
desktop-file-validate "$root/usr/share/applications/org.tallybrook.tallybrook.desktop"
appstreamcli validate --no-net --pedantic "$root/usr/share/metainfo/org.tallybrook.tallybrook.metainfo.xml"
# The copyright file carries the font acknowledgements of NOTICE.
for words in "GPL-3+" "/usr/share/common-licenses/GPL-3" "originally created by Dr." "Dmitry Bolkhovityanov"; do
  grep -qF "$words" "$root/usr/share/doc/tallybrook/copyright" ||
    { echo "check_package: the copyright file lacks \"$words\"" >&2; exit 1; }
done

depends=$(dpkg-deb -f "$deb" Depends)
for lib in libsdl2 libpng16 libc6 libstdc++6 libsodium libpq5 libqrencode libcpp-httplib libsqlite3; do
  case "$depends" in *"$lib"*) ;; *) echo "check_package: Depends lacks $lib: $depends" >&2; exit 1 ;; esac
done
for p in $(echo "$depends" | tr ',' '\n' | sed 's/[ (].*//;s/^ *//'); do
  case "$p" in *-dev|libgtest*|libbenchmark*) echo "check_package: depends on $p" >&2; exit 1 ;; esac
done

# A child signs in for the first time, opens a sub-menu, goes back and leaves.
cd "$root"
mkdir home
printf '%s\n' 'Space "Ann" Enter "Lee" Enter "y" Space "2" Esc Esc "y"' > keys.txt
status=0
HOME="$root/home" XDG_DATA_HOME="" ./usr/bin/tallybrook --headless --user-records --keys keys.txt --trace trace.txt || status=$?
records="home/.local/share/tallybrook/TLYBRECS.DAT"
if [ "$status" -ne 0 ] || ! grep -q "exit 0" trace.txt || ! grep -q Ann "$records"; then
  echo "check_package: the installed program did not play its session (status $status)" >&2
  tail -5 trace.txt >&2 || true
  exit 1
fi
# The unpacked program opens its window through its window module (SDL's
# dummy drivers stand in for a display and a sound device): still running
# after three seconds, waiting for keys, with nothing on standard error.
status=0
HOME="$root/home" XDG_DATA_HOME="" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
  timeout 3 ./usr/bin/tallybrook --user-records 2>window.err || status=$?
if [ "$status" -ne 124 ] || [ -s window.err ]; then
  echo "check_package: the installed program did not open its window (status $status)" >&2
  cat window.err >&2
  exit 1
fi
echo "check_package: $(basename "$deb") is good ($(dpkg-deb -f "$deb" Installed-Size) KiB installed; Depends: $depends)"
