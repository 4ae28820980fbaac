#!/usr/bin/env python3
"""Draws html/logo.png: a "K" on a rounded square, 64 x 64, smoothed edges.
Writes the PNG with zlib alone, so no imaging library is needed. The same
drawing at other sizes gives the Windows program's icon (make_icon.py)."""
import math
import struct
import sys
import zlib

SIZE = 64
BACKGROUND_TOP = (0x2B, 0x4C, 0x7E)
BACKGROUND_BOTTOM = (0x15, 0x27, 0x42)
INK = (0xF2, 0xC1, 0x4E)


def segment_distance(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - ax - t * dx, py - ay - t * dy)


def coverage(distance, half_width):
    return max(0.0, min(1.0, half_width - distance + 0.5))


# Shapes are laid out on the 64 x 64 grid; `scale` is output pixels per grid
# unit, so that edges stay one output pixel soft at every size.
def rounded_square(x, y, scale, radius=12):
    cx = min(max(x, radius), SIZE - radius)
    cy = min(max(y, radius), SIZE - radius)
    return coverage(math.hypot(x - cx, y - cy) * scale, radius * scale - 0.5)


STROKES = [((22, 14), (22, 50)), ((44, 14), (24, 33)), ((28, 30), (45, 50))]


def pixel(x, y, size=SIZE):
    """The RGBA bytes of pixel (x, y) of the logo drawn `size` pixels wide."""
    scale = size / SIZE
    px, py = (x + 0.5) / scale, (y + 0.5) / scale
    square = rounded_square(px, py, scale)
    t = py / SIZE
    background = [a + (b - a) * t for a, b in zip(BACKGROUND_TOP, BACKGROUND_BOTTOM)]
    ink = max(coverage(segment_distance(px, py, *a, *b) * scale, 3.6 * scale)
              for a, b in STROKES)
    color = [bg + (fg - bg) * ink for bg, fg in zip(background, INK)]
    return bytes(round(c) for c in color) + bytes([round(255 * square)])


def draw(size=SIZE):
    """The logo's rows of RGBA bytes, top first, `size` pixels square."""
    return [b"".join(pixel(x, y, size) for x in range(size)) for y in range(size)]


def png(rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))
    raw = b"".join(b"\0" + row for row in rows)
    header = struct.pack(">IIBBBBB", len(rows[0]) // 4, len(rows), 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "html/logo.png"
    with open(out, "wb") as f:
        f.write(png(draw()))


if __name__ == "__main__":
    main()
