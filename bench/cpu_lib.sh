# What bench/cpu_play.sh and bench/cpu_idle.sh share (sourced, not run): the options, the
# preloaded probe, the X servers, and one measured row per program and video set-up.
# A row runs the program in an empty folder, lets it settle, then takes the CPU time of the
# whole process (and of the X server) and the presentations it made over the same seconds.

usage() {
    echo "usage: bench/cpu_$kind.sh [-s SECONDS] [-v dummy|xvfb|wm|all] [-g WxH] [-G 'WxH ...']" >&2
    echo "                          [PROGRAM ...] [-- GAME WORDS]" >&2
    echo "  default: build/bin/tqworm, 10 s a row, every video set-up: dummy; a bare X server" >&2
    echo "  (Xvfb, -g, default 1920x1080) with the program's own renderer choice and with each" >&2
    echo "  SDL renderer asked for; and the game as a newcomer starts it (wm): Xvfb with a" >&2
    echo "  window manager (openbox) at each size of -G (default 1366x768 1920x1080), full" >&2
    echo "  screen as it starts, then a window after Alt+Enter. GAME WORDS go to every program" >&2
    echo "  (-nosound, for one)" >&2
    exit 2
}

here=$(cd "$(dirname "$0")/.." && pwd)
secs=10
video=all
geometry=1920x1080
desktops="1366x768 1920x1080"
progs=""
while [ $# -gt 0 ]; do
    case $1 in
        -s) [ $# -ge 2 ] || usage; secs=$2; shift 2 ;;
        -v) [ $# -ge 2 ] || usage; video=$2; shift 2 ;;
        -g) [ $# -ge 2 ] || usage; geometry=$2; shift 2 ;;
        -G) [ $# -ge 2 ] || usage; desktops=$2; shift 2 ;;
        --) shift; break ;;
        -h | --help) usage ;;
        -*) usage ;;
        *[!0-9]*) progs="$progs $1"; shift ;;
        *) secs=$1; shift ;;  # the old form: PROGRAM SECONDS
    esac
done
[ -n "$progs" ] || progs=$here/build/bin/tqworm
case $video in dummy | xvfb | wm | all) ;; *) usage ;; esac
for p in $progs; do
    if [ ! -x "$p" ]; then
        echo "cpu_$kind: no program at $p (build it first)" >&2
        exit 2
    fi
done

work=$(mktemp -d)
pid=
xpid=
wmpid=
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null
    stop_x
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# shellcheck disable=SC2046
cc -shared -fPIC -O2 -o "$work/probe.so" "$here/bench/sdl_probe.c" $(pkg-config --cflags --libs sdl2) \
    -ldl -lpthread
# The render drivers this SDL offers, in its order.
cat >"$work/drivers.c" <<'EOF'
#include <SDL.h>
#include <stdio.h>
int main(void) {
    SDL_RendererInfo info;
    for (int i = 0; i < SDL_GetNumRenderDrivers(); i++)
        if (SDL_GetRenderDriverInfo(i, &info) == 0) printf("%s\n", info.name);
    return 0;
}
EOF
# shellcheck disable=SC2046
cc -o "$work/drivers" "$work/drivers.c" $(pkg-config --cflags --libs sdl2)

hz=$(getconf CLK_TCK)
# utime + stime of a process (fields 14 and 15, after the parenthesised name).
cpu_ticks() {
    sed 's/^.*) //' "/proc/$1/stat" | awk '{ print $12 + $13 }'
}
presents() {
    if [ -s "$work/count" ]; then od -An -t u8 "$work/count" | tr -d ' '; else echo 0; fi
}

# Installs a missing Debian package as root, or says how to.
need() {
    command -v "$1" >/dev/null 2>&1 && return 0
    if [ "$(id -u)" = 0 ]; then
        echo "cpu_$kind: installing $2" >&2
        DEBIAN_FRONTEND=noninteractive apt-get install -y -q -o DPkg::Lock::Timeout=600 \
            "$2" >/dev/null
    else
        echo "cpu_$kind: no $1; install it with: sudo apt-get install -y $2" >&2
        return 1
    fi
}

stop_x() {
    [ -n "$wmpid" ] && kill "$wmpid" 2>/dev/null && wait "$wmpid" 2>/dev/null
    [ -n "$xpid" ] && kill "$xpid" 2>/dev/null && wait "$xpid" 2>/dev/null
    wmpid=
    xpid=
}

# start_x WxH [wm]: an X server of that size on a free display (with a window manager when
# asked), in place of the one before.
start_x() {
    stop_x
    need Xvfb xvfb || return 1
    [ "${2:-}" = wm ] && { need openbox openbox || return 1; }
    rm -f "$work/display"
    Xvfb -displayfd 3 -screen 0 "${1}x24" -nolisten tcp 3>"$work/display" \
        >"$work/xvfb.log" 2>&1 &
    xpid=$!
    for _ in $(seq 50); do
        [ -s "$work/display" ] && break
        sleep 0.1
    done
    if [ ! -s "$work/display" ]; then
        echo "cpu_$kind: Xvfb did not start:" >&2
        cat "$work/xvfb.log" >&2
        return 1
    fi
    display=:$(cat "$work/display")
    if [ "${2:-}" = wm ]; then
        DISPLAY=$display openbox >"$work/wm.log" 2>&1 &
        wmpid=$!
        sleep 1  # until it manages the screen
    fi
}

# sample WHEN: the CPU ticks of the program and of the X server, the presentations so far and
# the time, on one line; fails, saying so, when the program has ended.
sample() {
    if ! kill -0 "$pid" 2>/dev/null; then
        echo "cpu_$kind: $prog ended $1:" >&2
        cat "$run/err.txt" >&2
        return 1
    fi
    x=0
    [ "$drv" != dummy ] && x=$(cpu_ticks "$xpid")
    echo "$(cpu_ticks "$pid") $x $(presents) $(date +%s.%N)"
}

# row PROGRAM VIDEO RENDERER [GAME WORDS]: prints one line of the table (RENDERER "-" lets
# the program choose; VIDEO dummy, xvfb, or full or window under the window manager).
# settle: seconds before the measurement; keys: 1 to press keys.
row() {
    prog=$1
    drv=$2
    asked=$3
    shift 3
    run=$work/run
    rm -rf "$run"
    mkdir "$run"
    rm -f "$work/count" "$work/renderer"
    (
        cd "$run"
        # SDL_AUDIODRIVER=disk writes what was played; CPU_CFG is a "tq.cfg" to start with.
        if [ -n "${CPU_CFG:-}" ]; then cp "$CPU_CFG" tq.cfg; fi
        export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}" PROBE_COUNT="$work/count" PROBE_RENDERER="$work/renderer"
        export PROBE_KEYS="$keys" LD_PRELOAD="$work/probe.so"
        if [ "$drv" = window ]; then export PROBE_WINDOWED=1; else unset PROBE_WINDOWED; fi
        if [ "$drv" = dummy ]; then
            export SDL_VIDEODRIVER=dummy
        else
            export DISPLAY="$display"
            unset SDL_VIDEODRIVER WAYLAND_DISPLAY
        fi
        if [ "$asked" = - ]; then unset SDL_RENDER_DRIVER; else export SDL_RENDER_DRIVER="$asked"; fi
        exec "$prog" "$@" >out.txt 2>err.txt </dev/null
    ) &
    pid=$!
    sleep "$settle"
    a=$(sample early) || { pid=; return 1; }
    sleep "$secs"
    b=$(sample "during the measurement") || { pid=; return 1; }
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    pid=
    used=$(cat "$work/renderer" 2>/dev/null || echo "?")
    screen=-
    [ "$drv" != dummy ] && screen=$xsize
    awk -v p="$(basename "$(dirname "$prog")")/$(basename "$prog")" -v d="$drv" -v r="$asked" \
        -v g="$screen" -v u="$used" -v a="$a" -v b="$b" -v hz="$hz" 'BEGIN {
        split(a, s); split(b, e)
        wall = e[4] - s[4]
        cpu = 100 * (e[1] - s[1]) / hz / wall
        xc = 100 * (e[2] - s[2]) / hz / wall
        x = d != "dummy" ? sprintf("%6.2f%%", xc) : "      -"
        t = d != "dummy" ? sprintf("%6.2f%%", cpu + xc) : "      -"
        printf "%-28s %-6s %-9s %-10s %-10s %6.2f%%  %s  %s  %7.1f\n", p, d, g, r, u, cpu, x, t,
            (e[3] - s[3]) / wall
    }'
}

run_table() {
    drivers=$("$work/drivers")
    echo "cpu_$kind: $what, $secs s a row; CPU as a share of one core (program, X server, both)"
    echo "cpu_$kind: xvfb: a bare X server; full, window: under a window manager (openbox), as the"
    echo "cpu_$kind: game starts and after Alt+Enter"
    [ $# -gt 0 ] && echo "cpu_$kind: game words: $*"
    printf "%-28s %-6s %-9s %-10s %-10s %7s  %7s  %7s  %7s\n" program video screen asked \
        renderer cpu "X cpu" total "pres/s"
    status=0
    if [ "$video" = dummy ] || [ "$video" = all ]; then
        for prog in $progs; do row "$(abs "$prog")" dummy - "$@" || status=1; done
    fi
    if [ "$video" = xvfb ] || [ "$video" = all ]; then
        xsize=$geometry
        if start_x "$xsize"; then
            for prog in $progs; do
                row "$(abs "$prog")" xvfb - "$@" || status=1
                for r in $drivers; do row "$(abs "$prog")" xvfb "$r" "$@" || status=1; done
            done
        else
            status=1
        fi
    fi
    if [ "$video" = wm ] || [ "$video" = all ]; then
        for xsize in $desktops; do
            # A fresh server for each program, so that no window is left over from the last.
            for mode in full window; do
                for prog in $progs; do
                    if start_x "$xsize" wm; then
                        row "$(abs "$prog")" "$mode" - "$@" || status=1
                    else
                        status=1
                    fi
                done
            done
        done
    fi
    stop_x
    return $status
}

abs() {
    case $1 in /*) echo "$1" ;; *) echo "$(pwd)/$1" ;; esac
}
