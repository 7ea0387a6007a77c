#!/bin/sh
# The world hall of fame server's Debian package: made beside the game's (cpack) from this
# build with a stand-in web page, its fields, files, unit and maintainer scripts checked and
# put through lintian, then both packages unpacked into a scratch root and the server started
# there with its unit's own command line (on a free loopback port, the database in a scratch
# folder): a game sent with the packaged tqtool is played back by the packaged headless
# program and listed. Without lintian the rest still runs and the test ends as skipped (77).
set -eu
build=$1
here=$(cd "$(dirname "$0")/.." && pwd)
[ -x "$build/bin/tqworm-server" ] || { echo "SKIPPED: tqworm-server not built"; exit 77; }
tmp=$(mktemp -d)
pid=
trap '[ -z "$pid" ] || kill "$pid" 2>/dev/null; rm -rf "$tmp"' EXIT
fail() {
    echo "FAIL: $*" >&2
    [ ! -f "$tmp/server.log" ] || cat "$tmp/server.log" >&2
    exit 1
}
skipped=""

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$tmp/out" >"$tmp/cpack.log" 2>&1 ||
    { cat "$tmp/cpack.log"; fail "cpack -G DEB"; }
game=$(ls "$tmp"/out/tqworm_*.deb)
mkdir "$tmp/site"
echo '<!doctype html><title>tqworm</title>' >"$tmp/site/index.html"
sh "$here/dist/server/make_deb.sh" "$build" "$tmp/site" "$game" "$tmp/out" >/dev/null ||
    fail "make_deb.sh"
deb=$(ls "$tmp"/out/tqworm-server_*.deb)

[ "$(dpkg-deb -f "$deb" Package)" = tqworm-server ] || fail "package name"
version=$(dpkg-deb -f "$game" Version)
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "not the game's version"
depends=$(dpkg-deb -f "$deb" Depends)
for dep in "tqworm (= $version)" adduser libpq5 libsqlite3-0 libstdc++6; do
    echo "$depends" | grep -qF "$dep" || fail "Depends lacks $dep: $depends"
done

dpkg-deb -x "$game" "$tmp/root"
dpkg-deb -x "$deb" "$tmp/root"
dpkg-deb -e "$deb" "$tmp/control"
root=$tmp/root
for f in usr/sbin/tqworm-server usr/share/man/man8/tqworm-server.8.gz \
    lib/systemd/system/tqworm-server.service usr/share/tqworm-server/site/index.html \
    usr/share/doc/tqworm-server/copyright usr/share/doc/tqworm-server/changelog.Debian.gz; do
    [ -f "$root/$f" ] || fail "the package has no /$f"
done
gzip -t "$root/usr/share/man/man8/tqworm-server.8.gz" || fail "manual page"
for s in postinst prerm postrm; do
    [ -x "$tmp/control/$s" ] || fail "no $s"
    sh -n "$tmp/control/$s" || fail "$s is not a shell script"
done
grep -q 'adduser --system' "$tmp/control/postinst" || fail "postinst makes no system user"

# The unit: its own user, its state folder writable and nothing else, the fences on.
unit=$root/lib/systemd/system/tqworm-server.service
for line in User=tqworm-server StateDirectory=tqworm-server NoNewPrivileges=yes \
    ProtectSystem=strict ReadWritePaths=/var/lib/tqworm-server PrivateTmp=yes ProtectHome=yes \
    CapabilityBoundingSet= WantedBy=multi-user.target; do
    grep -qx "$line" "$unit" || fail "the unit lacks $line"
done
# Its command line, continuation lines joined.
exec_start=$(sed -n '/^ExecStart=/,/[^\\]$/p' "$unit" | sed 's/\\$//' | tr -s ' \n' '  ' |
    sed 's/^ExecStart=//')
echo "$exec_start" | grep -q -- "--listen 127.0.0.1:8080" || fail "the unit listens elsewhere: $exec_start"
echo "$exec_start" | grep -q -- "--database sqlite:/var/lib/tqworm-server/" ||
    fail "the unit keeps its database elsewhere: $exec_start"

# lintian: nothing but the missing maintainer address, as for the game.
if command -v lintian >/dev/null 2>&1; then
    lintian --fail-on none --display-info "$deb" >"$tmp/lintian.txt" 2>"$tmp/lintian.err" ||
        { cat "$tmp/lintian.err"; fail "lintian did not run"; }
    allowed='^$'
    dpkg-deb -f "$deb" Maintainer | grep -q '<[^<>@ ]*@[^<>@ ]*>' ||
        allowed='^E: tqworm-server: (malformed-contact Maintainer|bogus-mail-host-in-debian-changelog) '
    if grep -v -E "$allowed" "$tmp/lintian.txt" | grep -q .; then
        cat "$tmp/lintian.txt"
        fail "lintian reports more than the missing maintainer address"
    fi
else
    skipped="$skipped lintian"
fi

# The unit's command line, its paths moved into the scratch root, on a free port.
mkdir "$tmp/state"
cmd=$(echo "$exec_start" | sed -e "s|^/usr/|$root/usr/|" -e "s| /usr/| $root/usr/|g" -e "s|--listen 127.0.0.1:8080|--listen 127.0.0.1:0|" \
    -e "s|sqlite:/var/lib/tqworm-server/|sqlite:$tmp/state/|")
# The file made first: the server's shell opens it only once started, and a read before
# that would end this script.
: >"$tmp/listen.txt"
# shellcheck disable=SC2086
$cmd --work "$tmp/work" --rate-submit 0 >"$tmp/listen.txt" 2>"$tmp/server.log" &
pid=$!
port=
for _ in $(seq 1 100); do
    port=$(sed -n 's|.*http://127.0.0.1:\([0-9]*\)/.*|\1|p' "$tmp/listen.txt")
    [ -z "$port" ] || break
    kill -0 "$pid" 2>/dev/null || fail "the packaged server did not start"
    sleep 0.1
done
[ -n "$port" ] || fail "the packaged server did not start"

# A game played by the packaged headless program, sent with the packaged tool.
mkdir "$tmp/play"
cd "$tmp/play"
cp "$root/usr/share/games/tqworm/tq.rhf" .
printf '%s\n' "300 key 0x1C" "600 key 0x1C" "1000 key 0x1C" "1500 key 0x1C" "1700 key 0x1C" \
    "2600 key 0x01" "3000 key 0x50" "3010 key 0x50" "3020 key 0x50" "3030 key 0x50" \
    "3040 key 0x1C" '3200 text "PACKAGED"' "3310 key 0x1C" >s.txt
"$root/usr/games/tqworm-headless" --script s.txt --max-ticks 3500 >/dev/null 2>&1
[ -f hall01.tqr ] || fail "the packaged headless program kept no game"
"$root/usr/games/tqtool" submit hall01.tqr --server "http://127.0.0.1:$port/" >submit.txt 2>&1 ||
    fail "tqtool submit: $(cat submit.txt)"
grep -q '^verified: PACKAGED.*rank 1' submit.txt || fail "not verified: $(cat submit.txt)"
python3 - "$port" <<'PY' || fail "the packaged server's page or hall"
import json, sys, urllib.request
base = "http://127.0.0.1:%s/" % sys.argv[1]
assert b"<title>tqworm</title>" in urllib.request.urlopen(base).read()
hall = json.load(urllib.request.urlopen(base + "api/hall"))
assert [e["name"] for e in hall["entries"]] == ["PACKAGED"], hall
PY
kill "$pid"
wait "$pid" || true
pid=

if [ -n "$skipped" ]; then
    echo "SKIPPED:$skipped not installed (./build.sh deps installs them); the rest passed"
    exit 77
fi
echo "package ok: $(basename "$deb")"
