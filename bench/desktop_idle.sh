#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The desktop window under a virtual X server (Xvfb):
#  - time from start to the first frame shown (target: at most 150 ms),
#  - processor time used while the program waits 10 s for a key, and while it
#    pauses (target: at most 1% of one core),
# each without a sound device and with a sound thread running (SDL's disk
# driver writing to /dev/null), which the program closes after two seconds
# of silence. The first frame is measured with the
# machine's own sound set-up.
#
# Usage: bench/desktop_idle.sh [PROGRAM]   (default build/tallybrook)
set -e

if [ "$1" = "--inside" ]; then
    bin=$2
    work=$3
    tests=$4
    hz=$(getconf CLK_TCK)

    now_ns() { date +%s%N; }

    # Processor time (user + system) of a process in clock ticks.
    cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

    # Waits until FILE holds a line starting with WORD; gives up when the
    # process PID has ended or after 20 s.
    wait_for() { # file, word, pid
        i=0
        while ! grep -q "^$2" "$1" 2>/dev/null; do
            i=$((i + 1))
            [ $i -gt 2000 ] && return 1
            kill -0 "$3" 2>/dev/null || return 1
            sleep 0.01
        done
        return 0
    }

    echo "load average at start: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
    # Start to first frame: ten starts, each ended by closing the window.
    echo "start to first frame shown (ms):"
    for n in 1 2 3 4 5 6 7 8 9 10; do
        log="$work/first.$n.log"
        rm -f "$log"
        t0=$(now_ns)
        TALLYBROOK_DESKTOP_LOG="$log" "$bin" >/dev/null 2>&1 &
        pid=$!
        wait_for "$log" frame "$pid" || { echo "  no frame shown"; kill "$pid" 2>/dev/null; continue; }
        t1=$(awk '/^frame/ { print $2; exit }' "$log")
        kill -TERM "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
        t_open=$(awk '/^open/ { print $2; exit }' "$log")
        t_window=$(awk '/^video/ { print $3; exit }' "$log")
        echo "  run $n: $(( (t1 - t0) / 1000000 ))   (loading $(( (t_open - t0) / 1000000 )), window system $(( (t_window - t_open) / 1000000 )), first picture $(( (t1 - t_window) / 1000000 )))"
    done

    # Processor time over 10 s while the program waits for a key (in the
    # records directory) or pauses (the missing-records message pauses 5 s,
    # measured over 4 s).
    measure() { # label, directory, seconds, audio driver, log word to wait for, settling time, program...
        label=$1 dir=$2 seconds=$3 driver=$4 word=$5 settle=$6
        shift 6
        log="$work/idle.log"
        rm -f "$log"
        (cd "$dir" && TALLYBROOK_DESKTOP_LOG="$log" SDL_AUDIODRIVER="$driver" SDL_DISKAUDIOFILE=/dev/null \
            TALLYBROOK_DESKTOP_CHILD="$dir" exec "$@" >/dev/null 2>&1) &
        pid=$!
        if ! wait_for "$log" "$word" "$pid"; then
            echo "  $label: the program never reached '$word'"
            kill -TERM "$pid" 2>/dev/null || true
            wait "$pid" 2>/dev/null || true
            return
        fi
        sleep "$settle"
        if ! kill -0 "$pid" 2>/dev/null; then
            echo "  $label: the program ended before the measurement"
            return
        fi
        c0=$(cpu_ticks "$pid")
        sleep "$seconds"
        if ! kill -0 "$pid" 2>/dev/null; then
            echo "  $label: the program ended during the measurement"
            return
        fi
        c1=$(cpu_ticks "$pid")
        kill -TERM "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
        echo "  $label: $(awk -v d=$((c1 - c0)) -v hz="$hz" -v s="$seconds" 'BEGIN { printf "%.2f", 100 * d / hz / s }')% of one core over $seconds s"
    }

    mkdir -p "$work/records" "$work/empty" "$work/child"
    (cd "$work/records" && "$bin" --new-records >/dev/null)
    echo "processor time:"
    measure "waiting for a key, no sound device" "$work/records" 10 none wait-key 0.3 "$bin"
    measure "waiting for a key, sound thread running" "$work/records" 10 disk wait-key 0.3 "$bin"
    # The sound device is closed after two seconds of silence.
    measure "waiting for a key, sound device, from 2.5 s" "$work/records" 10 disk wait-key 2.5 "$bin"
    measure "pausing, no sound device" "$work/empty" 4 none frame 0.6 "$bin"
    measure "pausing, sound thread running" "$work/empty" 4 disk frame 0.6 "$bin"
    # The backend alone waiting for a key, after a drawing and a beep (the
    # window test's child), for as long as the program itself ends before
    # it waits for a key.
    if [ -x "$tests" ]; then
        filter="--gtest_filter=DesktopChild.DISABLED_DrawBeepAndWaitForTheClose"
        measure "backend waiting for a key, no sound device" "$work/child" 10 none wait-key 0.3 \
            "$tests" --gtest_also_run_disabled_tests "$filter"
        measure "backend waiting for a key, sound thread running" "$work/child" 10 disk wait-key 0.3 \
            "$tests" --gtest_also_run_disabled_tests "$filter"
    fi
    exit 0
fi

cd "$(dirname "$0")/.."
bin=$(realpath "${1:-build/tallybrook}")
tests=$(dirname "$bin")/tallybrook_window_tests
[ -x "$bin" ] || { echo "no program at $bin (build it with ./scripts/build.sh)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
xvfb-run -a sh "$(realpath "$0")" --inside "$bin" "$work" "$tests"
