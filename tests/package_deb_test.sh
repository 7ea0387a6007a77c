#!/bin/sh
# The Debian package: made with cpack from this build, its declared fields and files
# checked, unpacked into a scratch root, and the packaged headless program run there as an
# installed game (archive from the package, settings in the user's data folder).
set -eu
build=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$tmp/out" >"$tmp/cpack.log" 2>&1 ||
    { cat "$tmp/cpack.log"; fail "cpack -G DEB"; }
deb=$(ls "$tmp"/out/tqworm_*.deb)

[ "$(dpkg-deb -f "$deb" Package)" = tqworm ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Section)" = games ] || fail "section"
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libc6 libstdc++6 libsdl2-2.0-0 libpng16-16; do
    echo "$depends" | grep -q "$lib" || fail "Depends lacks $lib: $depends"
done

dpkg-deb -x "$deb" "$tmp/root"
usr=$tmp/root/usr
for f in bin/tqworm bin/tqworm110 bin/tqworm-headless bin/tqworm110-headless bin/tqtool \
    share/tqworm/tq.rhf share/applications/tqworm.desktop share/man/man6/tqworm.6.gz \
    share/icons/hicolor/16x16/apps/tqworm.png share/icons/hicolor/256x256/apps/tqworm.png; do
    [ -f "$usr/$f" ] || fail "the package has no /usr/$f"
done
if command -v desktop-file-validate >/dev/null 2>&1; then
    desktop-file-validate "$usr/share/applications/tqworm.desktop" || fail "desktop entry"
fi
gzip -t "$usr/share/man/man6/tqworm.6.gz" || fail "manual page"

# From an empty folder with a home of its own: start, quit through the menu.
mkdir "$tmp/run" "$tmp/home"
cd "$tmp/run"
printf '%s\n' "5 key 0x1C" "300 key 0x1C" "600 key 0x50" "610 key 0x50" "620 key 0x50" \
    "630 key 0x50" "640 key 0x50" "650 key 0x50" "660 key 0x1C" >quit.txt
env -u XDG_DATA_HOME HOME="$tmp/home" "$usr/bin/tqworm-headless" --script quit.txt \
    --log log.txt --max-ticks 3000 -- -nosound || fail "the packaged program ended with $?"
grep -q '^\. rhf_open OK$' log.txt || fail "the packaged archive was not found: $(cat log.txt)"
[ -f "$tmp/home/.local/share/tqworm/tq.cfg" ] || fail "no settings in the user's data folder"
[ ! -e tq.cfg ] || fail "settings written into the current directory"
env -u XDG_DATA_HOME HOME="$tmp/home" "$usr/bin/tqworm-headless" -- --help |
    grep -q "$usr/bin/../share/tqworm/tq.rhf" || fail "--help does not name the packaged archive"
echo "package ok: $(basename "$deb")"
