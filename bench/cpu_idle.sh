#!/bin/sh
# CPU use of the game while it waits for a key: runs tqworm on SDL's dummy video driver
# in an empty folder for a while and prints its CPU time as a share of one core.
# Usage: bench/cpu_idle.sh [PROGRAM [SECONDS]]   (default build/bin/tqworm, 10 s)
set -eu

here=$(cd "$(dirname "$0")/.." && pwd)
prog=${1:-$here/build/bin/tqworm}
secs=${2:-10}
case $prog in /*) ;; *) prog=$(pwd)/$prog ;; esac
if [ ! -x "$prog" ]; then
    echo "cpu_idle: no program at $prog (build it first)" >&2
    exit 2
fi

dir=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$dir"' EXIT INT TERM
cd "$dir"
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$prog" >out.txt 2>err.txt </dev/null &
pid=$!

# utime + stime of the whole process (fields 14 and 15, after the parenthesised name).
cpu_ticks() {
    sed 's/^.*) //' "/proc/$pid/stat" | awk '{ print $12 + $13 }'
}

sleep 1  # let start-up finish; only the waiting is measured
if ! kill -0 "$pid" 2>/dev/null; then
    echo "cpu_idle: the program ended early:" >&2
    cat err.txt >&2
    exit 1
fi
hz=$(getconf CLK_TCK)
t0=$(cpu_ticks)
s0=$(date +%s.%N)
sleep "$secs"
t1=$(cpu_ticks)
s1=$(date +%s.%N)
awk -v a="$t0" -v b="$t1" -v hz="$hz" -v s0="$s0" -v s1="$s1" 'BEGIN {
    cpu = (b - a) / hz; wall = s1 - s0
    printf "cpu_idle: %.3f s of CPU in %.2f s waiting = %.2f%% of one core\n", cpu, wall, 100 * cpu / wall
}'
