#!/usr/bin/env python3
"""Draws the animation-frame fixtures of tests/objects into
tests/data/images/frames/ and their palettes into tests/data/images/palette/.
Run from anywhere; only the standard library is used (the PNG writer of
make_fixture_images.py)."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_fixture_images import HERE, png, write  # noqa: E402

CLEAR = (0, 0, 0, 0)

# The sheet's cells, 16 x 16 each, two by two: transparent margins (left,
# top, right, bottom) around an opaque block. Cell 3 is empty.
SHEET_MARGINS = [(3, 2, 5, 1), (1, 4, 2, 3), (0, 0, 0, 0), None]


def sheet_pixel(cell, cx, cy):
    """The colour of cell pixel (cx, cy): unique within the sheet, so a
    mirrored or misplaced draw shows."""
    return (20 + 12 * cx, 20 + 12 * cy, 40 + 60 * cell, 255)


def rows_of(width, height, pixel):
    return [b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height)]


def sheet(x, y):
    cell = (x // 16) + 2 * (y // 16)
    cx, cy = x % 16, y % 16
    margins = SHEET_MARGINS[cell]
    if margins is None:
        return CLEAR
    left, top, right, bottom = margins
    if left <= cx < 16 - right and top <= cy < 16 - bottom:
        return sheet_pixel(cell, cx, cy)
    return CLEAR


# The strip: four 6 x 4 cells two to a row with one transparent pixel
# between them, each cell a solid colour.
STRIP_COLOURS = [(255, 0, 0, 255), (0, 255, 0, 255), (0, 0, 255, 255), (255, 255, 0, 255)]


def strip(x, y):
    col, cx = divmod(x, 7)
    row, cy = divmod(y, 5)
    if cx == 6 or cy == 4 or col > 1 or row > 1:
        return CLEAR
    return STRIP_COLOURS[col + 2 * row]


def main():
    frames = os.path.join(HERE, "images", "frames")
    write(os.path.join(frames, "sheet.png"), png(32, 32, 6, rows_of(32, 32, sheet)))
    # A 10 x 8 cell whose only opaque pixel is (3, 5).
    write(os.path.join(frames, "trim.png"),
          png(10, 8, 6, rows_of(10, 8, lambda x, y: (200, 10, 10, 255) if (x, y) == (3, 5) else CLEAR)))
    write(os.path.join(frames, "strip.png"), png(14, 9, 6, rows_of(14, 9, strip)))
    # Red with a transparent corner; the palettes turn red blue or green.
    write(os.path.join(frames, "palette_sprite.png"),
          png(4, 2, 6, rows_of(4, 2, lambda x, y: CLEAR if (x, y) == (0, 0) else (255, 0, 0, 255))))
    palettes = os.path.join(HERE, "images", "palette")
    write(os.path.join(palettes, "frames_blue.png"),
          png(2, 1, 6, [bytes((255, 0, 0, 255, 0, 0, 255, 255))]))
    write(os.path.join(palettes, "frames_green.png"),
          png(2, 1, 6, [bytes((255, 0, 0, 255, 0, 255, 0, 255))]))


if __name__ == "__main__":
    main()
