#!/bin/sh
# Underrun check of the SDL build's sound: plays a level with music through SDL's disk audio
# driver (which writes every sample the callback produced to a file) at each block size, and
# counts sounding 256-sample chunks that equal the chunk one ring lap (8192 samples)
# earlier: a block the refill did not write in time replays what the ring held before.
# The disk driver takes a 256-sample buffer every 5 ms, 14% faster than real time, so the
# check is stricter than a sound card. Usage: bench/sound_underrun.sh [PROGRAM [SECONDS]]
set -eu

here=$(cd "$(dirname "$0")/.." && pwd)
prog=${1:-$here/build/bin/tqworm}
secs=${2:-10}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT INT TERM

for exp in 10 11 12; do
    # Default settings with mix_exp = exp: empty hall of fame, ABSOLUTE, arrow keys,
    # step delay 7, volumes 15, 48, 64.
    python3 - "$dir/tq.cfg" "$exp" <<'PY'
import struct, sys
keys = bytes([0x48, 0x4D, 0x50, 0x4B] * 3)
cfg = bytes(400) + b"ABSO" + keys + struct.pack("<H", 7) + bytes([15, 48, 64])
open(sys.argv[1], "wb").write(cfg + struct.pack("<I", int(sys.argv[2])))
PY
    SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$dir/played.raw" CPU_CFG="$dir/tq.cfg" \
        sh "$here/bench/cpu_play.sh" -v dummy -s "$secs" "$prog" >/dev/null
    python3 - "$dir/played.raw" "$exp" <<'PY'
import sys
ring, chunk = 8192, 256
d = open(sys.argv[1], "rb").read()
sounding = stale = 0
for s in range(ring, len(d) - chunk, chunk):
    a = d[s:s + chunk]
    if len(set(a)) <= 2:
        continue  # near-silence repeats by itself
    sounding += 1
    stale += a == d[s - ring:s - ring + chunk]
print(f"sound_underrun: blocks of {1 << int(sys.argv[2])}: {len(d)} samples played, "
      f"{sounding} sounding chunks, {stale} replayed from a lap earlier")
PY
done
