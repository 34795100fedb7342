#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks the built Debian packages without installing them: tallybrook (the
# program, for a family's computer) and tallybrook-server (the school
# server), one or both. For each, lintian (pedantic) finds no error, no
# warning and no lost hardening, and there are no maintainer scripts.
# Unpacked into a scratch root, the program's files are where a desktop
# looks for them, the desktop entry and the AppStream metadata validate, it
# depends on the libraries the program uses and on none of the server's, and
# the unpacked program plays a short headless session with its records in a
# scratch home directory. The server's package holds the server, its manual
# page and its systemd unit, which the program's does not, depends on no
# graphics library, and the unpacked server serves the page it holds (when
# it was built with one). Given both, the two share no file, so that one
# computer can have both installed.
set -e
[ $# -gt 0 ] || { echo "usage: check_package.sh tallybrook_VERSION_ARCH.deb [tallybrook-server_VERSION_ARCH.deb]" >&2; exit 2; }
root=$(mktemp -d)
server_pid=""
trap '[ -z "$server_pid" ] || kill "$server_pid" 2>/dev/null || true; rm -rf "$root"' EXIT
fail() { echo "check_package: $*" >&2; exit 1; }

# The libraries of the school server, which a family's computer needs none of.
server_libraries="libpq libcpp-httplib libqrencode libsodium libsqlite3 libssl openssl libcrypto libbrotli"
# The names of the packages a Depends field names, one a line.
depended_on() { echo "$1" | tr -s ',|' '\n' | sed 's/^ *//;s/[ (].*//' | grep -v '^$'; }

# Lintian: its informational tags are shown too; the hardening ones fail the
# check like errors and warnings (the package's own overrides are honoured).
lint() {
  deb=$1 package=$2 out=$3
  status=0
  lintian --pedantic --display-info --fail-on error,warning "$deb" >"$out/lintian.txt" 2>/dev/null || status=$?
  cat "$out/lintian.txt"
  [ "$status" -eq 0 ] || fail "lintian found errors or warnings in $package ($status)"
  # Lintian's fortify tag judges a binary by the checked glibc calls it
  # makes: the school server, C++ alone built by clang, makes none (clang
  # does not fortify glibc's calls from C++), though every file of it was
  # compiled with -D_FORTIFY_SOURCE. For that binary the build's own compile
  # lines are read instead: every one of them must carry the flag.
  grep "hardening-" "$out/lintian.txt" >"$out/hardening.txt" || true
  build=$(dirname "$deb")
  if grep -qx "I: tallybrook-server: hardening-no-fortify-functions \[usr/bin/tallybrook-server\]" "$out/hardening.txt" &&
     [ -f "$build/build.ninja" ]; then
    server_lines=$(grep -A3 -E "^build src/(server|records|platform)/CMakeFiles/(tb_server|tallybrook-server|tb_records_data|tb_platform_shared)\.dir/" "$build/build.ninja" | grep "FLAGS = ")
    if [ -n "$server_lines" ] && ! printf '%s\n' "$server_lines" | grep -v -q -- "-D_FORTIFY_SOURCE=[23]"; then
      echo "check_package: tallybrook-server makes no checked call, and each of its files was compiled with -D_FORTIFY_SOURCE"
      grep -v "hardening-no-fortify-functions \[usr/bin/tallybrook-server\]" "$out/hardening.txt" >"$out/hardening-left.txt" || true
      mv "$out/hardening-left.txt" "$out/hardening.txt"
    fi
  fi
  [ ! -s "$out/hardening.txt" ] || fail "the binaries of $package lost hardening"
}

# What every package has: its copyright file, with the font acknowledgements
# of NOTICE, and its changelog in its own document folder; no maintainer
# script (a private module needs no ldconfig run); no dependency on a
# development or test package, nor on a library that none of its binaries
# calls (dpkg-shlibdeps, which made the Depends, says so of such a library;
# it reads the package unpacked in debian/PACKAGE beside a control file).
common() {
  deb=$1 package=$2 out=$3
  unpacked="$out/debian/$package"
  for script in postinst postrm preinst prerm triggers; do
    if dpkg-deb -I "$deb" "$script" >/dev/null 2>&1; then fail "$package has a $script"; fi
  done
  [ -f "$unpacked/usr/share/doc/$package/changelog.gz" ] || fail "$package has no changelog"
  for words in "GPL-3+" "/usr/share/common-licenses/GPL-3" "originally created by Dr." "Dmitry Bolkhovityanov"; do
    grep -qF "$words" "$unpacked/usr/share/doc/$package/copyright" ||
      fail "the copyright file of $package lacks \"$words\""
  done
  for p in $(depended_on "$(dpkg-deb -f "$deb" Depends)"); do
    case "$p" in *-dev|libgtest*|libbenchmark*) fail "$package depends on $p" ;; esac
  done
  binaries=""
  for f in $(cd "$out" && find "debian/$package/usr/bin" "debian/$package/usr/lib" -type f 2>/dev/null); do
    [ "$(head -c 4 "$out/$f" | tail -c 3)" != ELF ] || binaries="$binaries $f"
  done
  [ -n "$binaries" ] || fail "$package holds no binary"
  : >"$out/debian/control"
  # shellcheck disable=SC2086 # the binaries' paths hold no space
  (cd "$out" && dpkg-shlibdeps -O $binaries) >/dev/null 2>"$out/shlibdeps.txt" ||
    { cat "$out/shlibdeps.txt" >&2; fail "dpkg-shlibdeps failed on $package"; }
  if grep "useless dependency" "$out/shlibdeps.txt" >&2; then
    fail "$package depends on a library that its binaries do not call"
  fi
}

# The files of the school server, which the program's package leaves out.
server_files="usr/bin/tallybrook-server usr/share/man/man8/tallybrook-server.8.gz lib/systemd/system/tallybrook-server.service"

check_program() {
  deb=$1 unpacked=$2
  module=$(cd "$unpacked" && ls usr/lib/*/tallybrook/tallybrook-window.so usr/lib/tallybrook/tallybrook-window.so 2>/dev/null | head -1)
  [ -n "$module" ] || fail "the window module is missing"
  for f in usr/bin/tallybrook "$module" \
           usr/share/applications/org.tallybrook.tallybrook.desktop \
           usr/share/metainfo/org.tallybrook.tallybrook.metainfo.xml \
           usr/share/man/man6/tallybrook.6.gz \
           usr/share/doc/tallybrook/README.md usr/share/doc/tallybrook/NOTICE usr/share/doc/tallybrook/TLYB.DOC \
           usr/share/doc/tallybrook/screenshots/main-menu.png \
           usr/share/doc/tallybrook/doc/keys.md usr/share/doc/tallybrook/doc/school-server.md \
           usr/share/icons/hicolor/16x16/apps/tallybrook.png usr/share/icons/hicolor/48x48/apps/tallybrook.png \
           usr/share/icons/hicolor/256x256/apps/tallybrook.png; do
    [ -f "$unpacked/$f" ] || fail "$f is missing from tallybrook"
  done
  for f in $server_files usr/share/tallybrook/site; do
    [ ! -e "$unpacked/$f" ] || fail "tallybrook holds the school server's $f"
  done
  desktop-file-validate "$unpacked/usr/share/applications/org.tallybrook.tallybrook.desktop"
  appstreamcli validate --no-net --pedantic "$unpacked/usr/share/metainfo/org.tallybrook.tallybrook.metainfo.xml"

  depends=$(dpkg-deb -f "$deb" Depends)
  for lib in libsdl2 libpng16 libc6 libstdc++6; do
    case "$depends" in *"$lib"*) ;; *) fail "the Depends of tallybrook lacks $lib: $depends" ;; esac
  done
  for p in $(depended_on "$depends"); do
    for lib in $server_libraries; do
      case "$p" in "$lib"*) fail "tallybrook depends on $p, a library of the school server" ;; esac
    done
  done
  [ "$(dpkg-deb -f "$deb" Recommends)" = "libespeak-ng1" ] ||
    fail "tallybrook does not recommend libespeak-ng1 for read aloud: $(dpkg-deb -f "$deb" Recommends)"

  # A child signs in for the first time, opens a sub-menu, goes back and leaves.
  (
    cd "$unpacked"
    mkdir home
    printf '%s\n' 'Space "Ann" Enter "Lee" Enter "y" Space "2" Esc Esc "y"' > keys.txt
    status=0
    HOME="$unpacked/home" XDG_DATA_HOME="" ./usr/bin/tallybrook --headless --user-records --keys keys.txt --trace trace.txt || status=$?
    records="home/.local/share/tallybrook/TLYBRECS.DAT"
    if [ "$status" -ne 0 ] || ! grep -q "exit 0" trace.txt || ! grep -q Ann "$records"; then
      tail -5 trace.txt >&2 || true
      fail "the installed program did not play its session (status $status)"
    fi
    # The unpacked program opens its window through its window module (SDL's
    # dummy drivers stand in for a display and a sound device): still running
    # after three seconds, waiting for keys, with nothing on standard error.
    status=0
    HOME="$unpacked/home" XDG_DATA_HOME="" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
      timeout 3 ./usr/bin/tallybrook --user-records 2>window.err || status=$?
    if [ "$status" -ne 124 ] || [ -s window.err ]; then
      cat window.err >&2
      fail "the installed program did not open its window (status $status)"
    fi
  )
}

check_server() {
  deb=$1 unpacked=$2
  for f in $server_files; do
    [ -f "$unpacked/$f" ] || fail "$f is missing from tallybrook-server"
  done
  for f in usr/bin/tallybrook usr/share/applications usr/share/icons usr/share/metainfo; do
    [ ! -e "$unpacked/$f" ] || fail "tallybrook-server holds the program's $f"
  done
  depends=$(dpkg-deb -f "$deb" Depends)
  for lib in libsodium libpq5 libqrencode libcpp-httplib libsqlite3 libc6 libstdc++6; do
    case "$depends" in *"$lib"*) ;; *) fail "the Depends of tallybrook-server lacks $lib: $depends" ;; esac
  done
  for lib in libsdl2 libpng libespeak; do
    case "$depends" in *"$lib"*) fail "tallybrook-server depends on a library of the window or the voice: $depends" ;; esac
  done
  # The unit runs the program the package installs, on the page it installs.
  unit="$unpacked/lib/systemd/system/tallybrook-server.service"
  exec_start=$(sed -n 's/^ExecStart=//p' "$unit")
  [ -x "$unpacked$(echo "$exec_start" | cut -d' ' -f1)" ] || fail "the unit runs a program the package lacks: $exec_start"
  site=$(echo "$exec_start" | sed -n 's/.*--site \([^ ]*\).*/\1/p')
  [ "$site" = /usr/share/tallybrook/site ] || fail "the unit serves another page: $exec_start"
  # A build given the web page puts it in the package; the unpacked server
  # then serves it on a loopback port of its choosing.
  build=$(dirname "$deb")
  if grep -q "^TALLYBROOK_WEB_SITE:PATH=." "$build/CMakeCache.txt" 2>/dev/null; then
    [ -f "$unpacked$site/index.html" ] || fail "tallybrook-server lacks the page it serves ($site/index.html)"
    "$unpacked/usr/bin/tallybrook-server" --data "$root/server-data" --listen 127.0.0.1:0 --site "$unpacked$site" \
      >"$root/server.out" 2>"$root/server.err" &
    server_pid=$!
    address=""
    for _ in $(seq 50); do
      address=$(sed -n 's/.*listening on \([0-9.:]*\).*/\1/p' "$root/server.out" "$root/server.err" | head -1)
      [ -z "$address" ] || break
      sleep 0.1
    done
    [ -n "$address" ] || { cat "$root/server.err" >&2; fail "the installed server did not start"; }
    /usr/bin/python3 -c 'import sys, urllib.request; sys.stdout.buffer.write(urllib.request.urlopen(sys.argv[1], timeout=10).read())' \
      "http://$address/index.html" >"$root/served.html" || fail "the installed server did not answer"
    kill "$server_pid"
    wait "$server_pid" || true
    server_pid=""
    cmp -s "$root/served.html" "$unpacked$site/index.html" || fail "the installed server did not serve its page"
    echo "check_package: the unpacked server served its page on $address"
  else
    # Without the page: the server keeps a teacher's account in a new
    # database (SQLite and libsodium, loaded from the system).
    echo 'a long password' | "$unpacked/usr/bin/tallybrook-server" --data "$root/server-data" add-teacher "Ms Lee" ||
      fail "the installed server did not add a teacher"
  fi
}

program_listing="" program_depends="" server_listing="" server_depends=""
for deb in "$@"; do
  deb=$(realpath "$deb")
  package=$(dpkg-deb -f "$deb" Package)
  out="$root/$package"
  unpacked="$out/debian/$package"
  mkdir -p "$unpacked"
  lint "$deb" "$package" "$out"
  dpkg -x "$deb" "$unpacked"
  (cd "$unpacked" && find . ! -type d | sort) >"$out/files.txt"
  common "$deb" "$package" "$out"
  case "$package" in
    tallybrook)
      check_program "$deb" "$unpacked"
      program_listing="$out/files.txt"
      program_depends=$(dpkg-deb -f "$deb" Depends) ;;
    tallybrook-server)
      check_server "$deb" "$unpacked"
      server_listing="$out/files.txt"
      server_depends=$(dpkg-deb -f "$deb" Depends) ;;
    *) fail "$(basename "$deb") is neither tallybrook nor tallybrook-server" ;;
  esac
  echo "check_package: $(basename "$deb") is good ($(dpkg-deb -f "$deb" Installed-Size) KiB installed; Depends: $(dpkg-deb -f "$deb" Depends))"
done

# Both packages: no file in both, and none of the libraries the server
# depends on (beside the C and C++ runtimes) among the program's.
if [ -n "$program_listing" ] && [ -n "$server_listing" ]; then
  shared=$(comm -12 "$program_listing" "$server_listing")
  [ -z "$shared" ] || fail "both packages hold $shared"
  for p in $(depended_on "$server_depends"); do
    case "$p" in libc6|libgcc-s1|libstdc++6) continue ;; esac
    if depended_on "$program_depends" | grep -qx -- "$p"; then
      fail "tallybrook depends on $p, which only the school server uses"
    fi
  done
  echo "check_package: the two packages share no file, and tallybrook needs none of the server's libraries"
fi
