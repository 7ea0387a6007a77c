#!/bin/sh
# CPU use of the game while a level is played at the default speed: runs tqworm on SDL's
# dummy drivers in an empty folder with a small preloaded library that presses keys the way
# a player would (past the intro and the title, then a turn every 0.3 s and Enter every 2 s
# to start the next attempt after a crash), and prints the CPU time as a share of one core.
# Usage: bench/cpu_play.sh [PROGRAM [SECONDS]]   (default build/bin/tqworm, 10 s)
set -eu

here=$(cd "$(dirname "$0")/.." && pwd)
prog=${1:-$here/build/bin/tqworm}
secs=${2:-10}
case $prog in /*) ;; *) prog=$(pwd)/$prog ;; esac
if [ ! -x "$prog" ]; then
    echo "cpu_play: no program at $prog (build it first)" >&2
    exit 2
fi

dir=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null || true; rm -rf "$dir"' EXIT INT TERM

# The key presser: pushes key events into SDL's queue from a thread of its own, which the
# game's event layer takes like the keyboard's.
cat >"$dir/keys.c" <<'EOF'
#include <SDL.h>
#include <pthread.h>
#include <unistd.h>

static void press(SDL_Scancode sc, SDL_Keycode key)
{
    SDL_Event e;
    SDL_memset(&e, 0, sizeof e);
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.scancode = sc;
    e.key.keysym.sym = key;
    SDL_PushEvent(&e);
    usleep(30000);
    e.type = SDL_KEYUP;
    e.key.state = SDL_RELEASED;
    SDL_PushEvent(&e);
}

static void* presser(void* arg)
{
    static const SDL_Scancode turn[4] = {SDL_SCANCODE_DOWN, SDL_SCANCODE_RIGHT, SDL_SCANCODE_UP,
                                         SDL_SCANCODE_LEFT};
    static const SDL_Keycode turn_key[4] = {SDLK_DOWN, SDLK_RIGHT, SDLK_UP, SDLK_LEFT};
    (void)arg;
    sleep(1);
    for (unsigned n = 0;; n++) {
        if (n % 7 == 0)
            press(SDL_SCANCODE_RETURN, SDLK_RETURN);
        else
            press(turn[n % 4], turn_key[n % 4]);
        usleep(270000);
    }
    return NULL;
}

__attribute__((constructor)) static void start(void)
{
    pthread_t t;
    if (pthread_create(&t, NULL, presser, NULL) == 0)
        pthread_detach(t);
}
EOF
# shellcheck disable=SC2046
cc -shared -fPIC -O2 -o "$dir/keys.so" "$dir/keys.c" $(pkg-config --cflags --libs sdl2) -lpthread

cd "$dir"
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy LD_PRELOAD="$dir/keys.so" "$prog" \
    >out.txt 2>err.txt </dev/null &
pid=$!

# utime + stime of the whole process (fields 14 and 15, after the parenthesised name).
cpu_ticks() {
    sed 's/^.*) //' "/proc/$pid/stat" | awk '{ print $12 + $13 }'
}

sleep 4  # start-up, the intro, the fades and the first title: only play is measured
if ! kill -0 "$pid" 2>/dev/null; then
    echo "cpu_play: the program ended early:" >&2
    cat err.txt >&2
    exit 1
fi
hz=$(getconf CLK_TCK)
t0=$(cpu_ticks)
s0=$(date +%s.%N)
sleep "$secs"
if ! kill -0 "$pid" 2>/dev/null; then
    echo "cpu_play: the program ended during the measurement (game over and farewell?)" >&2
    exit 1
fi
t1=$(cpu_ticks)
s1=$(date +%s.%N)
awk -v a="$t0" -v b="$t1" -v hz="$hz" -v s0="$s0" -v s1="$s1" 'BEGIN {
    cpu = (b - a) / hz; wall = s1 - s0
    printf "cpu_play: %.3f s of CPU in %.2f s of play = %.2f%% of one core\n", cpu, wall, 100 * cpu / wall
}'
