#!/bin/sh
# Makes the Windows packages from the cross build: the portable zip and the per-user
# installer (NSIS).
#   dist/windows/package.sh BIN_DIR SOURCE_DIR OUT_DIR VERSION "PREFIX;PREFIX;..." ICON
set -e
bin=$1 src=$2 out=$3 version=$4 prefixes=$5 icon=$6
name=tqworm-V$version-win64
stage=$out/$name
rm -rf "$stage" && mkdir -p "$stage/licenses"

# Plain text for Windows: CR LF line ends.
crlf() { sed 's/\r$//; s/$/\r/' "$1" >"$2"; }

for p in tqworm tqworm110 tqtool tqworm-headless tqworm110-headless; do
    x86_64-w64-mingw32-strip -o "$stage/$p.exe" "$bin/$p.exe"
done
cp "$bin/tq.rhf" "$stage/"
# The README of the portable zip, and the installed game's own (lines marked @P@ and @I@).
readme() {
    sed "/^@$2@/d; s/^@$1@//; s/@TQ_VERSION@/V$version/g" "$src/dist/windows/README.txt.in" \
        >"$out/$3"
}
readme P I README.txt
readme I P README-installed.txt
crlf "$out/README.txt" "$stage/README.txt"
crlf "$out/README-installed.txt" "$out/README-installed.crlf.txt"
crlf "$src/LICENSE" "$stage/LICENSE.txt"
crlf "$src/content/fonts/LICENSE.txt" "$stage/licenses/content-big-font.txt"
crlf "$src/content/fonts/OFL-small.txt" "$stage/licenses/content-small-font.txt"
echo "$prefixes" | tr ';' '\n' | while read -r prefix; do
    [ -f "$prefix/LICENCE.txt" ] || continue
    lib=$(basename "$prefix" | sed 's/-[0-9].*//')
    case $lib in googletest) continue ;; esac  # for the tests only, not shipped
    crlf "$prefix/LICENCE.txt" "$stage/licenses/$lib.txt"
done
crlf /usr/share/doc/mingw-w64-common/copyright "$stage/licenses/mingw-w64-runtime.txt"

# The zip: one folder, the same bytes for the same files (no time stamps or owners).
find "$stage" -exec touch -h -d @0 {} +
(cd "$out" && rm -f "$name.zip" && find "$name" | LC_ALL=C sort | zip -X -q -D "$name.zip" -@)

# The installer.
makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DSTAGE="$stage" \
    -DOUTFILE="$out/$name-setup.exe" -DICON="$icon" \
    -DREADME="$out/README-installed.crlf.txt" \
    "$src/dist/windows/installer.nsi"
