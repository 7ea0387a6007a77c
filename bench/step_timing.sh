#!/bin/sh
# Worm steps of the SDL build against the tick each was due at. The real window on SDL's
# dummy drivers, with its real timer thread and sound, plays a level on which the worm
# circles without end (one row whose ends two teleports join, in training mode), for SECONDS
# at each of several speeds (7+shift: the default one boosted); a probe presses the keys.
# The game's record then plays back headless, which counts the steps taken after the game
# clock (the tick counter as each poll of the play loop read it) had passed the tick they
# were due at: a step is due when the counter reaches its tick, so any such step is late.
# Given several programs (an older build, say) it measures them side by side; the playback
# is always this tree's headless program, which reads older records too.
# Usage: bench/step_timing.sh [-s SECONDS] [PROGRAM ...]   (default build/bin/tqworm, 30 s)
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
secs=30
progs=""
while [ $# -gt 0 ]; do
    case $1 in
        -s) [ $# -ge 2 ] || { echo "usage: bench/step_timing.sh [-s SECONDS] [PROGRAM ...]" >&2; exit 2; }
            secs=$2; shift 2 ;;
        -*) echo "usage: bench/step_timing.sh [-s SECONDS] [PROGRAM ...]" >&2; exit 2 ;;
        *) progs="$progs $(cd "$(dirname "$1")" 2>/dev/null && pwd)/$(basename "$1")"; shift ;;
    esac
done
[ -n "$progs" ] || progs=$here/build/bin/tqworm
for p in $progs "$here/build/bin/tqworm-headless"; do
    [ -x "$p" ] || { echo "step_timing: no program at $p (build it first)" >&2; exit 2; }
done

work=$(mktemp -d)
pid=
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
# shellcheck disable=SC2046
cc -shared -fPIC -O2 -o "$work/probe.so" "$here/bench/sdl_probe.c" $(pkg-config --cflags --libs sdl2) \
    -ldl -lpthread
cat >"$work/loop.txt" <<'EOF'
# A row whose last cell leads back to its first: the worm circles as long as the time lasts.
scene name "LOOP" time 30000 charges 0 growth 0
plane xy 0 10 0 40 1
start 2 0 1
teleport a 0 0 b 1
teleport b 39 0 a 1
EOF

echo "step_timing: $secs s of play at each speed on SDL's dummy drivers with the real timer"
printf '%-32s %7s %7s %6s\n' program speed steps late
total_late=0
for prog in $progs; do
    headless=$here/build/bin/tqworm-headless
    case $(basename "$prog") in *110*) headless=$here/build/bin/tqworm110-headless ;; esac
    for speed in 1 3 7 12 20 7+shift; do
        run=$work/run
        rm -rf "$run"
        mkdir "$run"
        cp "$work/loop.txt" "$run/loop.txt"
        boost=0
        probe_speed=${speed%+shift}
        [ "$probe_speed" = "$speed" ] || boost=1
        (
            cd "$run"
            export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy LD_PRELOAD="$work/probe.so"
            export PROBE_KEYS=2 PROBE_SPEED=$probe_speed PROBE_BOOST=$boost PROBE_SECONDS=$secs
            exec "$prog" -file loop.txt >out.txt 2>err.txt </dev/null
        ) &
        pid=$!
        sleep $((secs + 20))
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
        pid=
        if [ ! -s "$run/last.tqr" ]; then
            echo "step_timing: $prog left no record at speed $speed:" >&2
            cat "$run/err.txt" >&2
            exit 1
        fi
        (cd "$run" && "$headless" --replay last.tqr --verify -- -file loop.txt >verify.txt 2>&1) ||
            { echo "step_timing: the record did not play back:" >&2; cat "$run/verify.txt" >&2; exit 1; }
        steps=$(sed -n 's/^steps: //p' "$run/verify.txt")
        late=$(sed -n 's/^steps late: //p' "$run/verify.txt")
        printf '%-32s %7s %7s %6s\n' "$(echo "$prog" | sed "s|^$here/||")" "$speed" "$steps" \
            "$late"
        total_late=$((total_late + late))
    done
done
echo "steps late: $total_late"
