#!/bin/sh
# The windowed tqworm.exe under wine on a bare X server, from a portable folder whose name
# is not ASCII: after the intro's keys the main menu shows the same pixels as the headless
# program's frame at that point, key presses move the highlight, QUIT writes tq.cfg beside
# the program, and SDL's disk audio driver captures the theme.
#   tests/windows/windowed_test.sh WINDOWS_BIN NATIVE_BIN SOURCE_DIR
set -eu
win=$1 native=$2 src=$3
wine_run="$src/dist/windows/wine_run.sh"
frames="python3 $src/tests/windows/frames.py"
# A prefix of its own: wine keeps the X display of the first program started in a prefix,
# so each windowed test has one and they run side by side (TQ_WINEPREFIX_GUI names others,
# for test runs side by side on one machine).
export TQ_WINEPREFIX="${TQ_WINEPREFIX_GUI:-${XDG_CACHE_HOME:-$HOME/.cache}/tqworm/win64/wineprefix-gui}-window"
work=$(mktemp -d /tmp/tq_windowed_XXXXXX)
xvfb=""
finish() {
    WINEPREFIX=$TQ_WINEPREFIX wineserver -k 2>/dev/null || true
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
    [ -n "${TQ_KEEP:-}" ] && echo "kept $work" >&2 || rm -rf "$work"
}
trap finish EXIT
fail() { echo "windowed test: $*" >&2; exit 1; }

game="$work/Игрок Ölçü"
mkdir -p "$game"
cp "$win/tqworm.exe" "$win/tq.rhf" "$game/"

# The headless program's frames for the same keys: the intro's two, then Down.
cat >"$work/keys.txt" <<'KEYS'
300 key 0x1C
600 key 0x1C
1000 shot main.png
1010 key 0x50
1100 shot down.png
KEYS
(cd "$work" && "$native/tqworm-headless" --script keys.txt --max-ticks 3000 --wav theme.wav \
    -- >/dev/null 2>&1) || fail "the headless program failed"
cp "$native/tq.rhf" "$work/" 2>/dev/null || true

# A bare X server (no window manager) on a free display of the game's size.
. "$src/tests/windows/bare_x.sh"
bare_x_start

WINEPREFIX=$TQ_WINEPREFIX wineserver -k 2>/dev/null || true
(cd "$game" && SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=sound.raw "$wine_run" ./tqworm.exe \
    >"$work/out.txt" 2>"$work/err.txt") &
game_pid=$!

# The window is there once wine has started (its first start in a prefix takes a while).
for _ in $(seq 600); do
    xdotool search --name '^TQ$' >/dev/null 2>&1 && break
    kill -0 "$game_pid" 2>/dev/null || { cat "$work/err.txt" >&2; fail "the game ended early"; }
    sleep 0.2
done
xdotool search --name '^TQ$' >/dev/null 2>&1 || fail "no window"
shot() { xwd -root -silent >"$work/$1.xwd"; }
key() { xdotool key --clearmodifiers "$1"; }

# Start-up and the intro take their time (more on a busy machine): Enter until a menu shows,
# then until it has settled into the headless program's frame.
for _ in $(seq 40); do
    shot main
    $frames corner "$work/main.xwd" "$work/main.png" && break
    key Return
    sleep 1.5
done
for _ in $(seq 20); do
    shot main
    $frames same "$work/main.xwd" "$work/main.png" 0 158 128 174 >/dev/null && break
    sleep 0.5
done
# The sound scope left of the highlighted item follows the music: left out of the comparison.
$frames same "$work/main.xwd" "$work/main.png" 0 158 128 174 ||
    fail "the main menu differs from the headless program's"
key Down
for _ in $(seq 20); do
    sleep 0.5
    shot down
    $frames same "$work/down.xwd" "$work/down.png" 0 188 128 204 >/dev/null && break
done
$frames same "$work/down.xwd" "$work/down.png" 0 188 128 204 ||
    fail "Down did not move the highlight as in the headless program"
$frames same "$work/down.xwd" "$work/main.png" 0 158 128 174 0 188 128 204 &&
    fail "the frame did not change on Down"

# QUIT, five items further down (the highlight stops at the last item, so more is harmless).
for _ in 1 2 3 4 5 6 7; do key Down; sleep 0.3; done
sleep 1
key Return
for _ in $(seq 300); do kill -0 "$game_pid" 2>/dev/null || break; sleep 0.2; done
kill -0 "$game_pid" 2>/dev/null && fail "the game did not end on QUIT"
wait "$game_pid" || fail "the game ended with a failure: $(cat "$work/err.txt")"
[ -f "$game/tq.cfg" ] || fail "no tq.cfg beside the program"
[ "$(wc -c <"$game/tq.cfg")" -eq 425 ] || fail "tq.cfg has $(wc -c <"$game/tq.cfg") bytes"
$frames sound "$game/sound.raw" "$work/theme.wav" || fail "the captured sound is not the theme"
echo "windowed test: passed"
