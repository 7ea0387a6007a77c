#!/bin/sh
# fuzz/seeds.sh BUILD_DIR OUT_DIR: one folder of seed inputs per fuzz target, taken from
# the content that BUILD_DIR has built (its tq.rhf, tqtool and tqworm-headless) and from
# content/. OUT_DIR/<target>/ holds the seeds of <target>.
set -eu
build=$(cd "$1" && pwd)
out=$2
src=$(cd "$(dirname "$0")/.." && pwd)
archive="$build/bin/tq.rhf"
tool="$build/bin/tqtool"
[ -f "$archive" ] && [ -x "$tool" ] || { echo "seeds: no $archive or $tool" >&2; exit 1; }
mkdir -p "$out"
seed() { mkdir -p "$out/$1"; }
extract() { "$tool" extract "$archive" "$1" "$2" >/dev/null; }
names=$("$tool" list "$archive" | awk '{print $1}')

# The archive whole, and its small entries packed again as an archive of a few kilobytes:
# libFuzzer copies and hashes every input it keeps, so a run of the whole one is slow.
seed archive_fuzz
cp "$archive" "$out/archive_fuzz/tq.rhf"
small=$("$tool" list "$archive" | awk '$2 <= 600 { print $1 }' | head -n 16)
# shellcheck disable=SC2086 # the names are words
"$tool" repack "$archive" "$out/archive_fuzz/small.rhf" $small

# Every image, the big font, the level table.
seed video_rle_fuzz
for n in $names; do
    case $n in *.HPX) extract "$n" "$out/video_rle_fuzz/$n" ;; esac
done
seed video_font_fuzz
extract TQ_FONT.DAT "$out/video_font_fuzz/TQ_FONT.DAT"
seed world_levels_fuzz
extract LEVELS.DAT "$out/world_levels_fuzz/LEVELS.DAT"

# The level scripts and the songs as text.
seed world_script_fuzz
cp "$src"/content/levels/[0-9]*.txt "$out/world_script_fuzz/"
seed song_compile_fuzz
cp "$src"/content/music/*.song "$out/song_compile_fuzz/"

# The modules after their 4-byte signature (the module targets put one in front).
for t in sound_module_fuzz sound_module_deep_fuzz; do
    seed $t
    for n in $names; do
        case $n in
            *.TKM)
                extract "$n" "$out/$t/$n.full"
                tail -c +5 "$out/$t/$n.full" >"$out/$t/$n"
                rm "$out/$t/$n.full"
                ;;
        esac
    done
done

# A 4-channel .mod of one pattern with a note on each channel and a sample each: the
# content has none, so it is written here, byte by byte (where python3 is there).
seed mod_import_fuzz
command -v python3 >/dev/null 2>&1 && python3 - "$out/mod_import_fuzz/four.mod" <<'PY'
import struct, sys
head = b"seed".ljust(20, b"\0")
for i in range(31):
    n = 8 if i < 4 else 0
    head += b"s%d" % i + b"\0" * (22 - len(b"s%d" % i))
    head += struct.pack(">HBBHH", n, 0, 64, 0, 1 if n == 0 else 4)
head += bytes([1, 127]) + bytes(128) + b"M.K."
pattern = b""
for row in range(64):
    for ch in range(4):
        if row % 16 == 0:
            period = (428, 381, 339, 320)[ch]
            pattern += bytes([(ch + 1) & 0xF0 | period >> 8, period & 0xFF,
                              ((ch + 1) & 0x0F) << 4 | 0xC, 48])
        else:
            pattern += bytes(4)
samples = b"".join(bytes((k * 37) & 0xFF for k in range(16)) for _ in range(4))
open(sys.argv[1], "wb").write(head + pattern + samples)
PY

# A settings file as the game writes it on quitting through the menu, and a command line.
export ASAN_OPTIONS=detect_leaks=0
seed settings_fuzz
run=$(mktemp -d)
cp "$archive" "$run/tq.rhf"
(cd "$run" && "$build/bin/tqworm-headless" --script "$src/tests/fixtures/frontend/menu_pages.txt" \
    -- -nosound >/dev/null 2>&1) || true
[ -f "$run/tq.cfg" ] && cp "$run/tq.cfg" "$out/settings_fuzz/tq.cfg"
# A game record: the recorded win of the first level, played again.
seed replay_fuzz
rm -f "$run/tq.cfg"
(cd "$run" && "$build/bin/tqworm-headless" --script "$src/tests/fixtures/game/starter_win.txt" \
    -- -nosound >/dev/null 2>&1) || true
[ -f "$run/last.tqr" ] && cp "$run/last.tqr" "$out/replay_fuzz/last.tqr"
printf -- '-nosound -file "my levels.txt" --version' >"$out/settings_fuzz/cmdline"
# What a client sends the server: the record alone, and with a level script after it.
seed server_submit_fuzz
if [ -f "$run/last.tqr" ]; then
    cp "$run/last.tqr" "$out/server_submit_fuzz/record"
    { cat "$run/last.tqr"; printf '\377\000'; cat "$src/tests/fixtures/game/cube.txt"; } \
        >"$out/server_submit_fuzz/with_script"
fi
# Links: the record's and a level script's, and a cut one.
seed link_fuzz
if [ -f "$run/last.tqr" ]; then
    "$tool" link "$run/last.tqr" >"$out/link_fuzz/watch" || true
    head -c 200 "$out/link_fuzz/watch" >"$out/link_fuzz/cut"
fi
"$tool" link "$src/tests/fixtures/game/cube.txt" --base "" >"$out/link_fuzz/play" || true
rm -rf "$run"
