#!/usr/bin/env python3
"""Draws the tile and collision-shape fixtures the tile tests read, into
tests/data/images/tile_fixtures/, and writes the tile pattern files of the
layer tests into tests/data/tiles/. Run from anywhere; only the standard
library is used."""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from make_fixture_images import png, write  # noqa: E402

OUT = os.path.join(HERE, "images", "tile_fixtures")
PATTERNS = os.path.join(HERE, "tiles")
SHEET = "image: 'tile_fixtures/sheet64.png'"

# Patterns for the type "g", in priority order, each tile named after its
# pattern. The layer tests match them on a 5 x 5 grid of g, w and r cells.
MATCH_CFG = """// Tile patterns of the layer tests.
{
  palettes: 'swap',
  tile_pattern: [
    // Column 0 only.
    {%(sheet)s, tiles: '+1', id: 'col0', pattern: 'g', filter: 'x = 0'},
    // Water on the left (or, mirrored, on the right); three variations.
    {%(sheet)s, tiles: '+2', id: 'shore', pattern: '.*, .*, .*,
                                                    w,  g,  .*,
                                                    .*, .*, .*',
     variation: [{%(sheet)s, tiles: '+3', id: 'shore2'}, {%(sheet)s, tiles: '+4', id: 'shore3'}]},
    // Rock gets nothing, though the catch-all below would fit.
    {%(sheet)s, tiles: '+5', id: 'rock', pattern: 'r', empty: true},
    // Any text at all, with two tiles on top.
    {%(sheet)s, tiles: '+6', id: 'any', pattern: '!',
     tile: [{%(sheet)s, tiles: '+7', id: 'top', zorder: 7}, {%(sheet)s, tiles: '+8', id: 'flipped', flip: true}]},
    // An empty cell under g.
    {%(sheet)s, tiles: '+9', id: 'under', reverse: false, pattern: '.*, g, .*,  .*, , .*,  .*, .*, .*'},
    // An empty cell left of g.
    {%(sheet)s, tiles: '+10', id: 'left_edge', reverse: false, pattern: '.*, .*, .*,  .*, , g,  .*, .*, .*'},
  ],
}
""" % {"sheet": SHEET}

# A second file for "g": one more pattern, for cells of the text "x".
EXTRA_CFG = """{
  tile_pattern: {%(sheet)s, tiles: '+11', id: 'extra', pattern: 'x'},
}
""" % {"sheet": SHEET}

# A pattern whose cell is no valid regular expression.
BAD_REGEX_CFG = """{
  tile_pattern: [{%(sheet)s, tiles: '+1', pattern: 'g, (, g'}],
}
""" % {"sheet": SHEET}
# Multi-tile patterns for the type "m", one cell text per pattern, and one
# single-cell tile pattern for the text "y".
MULTI_CFG = """// Multi-tile patterns of the layer tests.
{
  tile_pattern: [{%(sheet)s, tiles: '+20', id: 'y_single', pattern: 'y'}],
  multi_tile_pattern: [
    {id: 'half', chance: 50, pattern: 'h->h1, h->h2
                                      h->h3, h->h4',
     h1: {%(sheet)s, tiles: '+1', id: 'h1'}, h2: {%(sheet)s, tiles: '+2', id: 'h2'},
     h3: {%(sheet)s, tiles: '+3', id: 'h3'}, h4: {%(sheet)s, tiles: '+4', id: 'h4'}},
    {id: 'always', pattern: 'c->h1, c->h2
                             c->h3, c->h4',
     range: {from: 'h1', to: 'h4', tiles: '11', image: 'tile_fixtures/sheet256.png'}},
    {id: 'never', chance: 0.9, pattern: 'z->h1, z->h2
                                         z->h3, z->h4',
     range: {from: 'h1', to: 'h4', tiles: '11', image: 'tile_fixtures/sheet256.png'}},
    // Itself and two alternatives that inherit the pattern and the chance.
    {id: 'variants', chance: 100, pattern: 'v->v', v: {%(sheet)s, tiles: '+1', id: 'v_self'},
     alternative: [{v: {%(sheet)s, tiles: '+2', id: 'v_alt0'}}, {v: {%(sheet)s, tiles: '+3', id: 'v_alt1'}}]},
    // On o,p,o,p: o1 covers the o cells, p1 the p cells (its o cell has no
    // tiles and may overlap), and refused finds both covered.
    {id: 'cover_o', pattern: 'o->o1', o1: {%(sheet)s, tiles: '+5', id: 'o1'}},
    {id: 'overlap', pattern: 'o, p->p1', p1: {%(sheet)s, tiles: '+6', id: 'p1'}},
    {id: 'refused', pattern: 'p->q1, o->q2', q1: {%(sheet)s, tiles: '+7', id: 'q1'},
     q2: {%(sheet)s, tiles: '+8', id: 'q2'}},
    // A tile of zorder 9 and one of the layer's, in the same cell.
    {id: 'raised', pattern: 'y->yz->nodef', yz: {%(sheet)s, tiles: '+9', id: 'yz', zorder: 9}},
  ],
}
""" % {"sheet": SHEET}
CLEAR = (0, 0, 0, 0)
SOLID = (200, 120, 40, 255)


def rgba_image(w, h, pixel):
    rows = [b"".join(bytes(pixel(x, y)) for x in range(w)) for y in range(h)]
    return png(w, h, 6, rows)


def main():
    # 8 x 4 collision sheet. Columns 0..3: fully transparent. Columns 4..7:
    # an L of three opaque pixels at (5, 1), (5, 2), (6, 2), so the area
    # (4, 0, 4, 4) trims to (5, 1, 2, 2) and (6, 1) sits in a concave corner.
    shape = {(5, 1), (5, 2), (6, 2)}
    write(os.path.join(OUT, "shape.png"), rgba_image(8, 4, lambda x, y: SOLID if (x, y) in shape else CLEAR))

    # Tile sheets of 64 x 64 (radix 4), 16 x 16 (radix 1), 64 x 32 (the larger
    # side decides) and 20 x 16 (not a whole number of cells).
    # The compiled sheet tests, four cells of 16 x 16: 0 one opaque colour,
    # 1 two opaque colours, 2 transparent but for a 4 x 3 block of alpha 128
    # at (2, 5), 3 another opaque colour.
    def compile_pixel(x, y):
        cell, cx, cy = x // 16, x % 16, y
        if cell == 0:
            return (10, 20, 30, 255)
        if cell == 1:
            return (200, 10, 10, 255) if cx < 8 else (10, 200, 10, 255)
        if cell == 2:
            return (50, 60, 70, 128) if 2 <= cx < 6 and 5 <= cy < 8 else CLEAR
        return (90, 90, 200, 255)
    write(os.path.join(OUT, "compile.png"), rgba_image(64, 16, compile_pixel))
    # One colour at 256 x 256 (radix 16, so range codes such as 8a name cells).
    write(os.path.join(OUT, "sheet256.png"), rgba_image(256, 256, lambda x, y: (60, 90, 120, 255)))
    for name, w, h in (("sheet64.png", 64, 64), ("sheet16.png", 16, 16), ("wide64x32.png", 64, 32),
                       ("odd20x16.png", 20, 16)):
        write(os.path.join(OUT, name), rgba_image(w, h, lambda x, y: (x * 3 % 256, y * 3 % 256, 90, 255)))

    # Alpha solidity, 32 x 40: alpha 65 (solid) on the diagonal x == y of the
    # first 32 rows, alpha 64 (not solid) right of it; rows 32.. are opaque
    # but lie past the 1024 pixels a tile reads.
    def alpha_pixel(x, y):
        if y >= 32:
            return (1, 1, 1, 255)
        if x == y:
            return (1, 1, 1, 65)
        if x == y + 1:
            return (1, 1, 1, 64)
        return CLEAR
    write(os.path.join(OUT, "alpha_solid.png"), rgba_image(32, 40, alpha_pixel))
    # 16 x 4 alpha image: pixel i of the flat sequence is solid for odd i, so
    # row 0 of the tile reads the image's first two rows.
    write(os.path.join(OUT, "alpha_narrow.png"),
          rgba_image(16, 4, lambda x, y: (5, 5, 5, 255 if (x + 16 * y) % 2 else 0)))

    os.makedirs(PATTERNS, exist_ok=True)
    for name, text in (("match.cfg", MATCH_CFG), ("extra.cfg", EXTRA_CFG), ("bad_regex.cfg", BAD_REGEX_CFG),
                       ("multi.cfg", MULTI_CFG)):
        with open(os.path.join(PATTERNS, name), "w") as f:
            f.write(text)


if __name__ == "__main__":
    main()
