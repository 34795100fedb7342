#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Processor time (user + system) of a whole run of the program that ends
# before it shows anything, for each way of starting it:
#   --version, --new-records, and --headless up to its first key read (the
#   title screen drawn; the empty key script then ends the run).
# Each figure is the mean over RUNS runs (default 200), less the cost of
# starting /bin/true the same way, so it is what the program itself costs.
#
# Usage: bench/start_time.sh [PROGRAM] [RUNS]   (default build/tallybrook)
set -e
cd "$(dirname "$0")/.."
bin=$(realpath "${1:-build/tallybrook}")
runs=${2:-200}
[ -x "$bin" ] || { echo "no program at $bin (build it with ./scripts/build.sh)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/records" "$work/new"
(cd "$work/records" && "$bin" --new-records >/dev/null)

# Processor milliseconds of the shell and its children for RUNS runs of a
# command line (run by sh -c in the directory given).
cpu_ms_total() { # directory, command
    dir=$1
    shift
    python3 - "$dir" "$runs" "$@" <<'PY'
import os, resource, subprocess, sys
d, runs, cmd = sys.argv[1], int(sys.argv[2]), sys.argv[3]
records = os.path.join(d, "TLYBRECS.DAT")
fresh = d.endswith("/new")   # --new-records: no records file before each run
before = resource.getrusage(resource.RUSAGE_CHILDREN)
for _ in range(runs):
    if fresh and os.path.exists(records):
        os.remove(records)
    subprocess.run(["sh", "-c", cmd], cwd=d, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
after = resource.getrusage(resource.RUSAGE_CHILDREN)
print((after.ru_utime - before.ru_utime + after.ru_stime - before.ru_stime) * 1000.0)
PY
}

base=$(cpu_ms_total "$work/records" "exec /bin/true")
report() { # label, directory, command
    total=$(cpu_ms_total "$2" "$3")
    awk -v t="$total" -v b="$base" -v n="$runs" -v l="$1" \
        'BEGIN { printf "  %-44s %6.2f ms\n", l, (t - b) / n }'
}
echo "load average at start: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
echo "processor time per run (mean of $runs, less /bin/true's $(awk -v b="$base" -v n="$runs" 'BEGIN { printf "%.2f", b / n }') ms):"
report "--version" "$work/records" "exec '$bin' --version"
report "--new-records" "$work/new" "exec '$bin' --new-records"
report "--headless to the first key read" "$work/records" "exec '$bin' --headless --keys /dev/null"
