#!/usr/bin/env python3
"""How the SDL build's picture sits in a screen dump of its window, with Python's standard
library only (used by tests/sdl_screens.sh).

  sdl_screens.py menu WINDOW.xwd MENU.png
      the main menu shows: the window's first picture pixel from the top left is the
      colour of the menu's corner box
  sdl_screens.py measure WINDOW.xwd MENU.png sharp|integer|stretch OUT.png
      measures the picture in the dump against the headless program's frame of the same
      menu: along a column through the striped panel (a row edge at every picture row) and
      along the row with the most colour edges, every edge's place is found to a fraction of
      a screen pixel from the blend across it. From those: the box the picture fills, its
      share of the window and its shape, how far each edge lies from an even spacing, and
      how many blended screen pixels an edge has. Prints one line; fails unless the box is
      4:3 and fills 90 % of the window's height (or width where that is shorter), every
      picture pixel is as wide as the others to within one screen pixel and no edge is
      blurred over more than one screen pixel (sharp); with stretch, the box must be the
      whole window instead of 4:3; with integer, it must be the largest whole multiple of
      640 x 480, with no blends at all. Writes the dump as PNG.
"""
import struct
import sys
import zlib

sys.path.insert(0, __file__.rsplit("/", 1)[0] + "/windows")
from frames import read_png  # noqa: E402


class Dump:
    """An X window dump (24-bit ZPixmap, 32 bits a pixel) read lazily."""

    def __init__(self, path):
        d = open(path, "rb").read()
        hdr = struct.unpack(">25I", d[:100])
        header_size, fmt, self.w, self.h = hdr[0], hdr[2], hdr[4], hdr[5]
        self.order, bpp, self.bpl, ncolors = hdr[7], hdr[11], hdr[12], hdr[19]
        assert fmt == 2 and bpp == 32, "a 24-bit ZPixmap window dump"
        self.base = header_size + ncolors * 12
        self.d = d

    def row_bytes(self, y):
        o = self.base + y * self.bpl
        return self.d[o:o + self.w * 4]

    def px(self, x, y):
        o = self.base + y * self.bpl + x * 4
        v = struct.unpack("<I" if self.order == 0 else ">I", self.d[o:o + 4])[0]
        return ((v >> 16) & 255, (v >> 8) & 255, v & 255)

    def bbox(self):
        """The box of the pixels that are not black: x0, y0, x1, y1."""
        x0, y0, x1, y1 = self.w, None, 0, None
        zero = bytes(4)
        for y in range(self.h):
            r = self.row_bytes(y)
            if not r.strip(b"\0"):
                continue
            y0 = y if y0 is None else y0
            y1 = y + 1
            # Pixels are 4 bytes; the unused byte of each is zero in the dump.
            left = (len(r) - len(r.lstrip(b"\0"))) // 4
            right = (len(r.rstrip(b"\0")) + 3) // 4
            while left < self.w and r[left * 4:left * 4 + 4] == zero:
                left += 1
            x0, x1 = min(x0, left), max(x1, right)
        return x0, y0, x1, y1

    def write_png(self, path):
        # Each row's red, green and blue bytes taken out of its 4-byte pixels by slices:
        # a call per pixel took a second and a half for a large screen.
        red, green, blue = (2, 1, 0) if self.order == 0 else (1, 2, 3)
        raw = bytearray()
        line = bytearray(self.w * 3)
        for y in range(self.h):
            r = self.row_bytes(y)
            line[0::3], line[1::3], line[2::3] = r[red::4], r[green::4], r[blue::4]
            raw.append(0)
            raw.extend(line)
        ihdr = struct.pack(">IIBBBBB", self.w, self.h, 8, 2, 0, 0, 0)

        def chunk(kind, body):
            return struct.pack(">I", len(body)) + kind + body + struct.pack(
                ">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) +
                    chunk(b"IDAT", zlib.compress(bytes(raw), 6)) + chunk(b"IEND", b""))


def dist(a, b):
    return sum(abs(p - q) for p, q in zip(a, b))


def mix(c, a, b):
    """The share w of b in c = (1 - w) a + w b, and how far c lies from that line."""
    span = [q - p for p, q in zip(a, b)]
    norm = sum(s * s for s in span)
    w = sum((x - p) * s for x, p, s in zip(c, a, span)) / norm if norm else 0.0
    w = min(1.0, max(0.0, w))
    return w, sum(abs(x - (p + w * s)) for x, p, s in zip(c, a, span))


def clear(line):
    """The picture pixels that differ clearly from both neighbours."""
    return [p for p in range(1, len(line) - 1)
            if dist(line[p - 1], line[p]) > 60 and dist(line[p], line[p + 1]) > 60]


def measure_axis(line, screen, start, scale):
    """How wide each picture pixel of line shows along a line of screen pixels, given where
    picture pixel 0 starts and a pixel's width: every screen pixel is split between the two
    neighbouring picture pixels whose centres it lies between, by the blend of their colours
    it shows. Returns the widths of the pixels that differ clearly from both neighbours, the
    most blended screen pixels between two neighbours, and for each picture pixel the screen
    pixels that show it alone."""
    n = len(line)
    cover = [0.0] * n
    blends = [0] * n  # between pixel p and p + 1
    alone = [[] for _ in range(n)]
    end = min(len(screen), int(start + n * scale + 1))
    for x in range(max(0, int(start)), end):
        a = min(n - 2, max(0, int((x + 0.5 - start) / scale - 0.5)))
        if dist(line[a], line[a + 1]) <= 60:
            continue
        w, off = mix(screen[x], line[a], line[a + 1])
        if off > 48:
            continue
        cover[a] += 1.0 - w
        cover[a + 1] += w
        if 0.1 < w < 0.9:
            blends[a] += 1
        if w < 0.02:
            alone[a].append(x)
        elif w > 0.98:
            alone[a + 1].append(x)
    return [cover[p] for p in clear(line)], max(blends), alone


def last_end(line, screen):
    """Where the last picture pixel of line that is not black ends on the screen line (to a
    fraction of a screen pixel, from its blend with the black after it) and its index."""
    black = (0, 0, 0)
    last = max(p for p in range(len(line)) if line[p] != black)
    e = max(x for x in range(len(screen)) if screen[x] != black)
    w, _ = mix(screen[e], black, line[last])
    return e + w, last + 1


def measure(dump_path, menu_path, mode, out_png):
    dump = Dump(dump_path)
    sw, sh, src = read_png(menu_path)
    x0, y0, x1, y1 = dump.bbox()
    assert y0 is not None, "the window is black"
    # The picture's top left pixel (the menu's corner box) is the first that is not black,
    # and its right column is not black either: that gives the width of a picture column.
    sx = (x1 - x0) / sw
    # Rows along the picture column with the most clearly different pixels (the panel's
    # stripes): the end of its last stripe gives the height of a picture row.
    col = max(range(sw), key=lambda x: len(clear([src[y][x] for y in range(sh)])))
    at_x = int(x0 + (col + 0.5) * sx)
    line = [src[y][col] for y in range(sh)]
    screen = [dump.px(at_x, y) for y in range(dump.h)]
    end, count = last_end(line, screen)
    sy = (end - y0) / count
    rows, blends_r, alone = measure_axis(line, screen, y0, sy)
    # Columns along the picture row with the most clearly different pixels that some screen
    # row shows alone.
    shown = [y for y in range(sh) if alone[y]]
    row = max(shown, key=lambda y: len(clear(src[y])))
    at_y = alone[row][len(alone[row]) // 2]
    cols, blends_c, _ = measure_axis(src[row], [dump.px(x, at_y) for x in range(dump.w)], x0,
                                     sx)
    dump.write_png(out_png)
    if not rows or not cols:
        print("sdl_screens: no picture pixels measured", file=sys.stderr)
        return 1
    bw, bh = sw * sx, sh * sy
    # The share of the side that limits the box: the height unless the window is narrower.
    by_height = dump.w / bw >= dump.h / bh
    share = bh / dump.h if by_height else bw / dump.w
    print(f"window {dump.w}x{dump.h}: picture {bw:.1f}x{bh:.1f} at {x0},{y0} "
          f"({share * 100:.1f} % of the {'height' if by_height else 'width'}, "
          f"shape {bw / bh:.4f}); picture pixels {min(cols):.2f}..{max(cols):.2f} screen "
          f"pixels wide, {min(rows):.2f}..{max(rows):.2f} high; at most {blends_c} and "
          f"{blends_r} blended screen pixels between two picture pixels ({len(cols)} columns "
          f"of row {row} and {len(rows)} rows of column {col} measured)")
    faults = []
    if len(cols) < 10 or len(rows) < 200:
        faults.append("too few picture pixels measured")
    if mode == "stretch":
        if abs(bw - dump.w) > 1 or abs(bh - dump.h) > 1:
            faults.append("does not fill the window")
    elif abs(bw / bh - 4 / 3) > 0.005:
        faults.append("not 4:3")
    if max(cols) - min(cols) > 1.0 or max(rows) - min(rows) > 1.0:
        faults.append("picture pixels of uneven width")
    if mode == "integer":
        k = min(dump.w // sw, dump.h // sh)
        if abs(sx - k) > 0.01 or abs(sy - k) > 0.01:
            faults.append(f"not the whole-number size {k}x")
        if blends_c or blends_r:
            faults.append("blended pixels at a whole-number size")
    else:
        if share < 0.9:
            faults.append("fills less than 90 %")
        if blends_c > 1 or blends_r > 1:
            faults.append("edges blurred over more than one screen pixel")
    if faults:
        print("sdl_screens: " + ", ".join(faults), file=sys.stderr)
        return 1
    return 0


def menu(dump_path, menu_path):
    dump = Dump(dump_path)
    _, _, src = read_png(menu_path)
    x0, y0, _, _ = dump.bbox()
    if y0 is None:
        return 1
    return 0 if dist(dump.px(x0, y0), src[0][0]) < 48 else 1


if __name__ == "__main__":
    if len(sys.argv) == 4 and sys.argv[1] == "menu":
        sys.exit(menu(sys.argv[2], sys.argv[3]))
    if len(sys.argv) == 6 and sys.argv[1] == "measure":
        sys.exit(measure(*sys.argv[2:]))
    print(__doc__, file=sys.stderr)
    sys.exit(2)
