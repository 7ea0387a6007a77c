#!/bin/sh
# The server's Debian package, beside the game's: tqworm-server in /usr/sbin with its manual
# page, the systemd unit, the web page it serves, and the scripts that make its user and
# state folder. Its version, maintainer and homepage are the game's package's, which it
# depends on for the headless programs that play records back and the archive.
# Usage: dist/server/make_deb.sh BUILD_DIR SITE_DIR GAME.deb OUT_DIR
set -eu
[ $# -eq 4 ] || { echo "usage: dist/server/make_deb.sh BUILD_DIR SITE_DIR GAME.deb OUT_DIR" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
build=$1 site=$2 game=$3 out=$4
server=$build/bin/tqworm-server
[ -x "$server" ] || { echo "make_deb: no $server (its libraries: ./build.sh deps)" >&2; exit 1; }
[ -f "$site/index.html" ] || { echo "make_deb: no web page in $site (./build.sh web)" >&2; exit 1; }
version=$(dpkg-deb -f "$game" Version)
maintainer=$(dpkg-deb -f "$game" Maintainer)
homepage=$(dpkg-deb -f "$game" Homepage)
arch=$(dpkg --print-architecture)

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
root=$tmp/root
umask 022
mkdir -p "$root/DEBIAN" "$root/usr/sbin" "$root/usr/share/man/man8" "$root/lib/systemd/system" \
    "$root/usr/share/tqworm-server" "$root/usr/share/doc/tqworm-server" \
    "$root/usr/share/lintian/overrides"
cp "$server" "$root/usr/sbin/tqworm-server"
strip --remove-section=.comment --remove-section=.note --strip-unneeded \
    "$root/usr/sbin/tqworm-server"
gzip -9nc "$here/../tqworm-server.8" >"$root/usr/share/man/man8/tqworm-server.8.gz"
cp "$here/tqworm-server.service" "$root/lib/systemd/system/"
cp -R "$site" "$root/usr/share/tqworm-server/site"
find "$root/usr/share/tqworm-server/site" -type f -exec chmod 0644 {} +
cp "$here/../copyright" "$root/usr/share/doc/tqworm-server/copyright"
# The changelog's trailer needs an address, empty while the maintainer has none.
case $maintainer in *'>') changed_by=$maintainer ;; *) changed_by="$maintainer <>" ;; esac
cat >"$tmp/changelog" <<END
tqworm-server ($version) unstable; urgency=medium

  * The world hall of fame's server: records played back in a sandbox before
    they are listed, SQLite or PostgreSQL, the game's web page served beside
    the hall's; a systemd unit running it as its own user.

 -- $changed_by  Fri, 18 Dec 2026 12:00:00 +0000
END
gzip -9nc "$tmp/changelog" >"$root/usr/share/doc/tqworm-server/changelog.Debian.gz"
cat >"$root/usr/share/lintian/overrides/tqworm-server" <<'END'
# Made by the game's own build, outside the Debian archive: no bug to close.
tqworm-server: initial-upload-closes-no-bugs
# The web page is served to players, not documentation.
tqworm-server: package-contains-documentation-outside-usr-share-doc [usr/share/tqworm-server/site/index.html]
# The server runs under systemd's fences; there is no init script to give it the same.
tqworm-server: package-supports-alternative-init-but-no-init.d-script [lib/systemd/system/tqworm-server.service]
END
for s in postinst prerm postrm; do
    install -m 0755 "$here/$s" "$root/DEBIAN/$s"
done

# The shared libraries it needs, as dpkg-shlibdeps finds them.
mkdir -p "$tmp/src/debian"
echo "Source: tqworm-server" >"$tmp/src/debian/control"
libs=$(cd "$tmp/src" && dpkg-shlibdeps -O -e "$root/usr/sbin/tqworm-server" 2>/dev/null |
    sed -n 's/^shlibs:Depends=//p')
size=$(du -sk --exclude=DEBIAN "$root" | cut -f1)
cat >"$root/DEBIAN/control" <<END
Package: tqworm-server
Version: $version
Architecture: $arch
Maintainer: $maintainer
Installed-Size: $size
Depends: $libs, tqworm (= $version), adduser
Section: games
Priority: optional
Homepage: $homepage
Description: world hall of fame server for tqworm
 Takes game records of tqworm over HTTP and plays each back in a sandboxed
 process (a time and memory limit, no network, no files but its input) before
 its entry is listed, so that every score in the table is a game that was
 played. Keeps its entries in SQLite or, for several servers, PostgreSQL, and
 serves the game's web page and the hall's own page from the same address.
 A systemd unit runs it on loopback as its own user, for a reverse proxy.
END
(cd "$root" && find usr lib -type f -exec md5sum {} + | sort -k2 >DEBIAN/md5sums)
mkdir -p "$out"
dpkg-deb --root-owner-group -Zxz --build "$root" "$out/tqworm-server_${version}_$arch.deb" >/dev/null
echo "$out/tqworm-server_${version}_$arch.deb"
