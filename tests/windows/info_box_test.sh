#!/bin/sh
# tqworm.exe --version and --help started as Explorer starts it (no console, no standard
# handles) under wine on a bare X server: the answer shows in a message box titled tqworm
# (found in the X window list; TQ_INFO_BOX_COPY gives its text), Enter closes it, and the
# program ends with 0.
#   tests/windows/info_box_test.sh WINDOWS_BIN SOURCE_DIR
set -eu
win=$1 src=$2
wine_run="$src/dist/windows/wine_run.sh"
export TQ_WINEPREFIX="${TQ_WINEPREFIX_GUI:-${XDG_CACHE_HOME:-$HOME/.cache}/tqworm/win64/wineprefix-gui}-box"
work=$(mktemp -d /tmp/tq_infobox_XXXXXX)
xvfb=""
finish() {
    WINEPREFIX=$TQ_WINEPREFIX wineserver -k 2>/dev/null || true
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
    rm -rf "$work"
}
trap finish EXIT
fail() { echo "message box test: $*" >&2; exit 1; }

. "$src/tests/windows/bare_x.sh"
bare_x_start
WINEPREFIX=$TQ_WINEPREFIX wineserver -k 2>/dev/null || true

copy_win="Z:$(echo "$work/box.txt" | tr / '\\')"
for what in --version --help; do
    rm -f "$work/box.txt" "$work/rc"
    (TQ_INFO_BOX_COPY="$copy_win" "$wine_run" "$win/tq_no_handles.exe" "$win/tqworm.exe" \
        "$what" >/dev/null 2>&1; echo $? >"$work/rc") &
    # The box is there once wine has started (its first start in a prefix takes a while).
    for _ in $(seq 600); do
        xdotool search --name '^tqworm$' >/dev/null 2>&1 && break
        [ -s "$work/rc" ] && fail "$what ended without a box (code $(cat "$work/rc"))"
        sleep 0.2
    done
    xdotool search --name '^tqworm$' >/dev/null 2>&1 || fail "$what: no message box"
    case "$what" in
    --version) [ "$(cat "$work/box.txt")" = "V1.11" ] ||
        fail "--version shows '$(cat "$work/box.txt")'" ;;
    --help) head -1 "$work/box.txt" | grep -q '^usage: tqworm ' ||
        fail "--help shows '$(head -1 "$work/box.txt")'" ;;
    esac
    xdotool key --clearmodifiers Return
    for _ in $(seq 150); do [ -s "$work/rc" ] && break; sleep 0.2; done
    [ "$(cat "$work/rc" 2>/dev/null)" = 0 ] || fail "$what: the program did not end with 0"
done
echo "message box test: --version and --help shown in a box and closed by Enter"
