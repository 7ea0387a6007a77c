#!/bin/sh
# The Debian package: made with cpack from this build, its declared fields and its files in
# the games layout checked, its AppStream data and the whole package put through
# appstreamcli and lintian, then unpacked into a scratch root and the packaged programs run
# there as an installed game (archive from the package, settings in the user's data folder).
# Without appstreamcli or lintian the rest still runs and the test ends as skipped (77).
set -eu
build=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
skipped=""

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$tmp/out" >"$tmp/cpack.log" 2>&1 ||
    { cat "$tmp/cpack.log"; fail "cpack -G DEB"; }
deb=$(ls "$tmp"/out/tqworm_*.deb)

[ "$(dpkg-deb -f "$deb" Package)" = tqworm ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Section)" = games ] || fail "section"
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libc6 libstdc++6 libsdl2-2.0-0 libpng16-16 libcpp-httplib; do
    echo "$depends" | grep -q "$lib" || fail "Depends lacks $lib: $depends"
done

dpkg-deb -x "$deb" "$tmp/root"
usr=$tmp/root/usr
for f in games/tqworm games/tqworm110 games/tqworm-headless games/tqworm110-headless \
    games/tqtool share/games/tqworm/tq.rhf share/applications/tqworm.desktop \
    share/metainfo/org.tqworm.tqworm.metainfo.xml share/doc/tqworm/copyright \
    share/doc/tqworm/changelog.Debian.gz share/icons/hicolor/16x16/apps/tqworm.png \
    share/icons/hicolor/256x256/apps/tqworm.png; do
    [ -f "$usr/$f" ] || fail "the package has no /usr/$f"
done
for old in bin share/tqworm; do
    [ ! -e "$usr/$old" ] || fail "the package still has /usr/$old"
done
# Every program has its manual page, and the changelog names the package's version.
for p in "$usr"/games/*; do
    [ -x "$p" ] || fail "$p is not executable"
    gzip -t "$usr/share/man/man6/$(basename "$p").6.gz" || fail "no manual page for $(basename "$p")"
done
gzip -dc "$usr/share/doc/tqworm/changelog.Debian.gz" >"$tmp/changelog"
version=$(dpkg-parsechangelog -l "$tmp/changelog" -S Version)
[ "$version" = "$(dpkg-deb -f "$deb" Version)" ] ||
    fail "the changelog's version $version is not the package's $(dpkg-deb -f "$deb" Version)"
if command -v desktop-file-validate >/dev/null 2>&1; then
    desktop-file-validate "$usr/share/applications/tqworm.desktop" || fail "desktop entry"
fi

# The AppStream data with the desktop entry it launches, as a software centre reads them.
if command -v appstreamcli >/dev/null 2>&1; then
    appstreamcli validate-tree --no-net --strict --pedantic "$tmp/root" ||
        fail "appstreamcli validate-tree"
else
    skipped="$skipped appstreamcli"
fi

# lintian: nothing but the missing maintainer address (in the Maintainer field and the
# changelog's trailer), and that only while no address is set.
if command -v lintian >/dev/null 2>&1; then
    lintian --fail-on none --display-info "$deb" >"$tmp/lintian.txt" 2>"$tmp/lintian.err" ||
        { cat "$tmp/lintian.err"; fail "lintian did not run"; }
    allowed='^$'
    dpkg-deb -f "$deb" Maintainer | grep -q '<[^<>@ ]*@[^<>@ ]*>' ||
        allowed='^E: tqworm: (malformed-contact Maintainer|bogus-mail-host-in-debian-changelog) '
    if grep -v -E "$allowed" "$tmp/lintian.txt" | grep -q .; then
        cat "$tmp/lintian.txt"
        fail "lintian reports more than the missing maintainer address"
    fi
else
    skipped="$skipped lintian"
fi

# From an empty folder with a home of its own: start, quit through the menu.
mkdir "$tmp/run" "$tmp/home"
cd "$tmp/run"
printf '%s\n' "5 key 0x1C" "300 key 0x1C" "600 key 0x50" "610 key 0x50" "620 key 0x50" \
    "630 key 0x50" "640 key 0x50" "650 key 0x50" "660 key 0x1C" >quit.txt
env -u XDG_DATA_HOME HOME="$tmp/home" "$usr/games/tqworm-headless" --script quit.txt \
    --log log.txt --max-ticks 3000 -- -nosound || fail "the packaged program ended with $?"
grep -q '^\. rhf_open OK$' log.txt || fail "the packaged archive was not found: $(cat log.txt)"
[ -f "$tmp/home/.local/share/tqworm/tq.cfg" ] || fail "no settings in the user's data folder"
[ ! -e tq.cfg ] || fail "settings written into the current directory"
env -u XDG_DATA_HOME HOME="$tmp/home" "$usr/games/tqworm-headless" -- --help |
    grep -q "$usr/share/games/tqworm/tq.rhf" ||
    fail "--help does not name the packaged archive"
# The packaged tool finds the packaged archive when a command names none.
"$usr/games/tqtool" check >check.txt 2>&1 || fail "tqtool check: $(cat check.txt)"
grep -q "levels, no problems" check.txt || fail "tqtool check: $(cat check.txt)"

if [ -n "$skipped" ]; then
    echo "SKIPPED:$skipped not installed (./build.sh deps installs them); the rest passed"
    exit 77
fi
echo "package ok: $(basename "$deb")"
