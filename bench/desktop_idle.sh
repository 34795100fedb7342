#!/bin/sh
# The desktop window under a virtual X server (Xvfb):
#  - time from start to the first frame shown (target: at most 150 ms),
#  - processor time used while the program waits 10 s for a key, and while it
#    pauses (target: at most 1% of one core),
# each without a sound device and with a sound thread running (SDL's disk
# driver writing to /dev/null). The first frame is measured with the
# machine's own sound set-up.
#
# Usage: bench/desktop_idle.sh [PROGRAM]   (default build/tallybrook)
set -e

if [ "$1" = "--inside" ]; then
    bin=$2
    work=$3
    hz=$(getconf CLK_TCK)

    now_ns() { date +%s%N; }

    # Processor time (user + system) of a process in clock ticks.
    cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

    # Waits until FILE holds a line starting with WORD; gives up after 20 s.
    wait_for() {
        i=0
        while ! grep -q "^$2" "$1" 2>/dev/null; do
            i=$((i + 1))
            [ $i -gt 2000 ] && return 1
            sleep 0.01
        done
        return 0
    }

    # Start to first frame: five starts, each ended by closing the window.
    echo "start to first frame shown (ms):"
    for n in 1 2 3 4 5; do
        log="$work/first.$n.log"
        rm -f "$log"
        t0=$(now_ns)
        TALLYBROOK_DESKTOP_LOG="$log" "$bin" >/dev/null 2>&1 &
        pid=$!
        wait_for "$log" frame || { echo "  no frame shown"; kill "$pid" 2>/dev/null; continue; }
        t1=$(awk '/^frame/ { print $2; exit }' "$log")
        kill -TERM "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
        echo "  run $n: $(( (t1 - t0) / 1000000 ))"
    done

    # Processor time over 10 s while the program waits for a key (in the
    # records directory) or pauses (the missing-records message pauses 5 s,
    # measured over 4 s).
    measure() { # label, directory, seconds, audio driver, log word to wait for, settling time
        log="$work/idle.log"
        rm -f "$log"
        (cd "$2" && TALLYBROOK_DESKTOP_LOG="$log" SDL_AUDIODRIVER="$4" SDL_DISKAUDIOFILE=/dev/null \
            exec "$bin" >/dev/null 2>&1) &
        pid=$!
        if ! wait_for "$log" "$5"; then
            echo "  $1: the program never reached '$5'"
            kill -TERM "$pid" 2>/dev/null || true
            wait "$pid" 2>/dev/null || true
            return
        fi
        sleep "$6"
        if ! kill -0 "$pid" 2>/dev/null; then
            echo "  $1: the program ended before the measurement"
            return
        fi
        c0=$(cpu_ticks "$pid")
        sleep "$3"
        if ! kill -0 "$pid" 2>/dev/null; then
            echo "  $1: the program ended during the measurement"
            return
        fi
        c1=$(cpu_ticks "$pid")
        kill -TERM "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
        echo "  $1: $(awk -v d=$((c1 - c0)) -v hz="$hz" -v s="$3" 'BEGIN { printf "%.2f", 100 * d / hz / s }')% of one core over $3 s"
    }

    mkdir -p "$work/records" "$work/empty"
    (cd "$work/records" && "$bin" --new-records >/dev/null)
    echo "processor time:"
    measure "waiting for a key, no sound device" "$work/records" 10 none wait-key 0.3
    measure "waiting for a key, sound thread running" "$work/records" 10 disk wait-key 0.3
    measure "pausing, no sound device" "$work/empty" 4 none frame 0.6
    measure "pausing, sound thread running" "$work/empty" 4 disk frame 0.6
    exit 0
fi

cd "$(dirname "$0")/.."
bin=$(realpath "${1:-build/tallybrook}")
[ -x "$bin" ] || { echo "no program at $bin (build it with ./scripts/build.sh)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
xvfb-run -a sh "$(realpath "$0")" --inside "$bin" "$work"
