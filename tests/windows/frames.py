#!/usr/bin/env python3
"""Pixel checks for the Windows scenario tests, with Python's standard library only.

  frames.py same SCREEN.xwd SHOT.png [X0 Y0 X1 Y1]...
      the 640 x 480 game frame at the top left of an X screen dump equals the headless
      program's shot, outside the given rectangles (the menu's sound scope moves with
      the music); prints the number of differing pixels and fails on any
  frames.py corner SCREEN.xwd SHOT.png
      the 16 x 16 box at the top left (the menus' corner box) is as in the shot: a menu shows
  frames.py sound DISK.raw HEADLESS.wav
      the unsigned 8-bit capture of SDL's disk audio driver holds stretches of what the
      headless program played (the theme), and is not silence
"""
import struct
import sys
import zlib


def read_png(path):
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", path + ": not a PNG"
    pos, idat, palette = 8, b"", None
    while pos < len(data):
        n, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        if kind == b"IHDR":
            w, h, depth, ctype, _, _, interlace = struct.unpack(">IIBBBBB", body)
            assert depth == 8 and interlace == 0 and ctype in (2, 3, 6), path
        elif kind == b"PLTE":
            palette = [tuple(body[i:i + 3]) for i in range(0, len(body), 3)]
        elif kind == b"IDAT":
            idat += body
        pos += 12 + n
    bpp = {2: 3, 3: 1, 6: 4}[ctype]
    raw, stride = zlib.decompress(idat), w * bpp
    rows, prev = [], bytearray(stride)
    for y in range(h):
        f, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b, c = prev[i], prev[i - bpp] if i >= bpp else 0
            if f == 1: line[i] = (line[i] + a) & 255
            elif f == 2: line[i] = (line[i] + b) & 255
            elif f == 3: line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        prev = line
    px = []
    for line in rows:
        if ctype == 3:
            px.append([palette[v] for v in line])
        else:
            px.append([tuple(line[i:i + 3]) for i in range(0, stride, bpp)])
    return w, h, px


def read_xwd(path):
    d = open(path, "rb").read()
    hdr = struct.unpack(">25I", d[:100])
    header_size, fmt, depth, w, h = hdr[0], hdr[2], hdr[3], hdr[4], hdr[5]
    byte_order, bpp, bpl, ncolors = hdr[7], hdr[11], hdr[12], hdr[19]
    assert fmt == 2 and bpp == 32, "a 24-bit ZPixmap screen dump"
    base = header_size + ncolors * 12
    px = []
    for y in range(h):
        row = []
        for x in range(w):
            o = base + y * bpl + x * 4
            v = struct.unpack("<I" if byte_order == 0 else ">I", d[o:o + 4])[0]
            row.append(((v >> 16) & 255, (v >> 8) & 255, v & 255))
        px.append(row)
    return w, h, px


def same(xwd, png, rects):
    _, _, screen = read_xwd(xwd)
    w, h, shot = read_png(png)
    # The game draws 6-bit palette levels scaled to 8 bits alike on both; compare exactly.
    skip = lambda x, y: any(x0 <= x < x1 and y0 <= y < y1 for x0, y0, x1, y1 in rects)
    bad = sum(1 for y in range(h) for x in range(w)
              if not skip(x, y) and screen[y][x] != shot[y][x])
    print(f"{bad} pixels differ")
    return bad == 0


def envelope(samples, frame=882):
    """Loudness every 20 ms (two game ticks of sound): the mean distance from the zero line."""
    return [sum(abs(v - 128) for v in samples[i:i + frame]) / frame
            for i in range(0, len(samples) - frame + 1, frame)]


def correlation(a, b):
    n = len(a)
    ma, mb = sum(a) / n, sum(b) / n
    va = sum((x - ma) ** 2 for x in a)
    vb = sum((y - mb) ** 2 for y in b)
    if va == 0 or vb == 0:
        return 0.0
    return sum((x - ma) * (y - mb) for x, y in zip(a, b)) / (va * vb) ** 0.5


def sound(raw_path, wav_path):
    disk = envelope(open(raw_path, "rb").read())
    played = envelope(open(wav_path, "rb").read()[44:])
    loud = [i for i, v in enumerate(disk) if v > 2]
    print(f"disk capture {len(disk) / 50:.1f} s, {len(loud) / 50:.1f} s of it loud")
    if len(loud) < 150:
        return False
    # The real device and the tick timer are two clocks, so the samples do not line up one
    # for one with the headless program's; the music's loudness from beat to beat does. Three
    # seconds of the capture from its first sound on (before any key, so both programs play
    # the same notes) against every offset of the headless program's sound; the wave-out
    # gain scales both alike, which correlation ignores.
    start, n = loud[0], 150
    piece = disk[start:start + n]
    if len(piece) < n:
        return False
    best = max((correlation(piece, played[o:o + n]), o)
               for o in range(0, max(1, len(played) - n)))
    print(f"best match {best[0]:.2f} at {best[1] / 50:.2f} s of the headless program's sound")
    return best[0] >= 0.8


if __name__ == "__main__":
    if sys.argv[1] == "same":
        r = [tuple(map(int, sys.argv[i:i + 4])) for i in range(4, len(sys.argv), 4)]
        sys.exit(0 if same(sys.argv[2], sys.argv[3], r) else 1)
    if sys.argv[1] == "corner":
        _, _, screen = read_xwd(sys.argv[2])
        _, _, shot = read_png(sys.argv[3])
        sys.exit(0 if all(screen[y][x] == shot[y][x] for y in range(16) for x in range(16)) else 1)
    if sys.argv[1] == "sound":
        sys.exit(0 if sound(sys.argv[2], sys.argv[3]) else 1)
    sys.exit(2)
