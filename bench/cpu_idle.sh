#!/bin/sh
# CPU use of the game while it waits for a key at the intro's prompt, on SDL's dummy video
# driver and under a bare X server. Prints one row per set-up: the CPU time of the program
# and of the X server as shares of one core, and presentations a second.
# Usage: bench/cpu_idle.sh [-s SECONDS] [-v dummy|xvfb|all] [-g WxH] [PROGRAM ...] [-- WORDS]
#        (default build/bin/tqworm, 10 s a row, every set-up; several programs side by side)
set -eu
kind=idle
what="waiting at a prompt"
keys=0
settle=2  # let start-up finish; only the waiting is measured
. "$(dirname "$0")/cpu_lib.sh"
run_table "$@"
