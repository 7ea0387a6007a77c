#!/bin/sh
# Runs a Windows program under wine, in the project's own wine prefix (made once, in the
# cache folder, by the first run), without wine's debugging chatter. CTest's emulator.
#   dist/windows/wine_run.sh PROGRAM.exe [ARGS]
export WINEPREFIX="${TQ_WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/tqworm/win64/wineprefix}"
export WINEDEBUG="${WINEDEBUG:--all}"
# No desktop integration, no Mono or Gecko installer prompts in a fresh prefix.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=;winemenubuilder.exe=d}"
exec wine "$@"
