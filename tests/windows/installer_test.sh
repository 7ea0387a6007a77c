#!/bin/sh
# The installer under wine: a silent per-user install (/S), the installed game started and
# quit, its tq.cfg in %APPDATA%\tqworm\, then a silent uninstall that removes what was
# installed and keeps the saved settings and game records (it asks before removing them;
# silent means no); installed again, an uninstall given /REMOVESETTINGS removes them and
# their folder. The installed README is the installed game's, not the portable zip's.
#   tests/windows/installer_test.sh SETUP.exe NATIVE_BIN SOURCE_DIR
set -eu
setup=$1 native=$2 src=$3
wine_run="$src/dist/windows/wine_run.sh"
export TQ_WINEPREFIX="${TQ_WINEPREFIX_GUI:-${XDG_CACHE_HOME:-$HOME/.cache}/tqworm/win64/wineprefix-gui}-setup"
export WINEPREFIX=$TQ_WINEPREFIX
work=$(mktemp -d /tmp/tq_installer_XXXXXX)
xvfb=""
finish() {
    wineserver -k 2>/dev/null || true
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
    rm -rf "$work"
}
trap finish EXIT
fail() { echo "installer test: $*" >&2; exit 1; }

. "$src/tests/windows/bare_x.sh"
bare_x_start
wineserver -k 2>/dev/null || true

# The user's folders as Windows names them, as Unix paths.
folder() {
    w=$("$wine_run" cmd /c echo "%$1%" 2>/dev/null | tr -d '\r')
    winepath -u "$w" 2>/dev/null
}
appdata=$(folder APPDATA)
local_appdata=$(folder LOCALAPPDATA)
[ -d "$appdata" ] && [ -d "$local_appdata" ] || fail "no user folders in the wine prefix"
inst="$local_appdata/Programs/tqworm"
menu="$appdata/Microsoft/Windows/Start Menu/Programs/tqworm.lnk"
rm -rf "$appdata/tqworm" "$inst"

"$wine_run" "$setup" /S || fail "the installer failed"
wineserver -w
for f in bin/tqworm.exe bin/tqworm110.exe bin/tqtool.exe share/tqworm/tq.rhf README.txt \
    LICENSE.txt uninstall.exe; do
    [ -f "$inst/$f" ] || fail "not installed: $f"
done
[ -f "$menu" ] || fail "no Start-menu entry"
grep -q 'Start tqworm from the Start menu' "$inst/README.txt" &&
    grep -q '%APPDATA%\\tqworm' "$inst/README.txt" &&
    ! grep -q 'portable copy' "$inst/README.txt" || fail "the installed README is not its own"
"$wine_run" reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\tqworm' \
    >"$work/reg.txt" 2>&1 || fail "no entry under the installed apps"
grep -q UninstallString "$work/reg.txt" || fail "the entry has no uninstaller"

# The main menu's frame from the headless program, to know when the menu shows.
printf '300 key 0x1C\n600 key 0x1C\n1000 shot main.png\n' >"$work/keys.txt"
(cd "$work" && "$native/tqworm-headless" --script keys.txt --max-ticks 1100 >/dev/null 2>&1) ||
    fail "the headless program failed"

# The installed game, started from elsewhere, played to QUIT.
(cd "$work" && SDL_AUDIODRIVER=dummy "$wine_run" "$inst/bin/tqworm.exe" >out.txt 2>err.txt) &
game_pid=$!
for _ in $(seq 600); do
    xdotool search --name '^TQ$' >/dev/null 2>&1 && break
    kill -0 "$game_pid" 2>/dev/null || fail "the installed game ended early: $(cat "$work/err.txt")"
    sleep 0.2
done
# Enter until the main menu shows (its corner box as in the headless program's frame), then
# QUIT at the bottom (the highlight stops at the last item, so more Downs are harmless).
for _ in $(seq 40); do
    xwd -root -silent >"$work/screen.xwd"
    python3 "$src/tests/windows/frames.py" corner "$work/screen.xwd" "$work/main.png" && break
    xdotool key Return
    sleep 1.5
done
sleep 1
for _ in 1 2 3 4 5 6 7 8; do xdotool key Down; sleep 0.3; done
sleep 1
xdotool key Return
for _ in $(seq 300); do kill -0 "$game_pid" 2>/dev/null || break; sleep 0.2; done
kill -0 "$game_pid" 2>/dev/null && fail "the installed game did not end on QUIT"
wait "$game_pid" || fail "the installed game failed: $(cat "$work/err.txt")"
[ -f "$appdata/tqworm/tq.cfg" ] || fail "no tq.cfg in %APPDATA%\\tqworm"
[ ! -e "$work/tq.cfg" ] && [ ! -e "$inst/bin/tq.cfg" ] || fail "tq.cfg written beside the game"

# The uninstaller runs from a copy of itself: wait for every program of the prefix.
"$wine_run" "$inst/uninstall.exe" /S || fail "the uninstaller failed"
wineserver -w
[ ! -e "$inst" ] || fail "left behind: $(cd "$inst" && find . | tr '\n' ' ')"
[ ! -e "$menu" ] || fail "the Start-menu entry is left"
"$wine_run" reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\tqworm' \
    >/dev/null 2>&1 && fail "the installed-apps entry is left"
[ -f "$appdata/tqworm/tq.cfg" ] || fail "the silent uninstall removed the saved settings"

# Installed again, with game records and a cut-short write beside the settings: removing
# the settings removes them all and the folder.
"$wine_run" "$setup" /S || fail "the second install failed"
wineserver -w
mkdir -p "$appdata/tqworm/tosend"
for f in last.tqr hall01.tqr hall02.tqr unplaced-TESTER.tqr hall03.tqr.move tq.cfg.new \
    tqserver.txt tosend/0-1.tqr tosend/0-1.txt tosend/0-2.tqr.new; do
    echo x >"$appdata/tqworm/$f"
done
"$wine_run" "$inst/uninstall.exe" /S || fail "the second uninstall failed"
wineserver -w
[ -f "$appdata/tqworm/hall01.tqr" ] && [ -f "$appdata/tqworm/last.tqr" ] ||
    fail "the silent uninstall removed the game records"
"$wine_run" "$setup" /S || fail "the third install failed"
wineserver -w
"$wine_run" "$inst/uninstall.exe" /S /REMOVESETTINGS || fail "the uninstaller failed"
wineserver -w
[ ! -e "$appdata/tqworm" ] ||
    fail "removing the settings left: $(cd "$appdata/tqworm" && ls | tr '\n' ' ')"
[ ! -e "$inst" ] || fail "left behind after the last uninstall"
rm -rf "$appdata/tqworm"
echo "installer test: passed"
