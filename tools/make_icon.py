#!/usr/bin/env python3
"""Makes windows/kelvara-docs.ico, the Windows program's icon: the logo of
html/logo.png drawn anew at 16, 32, 48 and 256 pixels (make_logo.py's
drawing, so each size has sharp edges of its own). The small sizes are
32-bit bitmaps with a transparency mask, which every Windows reads; the
256-pixel one is a PNG, as Windows Vista and later expect.

Run it whenever the logo's drawing changes:
    tools/make_icon.py             # rewrites windows/kelvara-docs.ico
    tools/make_icon.py --check     # exit 1 when the icon is not the logo's
"""
import argparse
import os
import struct
import sys

import make_logo

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
LOGO = os.path.join(TOP, "html", "logo.png")
ICON = os.path.join(TOP, "windows", "kelvara-docs.ico")
SIZES = (16, 32, 48, 256)


def bitmap(rows):
    """An icon image as a device-independent bitmap: the header (its height
    counts the colour rows and the mask rows), the BGRA rows bottom up, then
    the 1-bit mask (set where the pixel is fully transparent), each mask row
    padded to 4 bytes."""
    size = len(rows)
    mask_row_bytes = (size + 31) // 32 * 4
    header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 32, 0,
                         size * size * 4 + size * mask_row_bytes, 0, 0, 0, 0)
    colour, mask = [], []
    for row in reversed(rows):
        pixels = [row[i:i + 4] for i in range(0, len(row), 4)]
        colour.append(b"".join(bytes((b, g, r, a)) for r, g, b, a in pixels))
        bits = 0
        for r, g, b, a in pixels:
            bits = bits << 1 | (a == 0)
        bits <<= mask_row_bytes * 8 - size
        mask.append(bits.to_bytes(mask_row_bytes, "big"))
    return header + b"".join(colour) + b"".join(mask)


def icon(images):
    """An .ico file of (size, image bytes) pairs: the directory, then the
    images in its order."""
    offset = 6 + 16 * len(images)
    directory, data = [], []
    for size, image in images:
        side = size if size < 256 else 0  # 0 stands for 256
        directory.append(struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(image), offset))
        data.append(image)
        offset += len(image)
    return struct.pack("<HHH", 0, 1, len(images)) + b"".join(directory) + b"".join(data)


def read(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError as error:
        sys.exit(f"{path}: {error.strerror}")


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--check", action="store_true",
                        help="change nothing; fail when the icon is not the logo's drawing")
    args = parser.parse_args()
    if read(LOGO) != make_logo.png(make_logo.draw()):
        sys.exit(f"{LOGO} is not make_logo.py's drawing: run tools/make_logo.py first")
    images = []
    for size in SIZES:
        rows = make_logo.draw(size)
        images.append((size, make_logo.png(rows) if size == 256 else bitmap(rows)))
    made = icon(images)
    if args.check:
        if read(ICON) != made:
            sys.exit(f"{ICON} is not the logo's drawing (run tools/make_icon.py)")
        print(f"{ICON}: the logo's drawing")
        return
    try:
        with open(ICON, "wb") as f:
            f.write(made)
    except OSError as error:
        sys.exit(f"{ICON}: {error.strerror}")
    print(f"{ICON}: {', '.join(str(size) for size in SIZES)} px")


if __name__ == "__main__":
    main()
