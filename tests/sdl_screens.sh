#!/bin/sh
# The SDL build's picture on common screens, as a player sees it: under Xvfb with a window
# manager at 1366x768, 1280x800 and 1920x1080 the game starts full screen, shows the main
# menu, goes to a window on Alt+Enter (the largest whole-number size that fits), is resized,
# and starts again with -integer (and at 1366x768 with -stretch). Each window is dumped and
# measured against the headless program's frame of the same menu (tests/sdl_screens.py: the
# picture's box, its share of the window, the evenness of its pixels and the blends at their
# edges); the dumps are kept as PNG in OUT_DIR. Exits 77 (skipped) without Xvfb, openbox, xdotool, xwd or python3.
#   tests/sdl_screens.sh BIN_DIR SOURCE_DIR OUT_DIR [SIZE...]   (default: all three sizes)
set -eu
bin=$(cd "$1" && pwd) src=$(cd "$2" && pwd) out=$3
shift 3
sizes=${*:-1366x768 1280x800 1920x1080}
for c in Xvfb openbox xdotool xwd python3; do
    if ! command -v "$c" >/dev/null 2>&1; then
        echo "sdl_screens: no $c here (apt-get install -y xvfb openbox xdotool x11-apps" \
            "python3): skipped" >&2
        exit 77
    fi
done
measure="python3 $src/tests/sdl_screens.py"
mkdir -p "$out"
work=$(mktemp -d /tmp/tq_screens_XXXXXX)
xpid="" wmpid="" game=""
stop() {
    [ -n "$game" ] && kill "$game" 2>/dev/null && wait "$game" 2>/dev/null
    [ -n "$wmpid" ] && kill "$wmpid" 2>/dev/null && wait "$wmpid" 2>/dev/null
    [ -n "$xpid" ] && kill "$xpid" 2>/dev/null && wait "$xpid" 2>/dev/null
    game="" wmpid="" xpid=""
}
finish() {
    stop
    rm -rf "$work"
}
trap finish EXIT
trap 'exit 130' INT TERM
fail() {
    echo "sdl_screens: $*" >&2
    [ -s "$work/err.txt" ] && cat "$work/err.txt" >&2
    exit 1
}

# The headless program's frame of the main menu (no sound: the sound scope stays flat).
printf '300 key 0x1C\n600 key 0x1C\n1000 shot menu.png\n' >"$work/keys.txt"
(cd "$work" && "$bin/tqworm-headless" --script keys.txt --max-ticks 1100 -- -nosound \
    >/dev/null 2>&1) || fail "the headless program failed"
menu=$work/menu.png

# start SIZE [GAME WORDS]: an X server of that size with openbox, and the game in it.
start() {
    size=$1
    shift
    rm -f "$work/display"
    Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$work/display" 2>/dev/null &
    xpid=$!
    for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
    [ -s "$work/display" ] || fail "Xvfb did not start"
    export DISPLAY=":$(cat "$work/display")"
    # The game starts once the window manager says it runs (its start-up command).
    rm -f "$work/wm"
    openbox --startup "touch $work/wm" >/dev/null 2>&1 &
    wmpid=$!
    for _ in $(seq 100); do [ -f "$work/wm" ] && break; sleep 0.1; done
    [ -f "$work/wm" ] || fail "openbox did not start"
    mkdir -p "$work/run"
    (cd "$work/run" && SDL_AUDIODRIVER=dummy exec "$bin/tqworm" -nosound "$@" \
        >"$work/out.txt" 2>"$work/err.txt") &
    game=$!
    for _ in $(seq 100); do
        win=$(xdotool search --name '^TQ$' 2>/dev/null | head -1) && [ -n "$win" ] && break
        kill -0 "$game" 2>/dev/null || fail "the game ended early"
        sleep 0.1
    done
    [ -n "$win" ] || fail "no window at $size"
}

# The window is found again for each dump: the first one the game shows can be replaced as it
# goes full screen, and a dump of the old one fails with BadWindow.
dump() {
    for _ in $(seq 20); do
        win=$(xdotool search --name '^TQ$' 2>/dev/null | tail -1) && [ -n "$win" ] &&
            xwd -id "$win" -silent >"$work/$1.xwd" 2>/dev/null && return 0
        kill -0 "$game" 2>/dev/null || fail "the game ended early"
        sleep 0.1
    done
    fail "no window to dump at $size"
}

# Enter until the main menu shows.
to_menu() {
    for _ in $(seq 40); do
        dump menu
        $measure menu "$work/menu.xwd" "$menu" && return 0
        xdotool key --clearmodifiers Return
        sleep 1
    done
    fail "the main menu never showed at $size"
}

# check NAME MODE: dumps the window, measures it and keeps the picture. The menu may still
# be fading in and a resized window still drawing: the dump is taken again until it passes,
# for up to five seconds.
check() {
    for _ in $(seq 16); do
        sleep 0.3
        dump "$1"
        if $measure measure "$work/$1.xwd" "$menu" "$2" "$out/$1.png" >"$work/line.txt" \
            2>"$work/fault.txt"; then
            printf '%-16s %s\n' "$1:" "$(cat "$work/line.txt")"
            return 0
        fi
    done
    cat "$work/line.txt" "$work/fault.txt" >&2
    fail "$1 fails"
}

geometry() { xdotool getwindowgeometry "$win" | sed -n 's/.*Geometry: //p'; }

for size in $sizes; do
    w=${size%x*} h=${size#*x}
    start "$size"
    to_menu
    [ "$(geometry)" = "$size" ] || fail "full screen is $(geometry), not $size"
    check "full_$size" sharp
    # A window: the largest whole multiple of the picture that fits with its frame.
    k=$(( (w - 8) / 640 < (h - 40) / 480 ? (w - 8) / 640 : (h - 40) / 480 ))
    [ "$k" -ge 1 ] || k=1
    want="$((640 * k))x$((480 * k))"
    xdotool key --clearmodifiers alt+Return
    for _ in $(seq 50); do [ "$(geometry)" = "$want" ] && break; sleep 0.1; done
    [ "$(geometry)" = "$want" ] || fail "the window at $size is $(geometry), not $want"
    echo "window_$size:   opens at $want"
    # Resized to a shape of its own.
    xdotool windowsize --sync "$win" $((w * 9 / 10)) $((h * 8 / 10)) 2>/dev/null || true
    check "resized_$size" sharp
    stop
    start "$size" -integer
    to_menu
    check "integer_$size" integer
    stop
    # The stretched fill on the first size only.
    if [ "$size" = 1366x768 ]; then
        start "$size" -stretch
        to_menu
        check "stretch_$size" stretch
        stop
    fi
done
echo "sdl_screens: passed"
