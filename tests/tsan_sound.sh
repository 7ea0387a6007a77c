#!/bin/sh
# ThreadSanitizer check of the sound and timer threads against the main thread: builds the
# two programs of the tsan preset, plays the headless game with sound into a level, then the
# SDL build on SDL's dummy drivers through a level with music and effects (bench/cpu_play.sh
# presses the keys). Fails on any report. Usage: tests/tsan_sound.sh [SECONDS]
# (The archive is the normal build's when there is one; address randomisation is off for the
# runs, which some kernels' layouts need for ThreadSanitizer to start.)
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
secs=${1:-15}
cd "$here"
cmake --preset tsan -DTQ_TESTS=OFF >/dev/null
if [ -f build/bin/tq.rhf ]; then
    cmake --build --preset tsan --target tqworm tqworm-headless >/dev/null
    cp build/bin/tq.rhf build-tsan/bin/tq.rhf
else
    cmake --build --preset tsan --target tqworm tqworm-headless tq_archive >/dev/null
fi
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT INT TERM
export TSAN_OPTIONS="log_path=$dir/report suppressions=$here/tests/tsan.supp"
norandom="setarch $(uname -m) -R"

# The intro's two keys, START GAME and the title, then play until the runner's close request.
printf '300 key 0x1C\n600 key 0x1C\n1000 key 0x1C\n1100 key 0x1C\n1200 key 0x1C\n' >"$dir/s.txt"
(cd "$dir" && $norandom "$here/build-tsan/bin/tqworm-headless" --script s.txt --max-ticks 3000 \
    >/dev/null)
$norandom sh "$here/bench/cpu_play.sh" -v dummy -s "$secs" "$here/build-tsan/bin/tqworm" >/dev/null

if ls "$dir"/report.* >/dev/null 2>&1; then
    cat "$dir"/report.*
    echo "tsan_sound: ThreadSanitizer reported races" >&2
    exit 1
fi
echo "tsan_sound: no reports (headless game; SDL build, ${secs} s of play)"
