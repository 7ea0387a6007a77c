#!/bin/sh
# CPU of the web build's tab, measured side by side in one run against a baseline page
# that does only what the browser must (bench/web/baseline.html) and against the native
# SDL build on SDL's dummy video driver: at a prompt (the intro waiting for a key) and
# while a level is played. Prints each figure and the ratios tab / baseline and
# tab / native.
# Usage: bench/cpu_web.sh [SECONDS]   (after ./build.sh web; default 10 s each)
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
secs=${1:-10}
export NODE_PATH="${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs"

idle=$(sh "$here/bench/cpu_idle.sh" -s "$secs" -v dummy "$here/build/bin/tqworm")
play=$(sh "$here/bench/cpu_play.sh" -s "$secs" -v dummy "$here/build/bin/tqworm")
web=$(node "$here/bench/cpu_web.js" "$secs")
printf '%s\n%s\n%s\n' "$idle" "$play" "$web"
native() { awk '$2 == "dummy" { sub("%", "", $5); print $5 }'; }
tab() { sed -n "s/.*$1: tab \([0-9.]*\)%.*/\1/p"; }
n_idle=$(echo "$idle" | native)
n_play=$(echo "$play" | native)
b=$(echo "$web" | tab 'baseline page')
bk=$(echo "$web" | tab 'baseline page, the same keys as in play')
w_idle=$(echo "$web" | tab 'waiting at the intro')
w_play=$(echo "$web" | tab 'playing a level')
awk -v ni="$n_idle" -v np="$n_play" -v b="$b" -v bk="$bk" -v wi="$w_idle" -v wp="$w_play" 'BEGIN {
    printf "cpu_web:                              baseline      tab   tab/baseline   native   tab/native\n"
    printf "cpu_web: at a prompt                  %7.2f%%  %6.2f%%  %8.2f       %6.2f%%  %6.1f\n", b, wi, wi / b, ni, wi / ni
    printf "cpu_web: while playing                %7.2f%%  %6.2f%%  %8.2f       %6.2f%%  %6.1f\n", b, wp, wp / b, np, wp / np
    printf "cpu_web: while playing, baseline keyed %6.2f%%  %6.2f%%  %8.2f\n", bk, wp, wp / bk
}'
