#!/usr/bin/env python3
"""Draws the small PNG images the graphics tests read, and the placeholder
sprite sheet of the surface-scaling benchmark. Run from anywhere; it writes
next to itself (tests/data/images/) and into images/characters/ at the
repository root. Only the standard library is used."""

import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xffffffff)


def png(width, height, colour_type, rows, palette=None, transparency=None, bit_depth=8):
    """rows: a list of byte strings, one per row, without filter bytes."""
    out = b"\x89PNG\r\n\x1a\n"
    out += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, bit_depth, colour_type, 0, 0, 0))
    if palette is not None:
        out += chunk(b"PLTE", b"".join(bytes(c) for c in palette))
    if transparency is not None:
        out += chunk(b"tRNS", bytes(transparency))
    raw = b"".join(b"\x00" + row for row in rows)
    out += chunk(b"IDAT", zlib.compress(raw, 9))
    out += chunk(b"IEND", b"")
    return out


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def rgb_pixel(x, y):
    return (10 + 40 * x, 20 + 50 * y, 30 + 10 * (x + y))


def main():
    images = os.path.join(HERE, "images")
    # 3 x 2 RGB: odd width, so 24-bit rows carry padding in SDL.
    write(os.path.join(images, "rgb_3x2.png"),
          png(3, 2, 2, [b"".join(bytes(rgb_pixel(x, y)) for x in range(3)) for y in range(2)]))
    # 5 x 3 RGBA with a transparent pixel, a half-transparent one and the
    # transparent key colour.
    def rgba_pixel(x, y):
        if (x, y) == (0, 0):
            return (1, 2, 3, 0)
        if (x, y) == (1, 0):
            return (200, 100, 50, 128)
        if (x, y) == (2, 1):
            return (111, 109, 81, 255)
        return rgb_pixel(x, y) + (255,)
    write(os.path.join(images, "rgba_5x3.png"),
          png(5, 3, 6, [b"".join(bytes(rgba_pixel(x, y)) for x in range(5)) for y in range(3)]))
    # 4 x 2 palette image whose index 0 is transparent.
    palette = [(0, 0, 0), (255, 0, 0), (0, 255, 0), (0, 0, 255)]
    write(os.path.join(images, "palette_4x2.png"),
          png(4, 2, 3, [bytes([0, 1, 2, 3]), bytes([3, 2, 1, 0])], palette=palette, transparency=[0]))
    # In a subfolder, to be found through the module stack.
    write(os.path.join(images, "tiles", "cave.png"), png(2, 2, 2, [bytes((9, 9, 9) * 2)] * 2))
    # A PNG cut short: the loader must refuse it.
    good = png(8, 8, 2, [bytes((1, 2, 3) * 8)] * 8)
    write(os.path.join(images, "truncated.png"), good[:len(good) // 2])
    write(os.path.join(images, "not_an_image.png"), b"this is text, not a picture\n")

    # Palettes: pairs of pixels, source then target.
    def rgba_rows(width, pixels):
        return [b"".join(bytes(p) for p in pixels[i:i + width]) for i in range(0, len(pixels), width)]
    red, green, blue, white = (255, 0, 0, 255), (0, 255, 0, 255), (0, 0, 255, 255), (255, 255, 255, 255)
    write(os.path.join(images, "palette", "swap.png"),
          png(2, 3, 6, rgba_rows(2, [red, green, green, blue, (1, 2, 3, 128), white])))
    write(os.path.join(images, "palette", "odd.png"), png(3, 1, 6, rgba_rows(3, [red, blue, green])))
    write(os.path.join(images, "palette", "single.png"), png(1, 1, 6, rgba_rows(1, [red])))
    write(os.path.join(images, "palette", "twice.png"), png(4, 1, 6, rgba_rows(4, [red, blue, red, green])))

    # A bitmap-font sheet, 48 x 24: solid glyph cells on transparency. Row 0,
    # 10 high: A red, B green, C blue (8 wide, 2 apart), D white (4 wide);
    # row 1 from y 12, 12 high: e-acute yellow, U+FFFD magenta (6 wide).
    cells = [((0, 0, 8, 10), red), ((10, 0, 8, 10), green), ((20, 0, 8, 10), blue), ((30, 0, 4, 10), white),
             ((0, 12, 6, 12), (255, 255, 0, 255)), ((8, 12, 6, 12), (255, 0, 255, 255))]
    def font_pixel(x, y):
        for (cx, cy, cw, ch), colour in cells:
            if cx <= x < cx + cw and cy <= y < cy + ch:
                return colour
        return (0, 0, 0, 0)
    write(os.path.join(images, "font_sheet.png"),
          png(48, 24, 6, [b"".join(bytes(font_pixel(x, y)) for x in range(48)) for y in range(24)]))

    # The GUI image of the frame and section tests: 8 x 8 cells, red from the
    # column and green from the row of the cell.
    def gui_pixel(x, y):
        return (30 * (x // 8), 30 * (y // 8), 255)
    write(os.path.join(images, "gui_64x64.png"),
          png(64, 64, 2, [b"".join(bytes(gui_pixel(x, y)) for x in range(64)) for y in range(64)]))

    # Four 32 x 32 quadrants: red top left, green top right, blue bottom left,
    # white bottom right (the image widget's area and rotation tests).
    def quadrant_pixel(x, y):
        return [[(255, 0, 0), (0, 255, 0)], [(0, 0, 255), (255, 255, 255)]][y // 32][x // 32]
    write(os.path.join(images, "quadrants_64x64.png"),
          png(64, 64, 2, [b"".join(bytes(quadrant_pixel(x, y)) for x in range(64)) for y in range(64)]))

    # The benchmark's sprite sheet: 256 x 128 of pixel-art blobs on the
    # transparent key colour.
    w, h = 256, 128
    rows = []
    for y in range(h):
        row = bytearray()
        for x in range(w):
            cx, cy = x % 32 - 16, y % 32 - 16
            if cx * cx + cy * cy < 100:
                row += bytes(((x // 32) * 30 % 256, (y // 32) * 60 % 256, 180, 255))
            elif abs(cx) == abs(cy):
                row += bytes((20, 20, 20, 255))
            else:
                row += bytes((111, 109, 81, 255))
        rows.append(bytes(row))
    write(os.path.join(ROOT, "images", "characters", "tarnwick-spritesheet1.png"), png(w, h, 6, rows))


if __name__ == "__main__":
    main()
