#!/bin/sh
# Today's engine against an older commit's, frame by frame, both given today's tq.rhf and
# today's small font (src/shell/font_small.cpp, whose glyphs changed on purpose since), so
# that only the engine differs: the recorded 30-level win at 400 ticks (275 of them in the
# 100 ticks before a title or a start, where the worm retracts into an exit or after a
# crash), and tests/fixtures/game/two_games_help.txt (two games on a level script with
# teleports, then the help screen), in both builds. Then each game's record is played back
# headless and its frames compared with the recording's own at the same game ticks.
# The old engine is built from the commit (default 6504f95, the last before game records)
# in a cache folder, once. Prints one line per comparison; exit status 1 if a frame differs.
# Usage: tests/old_engine_frames.sh [COMMIT]   (after a build into build/)
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
commit=${1:-6504f95}
bin=$here/build/bin
for p in tqworm-headless tqworm110-headless tq.rhf; do
    [ -e "$bin/$p" ] || { echo "old_engine_frames: no $bin/$p (build first)" >&2; exit 2; }
done
command -v python3 >/dev/null || { echo "old_engine_frames: needs python3" >&2; exit 2; }

old=${XDG_CACHE_HOME:-$HOME/.cache}/tqworm/engine-$(git -C "$here" rev-parse --short "$commit")
if [ ! -x "$old/build/bin/tqworm110-headless" ] ||
    ! cmp -s "$here/src/shell/font_small.cpp" "$old/src/src/shell/font_small.cpp"; then
    echo "building the engine of $commit in $old" >&2
    rm -rf "$old"
    mkdir -p "$old/src"
    git -C "$here" archive "$commit" | tar -x -C "$old/src"
    cp "$here/src/shell/font_small.cpp" "$old/src/src/shell/font_small.cpp"
    cmake -S "$old/src" -B "$old/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DTQ_TESTS=OFF >"$old/build.log" 2>&1
    cmake --build "$old/build" -j4 --target tqworm-headless tqworm110-headless \
        >>"$old/build.log" 2>&1 || { tail -20 "$old/build.log" >&2; exit 2; }
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM
level=$here/content/levels/09_first_gate.txt

# The win's script with 400 shots: five in the 100 ticks before each of the first 55 keys
# of a pair (a title's key, or the start after a crash, 40 ticks before the next), the rest
# spread over the game.
python3 - "$here/tests/fixtures/game/starter_win.txt" "$work/win.txt" "$work/win_ticks" <<'EOF'
import re, sys
lines = [l for l in open(sys.argv[1]).read().split('\n') if not l.strip().endswith('.png')]
keys = [int(m.group(1)) for m in (re.match(r'(\d+) key 28$', l.strip()) for l in lines) if m]
pairs = [t for t in keys if t + 40 in keys][:55]
ticks = {e - 64 - 7 * j for e in pairs for j in range(5)}
spread = 400 - len(ticks)
t, step = 1550, (41100 - 1550) / spread
while len(ticks) < 400:
    ticks.add(int(t))
    t += step
ticks = sorted(ticks)[:400]
open(sys.argv[2], 'w').write('\n'.join(lines + ['%d shot s%05d.png' % (t, t) for t in ticks]) + '\n')
# Game ticks for the records' own frames: the same, counted from about the game's start.
open(sys.argv[3], 'w').write(' '.join(str(t - 1000) for t in ticks))
EOF
# 50 game ticks of each game of the session, from its first title on (before it, the fade
# darkens whatever the screen showed, which for a playback is not the menu).
session_ticks=$(seq 80 30 1550 | tr '\n' ' ')

# Frames that differ between two folders (not the same bytes, nor the same pixels and
# palette); with a fourth argument, pixels of the levels' sound-wave displays (vis) do not
# count: they show the music as it played, and a verified playback plays none.
differ() {
    python3 - "$1" "$2" "$3" "$here/content/levels" ${4:-} <<'EOF'
import os, struct, sys, zlib
def pixels(path):
    b = open(path, 'rb').read()
    pos, idat, plte = 8, b'', b''
    while pos < len(b):
        n, = struct.unpack('>I', b[pos:pos + 4])
        kind, data = b[pos + 4:pos + 8], b[pos + 8:pos + 8 + n]
        pos += 12 + n
        if kind == b'IHDR': w, h = struct.unpack('>II', data[:8])
        elif kind == b'PLTE': plte = data
        elif kind == b'IDAT': idat += data
    raw, rows, prev, p = zlib.decompress(idat), [], bytearray(w), 0
    for y in range(h):
        f, line = raw[p], bytearray(raw[p + 1:p + 1 + w])
        p += 1 + w
        for x in range(w):
            a = line[x - 1] if x else 0
            c = prev[x - 1] if x else 0
            u = prev[x]
            if f == 1: line[x] = (line[x] + a) & 255
            elif f == 2: line[x] = (line[x] + u) & 255
            elif f == 3: line[x] = (line[x] + ((a + u) >> 1)) & 255
            elif f == 4:
                q = a + u - c
                pa, pb, pc = abs(q - a), abs(q - u), abs(q - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else u if pb <= pc else c)) & 255
        rows.append(bytes(line))
        prev = line
    return plte, b''.join(rows)
a, b, prefix = sys.argv[1], sys.argv[2], sys.argv[3]
masks = []
if len(sys.argv) > 5:
    for f in os.listdir(sys.argv[4]):
        for l in open(os.path.join(sys.argv[4], f), 'rb').read().split(b'\n'):
            w = l.split(b'#')[0].split()
            if len(w) == 3 and w[0] == b'vis':
                masks.append((int(w[1]), int(w[2])))
def same(f):
    x, y = os.path.join(a, f), os.path.join(b, f)
    if not os.path.exists(y): return 0
    if open(x, 'rb').read() == open(y, 'rb').read(): return 1
    (pa, xa), (pb, xb) = pixels(x), pixels(y)
    if pa != pb: return 0
    if xa == xb: return 1
    for i in range(len(xa)):
        if xa[i] != xb[i] and not any(mx <= i % 640 < mx + 128 and my <= i // 640 < my + 16
                                      for mx, my in masks):
            return 0
    return 2
names = sorted(f for f in os.listdir(a) if f.startswith(prefix) and f.endswith('.png'))
verdict = {f: same(f) for f in names}
bad = [f for f in names if verdict[f] == 0]
missing = len([f for f in os.listdir(b) if f.startswith(prefix) and f.endswith('.png')]) - len(names)
print(len(names), len(bad) + max(missing, 0), sum(v == 2 for v in verdict.values()), ' '.join(bad[:8]))
EOF
}

status=0
# report WHAT DIR_A DIR_B PREFIX MINIMUM [vis]: one line; a difference or too few frames
# fails.
report() {
    set -- "$1" "$2" "$3" "$4" "$5" $(differ "$2" "$3" "$4" ${6:-})
    scope=
    [ "$8" = 0 ] || scope=" ($8 of them only in the sound-wave displays)"
    echo "$1: $6 frames, $7 differ${9:+ ($9 ...)}$scope"
    if [ "$7" != 0 ] || [ "$6" -lt "$5" ]; then status=1; fi
}

shots() {
    for t in $1; do printf ' --replay-shot %s %s%05d.png' "$t" "$2" "$t"; done
}

for build in tqworm tqworm110; do
    v=V1.11
    [ $build = tqworm ] || v=V1.10
    prog=$build-headless
    for run in new old play; do mkdir -p "$work/$build/$run" "$work/$build/s_$run"; done
    d=$work/$build
    cp "$bin/tq.rhf" "$d/old/tq.rhf"
    cp "$bin/tq.rhf" "$d/s_old/tq.rhf"

    # The win: today's engine (recording it, with its own frames at game ticks), the old one.
    # shellcheck disable=SC2046
    (cd "$d/new" && "$bin/$prog" --script ../../win.txt --max-ticks 42000 \
        $(shots "$(cat "$work/win_ticks")" r) >/dev/null 2>&1)
    (cd "$d/old" && "$old/build/bin/$prog" --script ../../win.txt --max-ticks 42000 \
        >/dev/null 2>&1)
    report "win, $v, today's engine against $commit's" "$d/old" "$d/new" s 400
    # shellcheck disable=SC2046
    (cd "$d/play" && "$bin/$prog" --replay ../new/last.tqr --verify \
        $(shots "$(cat "$work/win_ticks")" r) >verify.txt 2>&1) ||
        { echo "win, $v: the record did not play to its end:"; cat "$d/play/verify.txt"; status=1; }
    report "win, $v, its record played back against the recording" "$d/new" "$d/play" r 390 vis

    # The session: its frames against the old engine's, then each game's record (the first
    # game's from a run cut short before the second starts).
    fix=$here/tests/fixtures/game/two_games_help.txt
    for cut in 2900 6000; do
        rm -f "$d/s_new/"r*.png
        # shellcheck disable=SC2046
        (cd "$d/s_new" && "$bin/$prog" --script "$fix" --max-ticks $cut \
            $(shots "$session_ticks" r) -- -file "$level" >/dev/null 2>&1)
        game=1
        [ $cut = 2900 ] || game=2
        rm -rf "$d/s_play"
        mkdir -p "$d/s_play"
        # shellcheck disable=SC2046
        (cd "$d/s_play" && "$bin/$prog" --replay ../s_new/last.tqr --verify \
            $(shots "$session_ticks" r) -- -file "$level" >verify.txt 2>&1) ||
            { echo "session, $v: game $game's record did not play to its end"; status=1; }
        report "session, $v, game $game's record played back against the recording" \
            "$d/s_new" "$d/s_play" r 50
    done
    (cd "$d/s_old" && "$old/build/bin/$prog" --script "$fix" --max-ticks 6000 \
        -- -file "$level" >/dev/null 2>&1)
    report "session, $v, today's engine against $commit's" "$d/s_old" "$d/s_new" s 137
done
exit $status
