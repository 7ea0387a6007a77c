#!/bin/sh
# Draws every level of an archive with tqtool render-level and puts the pictures on one
# labelled contact sheet (needs ImageMagick's montage).
# Usage: tools/levels_sheet.sh [ARCHIVE [OUT.png]]
#        (default build/bin/tq.rhf and docs/levels/contact_sheet.png)
set -eu
archive=${1:-build/bin/tq.rhf}
out=${2:-docs/levels/contact_sheet.png}
tool=$(dirname "$archive")/tqtool
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# One name a line, in level order, from the levels as JSON.
"$tool" scenes --archive "$archive" | sed -n 's/.*"level": \([0-9]*\), "name": "\(.*\)", "time".*/\1 \2/p' \
    >"$work/names"
set --
while read -r n name; do
    pic=$(printf '%s/%02d.png' "$work" "$n")
    "$tool" render-level --archive "$archive" "$n" "$pic"
    set -- "$@" -label "$(printf '%02d' "$n") $name" "$pic"
done <"$work/names"
mkdir -p "$(dirname "$out")"
montage "$@" -tile 5x -geometry 320x240+4+4 -background '#202020' -fill '#e0e0e0' \
    -pointsize 14 -colors 64 "$out"
echo "$out: $(wc -l <"$work/names") levels"
