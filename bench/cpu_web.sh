#!/bin/sh
# CPU of the web build's tab against the native SDL build, measured side by side in one
# run: at a prompt (the intro waiting for a key) and while a level is played. Prints
# each figure and the ratios tab / native.
# Usage: bench/cpu_web.sh [SECONDS]   (after ./build.sh web; default 10 s each)
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
secs=${1:-10}
export NODE_PATH="${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs"

idle=$(sh "$here/bench/cpu_idle.sh" "$here/build/bin/tqworm" "$secs")
play=$(sh "$here/bench/cpu_play.sh" "$here/build/bin/tqworm" "$secs")
web=$(node "$here/bench/cpu_web.js" "$secs")
printf '%s\n%s\n%s\n' "$idle" "$play" "$web"
share() { sed -n "s/.*$1[^=]*= \([0-9.]*\)%.*/\1/p; s/.*$1: tab \([0-9.]*\)%.*/\1/p"; }
n_idle=$(echo "$idle" | share cpu_idle)
n_play=$(echo "$play" | share cpu_play)
w_idle=$(echo "$web" | share 'waiting at the intro')
w_play=$(echo "$web" | share 'playing a level')
awk -v ni="$n_idle" -v np="$n_play" -v wi="$w_idle" -v wp="$w_play" 'BEGIN {
    printf "cpu_web: tab / native at a prompt %.1f, while playing %.1f\n", wi / ni, wp / np
}'
