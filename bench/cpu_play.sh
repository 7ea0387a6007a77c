#!/bin/sh
# CPU use of the game while a level is played at the default speed, on SDL's dummy video
# driver and under a bare X server: a preloaded probe presses keys the way a player would
# (past the intro and the title, then a turn every 0.3 s and Enter every 2 s to start the
# next attempt after a crash) and counts presentations. Prints one row per set-up: the CPU
# time of the program and of the X server as shares of one core, and presentations a second.
# Usage: bench/cpu_play.sh [-s SECONDS] [-v dummy|xvfb|all] [-g WxH] [PROGRAM ...] [-- WORDS]
#        (default build/bin/tqworm, 10 s a row, every set-up; several programs side by side)
set -eu
kind=play
what="a level played"
keys=1
settle=4  # start-up, the intro, the fades and the first title: only play is measured
. "$(dirname "$0")/cpu_lib.sh"
run_table "$@"
