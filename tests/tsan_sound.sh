#!/bin/sh
# ThreadSanitizer check of the sound thread against the main thread: builds the tsan preset's
# programs, plays the headless game with sound from the intro to the menu's quit, then the
# SDL build on SDL's dummy drivers through a level with music and effects (bench/cpu_play.sh
# presses the keys). Fails on any report. Usage: tests/tsan_sound.sh [SECONDS]
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
secs=${1:-15}
cd "$here"
cmake --preset tsan >/dev/null
cmake --build --preset tsan --target tqworm tqworm-headless tq_archive >/dev/null
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT INT TERM
export TSAN_OPTIONS="log_path=$dir/report suppressions=$here/tests/tsan.supp"

# The intro's two keys, START GAME and the title, then play until the runner's close request.
printf '300 key 0x1C\n600 key 0x1C\n1000 key 0x1C\n1100 key 0x1C\n1200 key 0x1C\n' >"$dir/s.txt"
(cd "$dir" && "$here/build-tsan/bin/tqworm-headless" --script s.txt --max-ticks 4000 >/dev/null)
sh "$here/bench/cpu_play.sh" -v dummy -s "$secs" "$here/build-tsan/bin/tqworm" >/dev/null

if ls "$dir"/report.* >/dev/null 2>&1; then
    cat "$dir"/report.*
    echo "tsan_sound: ThreadSanitizer reported races" >&2
    exit 1
fi
echo "tsan_sound: no reports (headless game, SDL build ${secs} s of play)"
