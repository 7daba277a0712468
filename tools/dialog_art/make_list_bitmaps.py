#!/usr/bin/env python3
"""Writes the detailed dialog's list pictures as 24-bit Windows bitmaps into
<folder>: the four 16 x 16 row icons on the magenta that the image list
takes as transparent (ElDll.bmp a library: a grey block with blue pins,
ElBpl.bmp a package: a brown box with a band, ElVcl.bmp an executable: a
window with a blue title bar, ElPas.bmp a source line: a sheet with lines
and a folded corner) and the 13 x 13 fold glyphs of the header rows
(ElPlus.bmp, ElMinus.bmp: a grey square frame on white with a black sign).
Drawn here, so the build needs no art.

    make_list_bitmaps.py <folder>
"""
import os
import struct
import sys

MAGENTA = (255, 0, 255)
WHITE = (255, 255, 255)
BLACK = (0, 0, 0)


def canvas(size, colour):
    return [[colour] * size for _ in range(size)]


def box(pixels, x0, y0, x1, y1, colour):
    """Fills the pixels from (x0, y0) to (x1, y1), both included."""
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            pixels[y][x] = colour


def frame(pixels, x0, y0, x1, y1, colour):
    box(pixels, x0, y0, x1, y0, colour)
    box(pixels, x0, y1, x1, y1, colour)
    box(pixels, x0, y0, x0, y1, colour)
    box(pixels, x1, y0, x1, y1, colour)


def library():
    p = canvas(16, MAGENTA)
    for x in range(3, 13, 3):  # the pins above and below
        box(p, x, 1, x + 1, 2, (40, 80, 170))
        box(p, x, 13, x + 1, 14, (40, 80, 170))
    box(p, 1, 3, 14, 12, (150, 150, 160))
    frame(p, 1, 3, 14, 12, (70, 70, 80))
    box(p, 4, 6, 11, 9, (200, 200, 210))
    return p


def package():
    p = canvas(16, MAGENTA)
    box(p, 1, 4, 14, 14, (170, 110, 50))
    frame(p, 1, 4, 14, 14, (100, 60, 20))
    box(p, 3, 1, 12, 4, (200, 140, 70))  # the lid
    frame(p, 3, 1, 12, 4, (100, 60, 20))
    box(p, 7, 4, 8, 14, (230, 200, 90))  # the band
    return p


def executable():
    p = canvas(16, MAGENTA)
    box(p, 0, 2, 15, 14, WHITE)
    box(p, 0, 2, 15, 4, (20, 60, 160))  # the title bar
    frame(p, 0, 2, 15, 14, (40, 40, 60))
    box(p, 12, 3, 13, 3, WHITE)
    box(p, 2, 7, 9, 8, (180, 180, 190))
    box(p, 2, 10, 12, 11, (180, 180, 190))
    return p


def source():
    p = canvas(16, MAGENTA)
    box(p, 2, 1, 13, 14, (255, 250, 220))
    frame(p, 2, 1, 13, 14, (120, 110, 70))
    box(p, 10, 1, 13, 4, MAGENTA)  # the folded corner
    box(p, 10, 1, 10, 4, (120, 110, 70))
    box(p, 10, 4, 13, 4, (120, 110, 70))
    for y in (6, 8, 10, 12):
        box(p, 4, y, 11 if y != 12 else 8, y, (40, 100, 40) if y == 8 else (60, 60, 140))
    return p


def glyph(plus):
    p = canvas(13, WHITE)
    frame(p, 0, 0, 12, 12, (128, 128, 128))
    box(p, 3, 6, 9, 6, BLACK)
    if plus:
        box(p, 6, 3, 6, 9, BLACK)
    return p


def write(path, pixels):
    size = len(pixels)
    row_size = (size * 3 + 3) & ~3
    rows = []
    for y in range(size - 1, -1, -1):  # bottom-up rows
        row = bytearray()
        for r, g, b in pixels[y]:
            row += bytes((b, g, r))
        row += b"\0" * (row_size - len(row))
        rows.append(bytes(row))
    image = b"".join(rows)
    info = struct.pack("<IiiHHIIiiII", 40, size, size, 1, 24, 0, len(image), 2835, 2835, 0, 0)
    header = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(image), 0, 0, 14 + len(info))
    with open(path, "wb") as out:
        out.write(header + info + image)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    for name, pixels in (("ElDll", library()), ("ElBpl", package()), ("ElVcl", executable()),
                         ("ElPas", source()), ("ElPlus", glyph(True)), ("ElMinus", glyph(False))):
        write(os.path.join(folder, name + ".bmp"), pixels)


if __name__ == "__main__":
    main()
