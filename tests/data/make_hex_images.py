#!/usr/bin/env python3
"""Draws the hex tile sheet of data/hex_tiles.cfg into images/hex/ at the
repository root: 72 x 72 flat-topped hexagons side by side in a 256 x 128
image, transparent outside the hexagons. Columns: 0 grass (green), 1 water
(blue), 2 the shore overlay (yellow, its upper half only). Run from
anywhere; only the standard library is used."""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from make_fixture_images import ROOT, png, write  # noqa: E402

COLOURS = [(40, 160, 60, 255), (30, 70, 200, 255), (230, 210, 40, 255)]


def inside(u, v):
    return 2 * u + v >= 36 and 2 * u - v >= -36 and 2 * u - v <= 108 and 2 * u + v <= 180


def pixel(x, y):
    column, u, v = x // 72, x % 72, y
    if column >= len(COLOURS) or y >= 72 or not inside(u, v):
        return (0, 0, 0, 0)
    if column == 2 and v >= 36:
        return (0, 0, 0, 0)
    return COLOURS[column]


def main():
    rows = [b"".join(bytes(pixel(x, y)) for x in range(256)) for y in range(128)]
    write(os.path.join(ROOT, "images", "hex", "hex_tiles.png"), png(256, 128, 6, rows))


if __name__ == "__main__":
    main()
