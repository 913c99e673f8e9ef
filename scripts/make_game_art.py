#!/usr/bin/env python3
"""Draws every image of the bundled game "tarnwick" into
modules/tarnwick/images/: the bitmap fonts, the GUI sheet, the tile sheet,
the character and object sheets, the backgrounds and the window icon.
From the same tables it writes, under modules/tarnwick/data/, the documents
that describe that art: fonts.cfg (the bitmap fonts' cells), gui.cfg (the
GUI sheet's frames and sections), tiles/ground.cfg (the tile patterns),
tiles.cfg (tile type to pattern file) and editor.cfg (the level editor's
tileset list, one tileset per tile type). Everything is drawn here from
plain shapes and hand-made pixel glyphs; only the standard library is used,
so the art can be rebuilt anywhere with `python3 scripts/make_game_art.py`.
Every file is written again on each run; the output is deterministic."""

import os
import struct
import textwrap
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "modules", "tarnwick", "images")

CLEAR = (0, 0, 0, 0)


class Canvas:
    def __init__(self, w, h, fill=CLEAR):
        self.w, self.h = w, h
        self.px = [list(fill) for _ in range(w * h)]

    def set(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            if len(c) == 3:
                c = tuple(c) + (255,)
            self.px[y * self.w + x] = list(c)

    def get(self, x, y):
        return tuple(self.px[y * self.w + x])

    def rect(self, x, y, w, h, c):
        for yy in range(y, y + h):
            for xx in range(x, x + w):
                self.set(xx, yy, c)

    def frame(self, x, y, w, h, c):
        self.rect(x, y, w, 1, c)
        self.rect(x, y + h - 1, w, 1, c)
        self.rect(x, y, 1, h, c)
        self.rect(x + w - 1, y, 1, h, c)

    def disc(self, cx, cy, r, c):
        for yy in range(int(cy - r) - 1, int(cy + r) + 2):
            for xx in range(int(cx - r) - 1, int(cx + r) + 2):
                if (xx + 0.5 - cx) ** 2 + (yy + 0.5 - cy) ** 2 <= r * r:
                    self.set(xx, yy, c)

    def ellipse(self, cx, cy, rx, ry, c):
        if rx <= 0 or ry <= 0:
            return
        for yy in range(int(cy - ry) - 1, int(cy + ry) + 2):
            for xx in range(int(cx - rx) - 1, int(cx + rx) + 2):
                if ((xx + 0.5 - cx) / rx) ** 2 + ((yy + 0.5 - cy) / ry) ** 2 <= 1.0:
                    self.set(xx, yy, c)

    def png(self):
        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xffffffff)
        rows = []
        for y in range(self.h):
            row = bytearray(b"\x00")
            for x in range(self.w):
                row.extend(self.px[y * self.w + x])
            rows.append(bytes(row))
        out = b"\x89PNG\r\n\x1a\n"
        out += chunk(b"IHDR", struct.pack(">IIBBBBB", self.w, self.h, 8, 6, 0, 0, 0))
        out += chunk(b"IDAT", zlib.compress(b"".join(rows), 9))
        out += chunk(b"IEND", b"")
        return out

    def save(self, name):
        path = os.path.join(OUT, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(self.png())


def shade(c, f):
    return tuple(max(0, min(255, int(v * f))) for v in c[:3]) + (255,)


# ---------------------------------------------------------------------------
# Bitmap fonts: a 5 x 7 capital alphabet of our own, digits and punctuation.
# Lower-case letters share the capitals' cells (see data/fonts.cfg).

GLYPHS = {
    "A": ".###.#...##...#######...##...##...#",
    "B": "####.#...#####.#...##...##...#####.",
    "C": ".#####....#....#....#....#.....####",
    "D": "####.#...##...##...##...##...#####.",
    "E": "######....####.#....#....#....#####",
    "F": "######....####.#....#....#....#....",
    "G": ".#####....#....#..###...##...#.####",
    "H": "#...##...#######...##...##...##...#",
    "I": "#####..#....#....#....#....#..#####",
    "J": "....#....#....#....#....##...#.###.",
    "K": "#...##..#.###..#..#.#...##...##...#",
    "L": "#....#....#....#....#....#....#####",
    "M": "#...###.###.#.##...##...##...##...#",
    "N": "#...###..##.#.##..###...##...##...#",
    "O": ".###.#...##...##...##...##...#.###.",
    "P": "####.#...##...#####.#....#....#....",
    "Q": ".###.#...##...##...##.#.##..#..##.#",
    "R": "####.#...##...#####.#..#.#...##...#",
    "S": ".#####.....###.....#....#....#####.",
    "T": "#####..#....#....#....#....#....#..",
    "U": "#...##...##...##...##...##...#.###.",
    "V": "#...##...##...##...#.#.#..#.#...#..",
    "W": "#...##...##...##...##.#.###.###...#",
    "X": "#...##...#.#.#...#...#.#.#...##...#",
    "Y": "#...##...#.#.#...#....#....#....#..",
    "Z": "#####....#...#...#...#...#....#####",
    "0": ".###.#..###.#.###..##...##...#.###.",
    "1": "..#...##....#....#....#....#...###.",
    "2": ".###.#...#....#..##..#...#....#####",
    "3": "####.....#...#...##.....#....#####.",
    "4": "...#...##..#.#.#..#.#####...#....#.",
    "5": "######....####.....#....#....#####.",
    "6": ".###.#....####.#...##...##...#.###.",
    "7": "#####....#...#...#...#....#....#...",
    "8": ".###.#...##...#.###.#...##...#.###.",
    "9": ".###.#...##...#.####....#....#.###.",
    " ": "...................................",
    "!": "..#....#....#....#....#.........#..",
    "?": ".###.#...#....#...#...#.........#..",
    ".": "..............................##...",
    ",": ".........................##...#..#.",
    ":": "......##...##........##...##.......",
    ";": "......##...##........##....#...#...",
    "'": "..#....#...#.......................",
    "\"": ".#.#..#.#.#.#......................",
    "-": "...............###.................",
    "+": ".......#....#..#####..#....#.......",
    "/": "....#...#....#...#....#...#....#...",
    "(": "...#...#...#....#....#.....#.....#.",
    ")": ".#.....#.....#....#....#...#...#...",
    "%": "##..###..#...#...#...#...#..###..##",
    "<": "...#...#...#...#.....#.....#.....#.",
    ">": ".#.....#.....#.....#...#...#...#...",
    "=": "..........#####.....#####..........",
    "*": ".......#.#..#..#####..#..#.#.......",
    "#": ".#.#.#####.#.#..#.#.#####.#.#......",
    "_": "..............................#####",
    "&": ".##..#..#..##...##.##..#.#..#..##.#",
    "@": ".###.#...##.####.#.##.####....####.",
    "[": ".###..#....#....#....#....#....###.",
    "]": ".###....#....#....#....#....#..###.",
    # The arrows, which name the arrow keys (the key-binding dialog).
    "\u2191": "..#...###.#.#.#..#....#....#....#..",
    "\u2193": "..#....#....#....#..#.#.#.###...#..",
    "\u2190": ".......#...#...#####.#.....#.......",
    "\u2192": ".......#.....#.#####...#...#.......",
}
FONT_ORDER = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 !?.,:;'\"-+/()%<>=*#_&@[]\u2191\u2193\u2190\u2192"
FONT_PAD = 2

# The narrow alphabet of the GUI and the door labels: 4 x 7 cells, so that
# a button's label of twenty letters and the --fps line fit at twice the
# size (10 pixels a letter with the kerning of 1). Most glyphs are the
# capitals' with a column left out that repeats its neighbour (or an empty
# edge column); the ones where every column counts are drawn here.
NARROW_DRAWN = {
    "M": ["#..#", "####", "####", "#..#", "#..#", "#..#", "#..#"],
    "N": ["#..#", "##.#", "##.#", "#.##", "#.##", "#..#", "#..#"],
    "Q": [".##.", "#..#", "#..#", "#..#", "##.#", "#.#.", ".#.#"],
    "V": ["#..#", "#..#", "#..#", "#..#", "#..#", ".##.", ".##."],
    "W": ["#..#", "#..#", "#..#", "#..#", "####", "####", "#..#"],
    "X": ["#..#", "#..#", ".##.", ".##.", ".##.", "#..#", "#..#"],
    "Y": ["#..#", "#..#", ".##.", ".##.", ".##.", ".##.", ".##."],
    "Z": ["####", "...#", "..#.", ".##.", ".#..", "#...", "####"],
    "0": [".##.", "#..#", "#.##", "##.#", "#..#", "#..#", ".##."],
    "4": ["..#.", ".##.", "#.#.", "#.#.", "####", "..#.", "..#."],
    "7": ["####", "...#", "..#.", "..#.", ".#..", ".#..", ".#.."],
    "?": [".##.", "#..#", "...#", "..#.", ".#..", "....", ".#.."],
    "%": ["##..", "##.#", "..#.", ".#..", "#...", "#.##", "..##"],
    "*": ["....", "#..#", ".##.", "####", ".##.", "#..#", "...."],
    "#": ["....", "#.#.", "####", "#.#.", "####", "#.#.", "...."],
    "@": [".##.", "#..#", "#.##", "#.##", "#.##", "#...", ".###"],
    "\u2191": [".##.", "####", ".##.", ".##.", ".##.", ".##.", ".##."],
    "\u2193": [".##.", ".##.", ".##.", ".##.", ".##.", "####", ".##."],
}


def narrow_glyph(c):
    """The 4 x 7 glyph of a character, as the 5 x 7 ones are written."""
    if c in NARROW_DRAWN:
        return "".join(NARROW_DRAWN[c])
    bits = GLYPHS[c]
    rows = [bits[i * 5:i * 5 + 5] for i in range(7)]
    cols = ["".join(r[x] for r in rows) for x in range(5)]
    for x in (2, 1, 3, 0, 4):
        inner = 0 < x < 4
        if (inner and cols[x] in (cols[x - 1], cols[x + 1])) or (not inner and set(cols[x]) == {"."}):
            return "".join(r[:x] + r[x + 1:] for r in rows)
    raise AssertionError("no narrow glyph for %r" % c)


NARROW_GLYPHS = {c: narrow_glyph(c) for c in GLYPHS}


def draw_font(name, ink, outline=None, shadow=None, glyphs=GLYPHS, gw=5):
    """One row of cells, FONT_PAD apart. A plain font has gw x 7 cells; an
    outlined one two pixels wider and higher, the outline around the glyph."""
    border = 1 if outline else 0
    cw, ch = gw + 2 * border, 7 + 2 * border + (1 if shadow else 0)
    # Textures want even sizes.
    width = len(FONT_ORDER) * (cw + FONT_PAD)
    canvas = Canvas(width + width % 2, ch + ch % 2)
    for i, c in enumerate(FONT_ORDER):
        bits = glyphs[c]
        assert len(bits) == 7 * gw, c
        ox = i * (cw + FONT_PAD) + border
        on = [(x, y) for y in range(7) for x in range(gw) if bits[y * gw + x] == "#"]
        if outline:
            for x, y in on:
                for dx in (-1, 0, 1):
                    for dy in (-1, 0, 1):
                        canvas.set(ox + x + dx, border + y + dy, outline)
        if shadow:
            for x, y in on:
                canvas.set(ox + x, border + y + 1, shadow)
        for x, y in on:
            canvas.set(ox + x, border + y, ink)
    canvas.save("fonts/%s.png" % name)
    return cw, ch


# ---------------------------------------------------------------------------
# The GUI sheet: every frame and section of data/gui.cfg. Positions here and
# in data/gui.cfg must agree; the layout table below is the one source and
# the document is written from it.

GUI_LAYOUT = {}


def gui_sheet():
    g = Canvas(256, 256)
    frames = []
    sections = []

    def window(x, y, w, h, fill, light, dark, corner):
        g.rect(x, y, w, h, fill)
        g.frame(x, y, w, h, dark)
        g.frame(x + 1, y + 1, w - 2, h - 2, light)
        g.set(x, y, CLEAR)
        g.set(x + w - 1, y, CLEAR)
        g.set(x, y + h - 1, CLEAR)
        g.set(x + w - 1, y + h - 1, CLEAR)

    # Frames: 24 x 24 each with corners of 4 image pixels.
    frame_specs = [
        ("regular_window", (60, 44, 52), (214, 170, 120), (24, 16, 20)),
        ("empty_window", (36, 30, 44), (120, 110, 150), (12, 10, 16)),
        ("regular_button", (92, 70, 60), (230, 190, 140), (30, 20, 16)),
        ("regular_button_pressed", (60, 44, 38), (150, 120, 90), (20, 14, 10)),
        ("regular_button_focus", (120, 92, 70), (255, 224, 160), (30, 20, 16)),
        ("default_button", (70, 90, 60), (190, 230, 140), (16, 30, 20)),
        ("default_button_pressed", (44, 60, 38), (120, 150, 90), (10, 20, 14)),
        ("default_button_focus", (92, 120, 70), (224, 255, 160), (16, 30, 20)),
        ("progress_bar", (30, 30, 30), (160, 160, 160), (0, 0, 0)),
    ]
    for i, (fid, fill, light, dark) in enumerate(frame_specs):
        x, y = (i % 8) * 28, (i // 8) * 28
        window(x, y, 24, 24, fill, light, dark, 4)
        frames.append({"id": fid, "rect": [x, y, x + 23, y + 23], "corner_height": 4})

    def section(sid, x, y, w, h):
        sections.append({"id": sid, "rect": [x, y, x + w - 1, y + h - 1]})

    # Speech dialog border pieces, drawn at twice their size around a pane
    # of (85, 53, 53): a light rim with a dark outer line. The dialog draws
    # the speaker's pointer with its base 32 pixels above the pane, so the
    # top corners and the top edge are 16 high (32 on screen): the rim runs
    # along their top, the pane's colour fills the rest, and the pointer
    # stands on the rim.
    pane = (85, 53, 53)
    rim = (222, 178, 120)
    dark = (40, 20, 20)
    y0 = 60
    top_h = 16
    # top corner 4 x 16 (top-left; the right one is drawn mirrored)
    cx = 60
    g.rect(cx, y0, 4, top_h, pane)
    g.rect(cx + 1, y0 + 1, 3, 1, rim)
    g.rect(cx + 1, y0 + 1, 1, top_h - 1, rim)
    g.rect(cx + 1, y0, 3, 1, dark)
    g.rect(cx, y0 + 1, 1, top_h - 1, dark)
    section("speech_dialog_top_corner", cx, y0, 4, top_h)
    # bottom corner 4 x 4 (bottom-left)
    cx = 6
    g.rect(cx, y0, 4, 4, pane)
    g.rect(cx + 1, y0 + 2, 3, 1, rim)
    g.rect(cx + 1, y0, 1, 3, rim)
    g.rect(cx + 1, y0 + 3, 3, 1, dark)
    g.rect(cx, y0, 1, 3, dark)
    section("speech_dialog_bottom_corner", cx, y0, 4, 4)
    # top edge 4 x 16, bottom edge 4 x 4, side edge 4 x 4 (left side)
    cx = 66
    g.rect(cx, y0, 4, top_h, pane)
    g.rect(cx, y0, 4, 1, dark)
    g.rect(cx, y0 + 1, 4, 1, rim)
    section("speech_dialog_top_edge", cx, y0, 4, top_h)
    cx = 18
    g.rect(cx, y0, 4, 4, pane)
    g.rect(cx, y0 + 3, 4, 1, dark)
    g.rect(cx, y0 + 2, 4, 1, rim)
    section("speech_dialog_bottom_edge", cx, y0, 4, 4)
    cx = 24
    g.rect(cx, y0, 4, 4, pane)
    g.rect(cx, y0, 1, 4, dark)
    g.rect(cx + 1, y0, 1, 4, rim)
    section("speech_dialog_side_edge", cx, y0, 4, 4)
    # The speaker's pointer, 20 x 6: a tail that leans up and to the right
    # from its base (the bottom row, on the frame's top line) to its tip at
    # x 18. The dialog draws it 36 screen pixels left of the speaker's feet,
    # so the tip is under them. The pane's colour in a rim.
    cx = 72
    spans = [(16, 18), (14, 18), (12, 18), (10, 17), (8, 17), (6, 16)]
    for r, (x1, x2) in enumerate(spans):
        g.rect(cx + x1, y0 + r, x2 - x1 + 1, 1, rim if r == 0 else pane)
        # the slanted side two pixels a row, so that its line has no gaps
        g.rect(cx + x1, y0 + r, 2, 1, rim)
        g.set(cx + x2, y0 + r, rim)
    section("speech_dialog_arrow", cx, y0, 20, 6)
    # the more-lines arrow 7 x 5 and the choice cursor 6 x 7
    cx = 40
    for r in range(4):
        g.rect(cx + r, y0 + r, 7 - 2 * r, 1, (255, 230, 120))
    section("speech_text_down_arrow", cx, y0, 7, 5)
    cx = 50
    for r in range(4):
        g.rect(cx, y0 + r, r + 1, 1, (255, 230, 120))
        g.rect(cx, y0 + 6 - r, r + 1, 1, (255, 230, 120))
    section("cursor", cx, y0, 6, 7)

    # Achievement banner: left cap, stretchable middle and right cap, 16 high.
    y1 = 72
    gold, deep = (240, 196, 64), (70, 40, 10)
    g.rect(0, y1, 8, 16, deep)
    g.rect(2, y1 + 2, 6, 12, gold)
    g.rect(0, y1, 1, 1, CLEAR)
    g.rect(0, y1 + 15, 1, 1, CLEAR)
    section("achievements_left", 0, y1, 8, 16)
    g.rect(10, y1, 8, 16, deep)
    g.rect(10, y1 + 2, 8, 12, shade(gold, 0.8))
    section("achievements_main", 10, y1, 8, 16)
    g.rect(20, y1, 8, 16, deep)
    g.rect(20, y1 + 2, 6, 12, gold)
    g.rect(27, y1, 1, 1, CLEAR)
    g.rect(27, y1 + 15, 1, 1, CLEAR)
    section("achievements_right", 20, y1, 8, 16)

    # Check boxes 10 x 10.
    y2 = 92
    for i, sid in enumerate(("checkbox_unticked", "checkbox_ticked")):
        x = i * 12
        g.rect(x, y2, 10, 10, (30, 24, 24))
        g.frame(x, y2, 10, 10, (214, 170, 120))
        if i:
            for k in range(3):
                g.rect(x + 2 + k, y2 + 5 + k, 1, 1, (255, 230, 120))
            for k in range(4):
                g.rect(x + 5 + k, y2 + 6 - k, 1, 1, (255, 230, 120))
        section(sid, x, y2, 10, 10)
    # The same boxes under the names the editor's layer panel asks for.
    section("checkbox-empty", 0, y2, 10, 10)
    section("checkbox-filled", 12, y2, 10, 10)

    # Scrollbar pieces, 10 wide.
    y3 = 106
    track, handle = (40, 34, 40), (190, 150, 110)
    g.rect(0, y3, 10, 10, handle)
    for r in range(3):
        g.rect(4 - r, y3 + 3 + r, 2 + 2 * r, 1, (40, 20, 20))
    section("scrollbar-vertical-up-arrow", 0, y3, 10, 10)
    g.rect(12, y3, 10, 10, handle)
    for r in range(3):
        g.rect(12 + 2 + r, y3 + 3 + r, 6 - 2 * r, 1, (40, 20, 20))
    section("scrollbar-vertical-down-arrow", 12, y3, 10, 10)
    # The drop-down's button shows the same downward arrow.
    section("dropdown_button", 12, y3, 10, 10)
    g.rect(24, y3, 10, 4, track)
    section("scrollbar-vertical-background", 24, y3, 10, 4)
    g.rect(36, y3, 10, 4, handle)
    g.rect(36, y3, 1, 4, shade(handle, 0.6))
    g.rect(45, y3, 1, 4, shade(handle, 0.6))
    section("scrollbar-vertical-handle-middle", 36, y3, 10, 4)
    g.rect(48, y3, 10, 3, handle)
    g.rect(48, y3, 10, 1, shade(handle, 0.6))
    section("scrollbar-vertical-handle-top", 48, y3, 10, 3)
    g.rect(60, y3, 10, 3, handle)
    g.rect(60, y3 + 2, 10, 1, shade(handle, 0.6))
    section("scrollbar-vertical-handle-bottom", 60, y3, 10, 3)

    # Slider: two ends, the track and the button.
    y4 = 120
    g.rect(0, y4, 4, 8, (214, 170, 120))
    section("slider_side_left", 0, y4, 4, 8)
    g.rect(6, y4, 4, 8, (214, 170, 120))
    section("slider_side_right", 6, y4, 4, 8)
    g.rect(12, y4 + 3, 8, 2, (214, 170, 120))
    section("slider_middle", 12, y4, 8, 8)
    g.disc(26, y4 + 4, 4, (255, 230, 120))
    section("slider_button", 22, y4, 8, 8)
    # The drag handles (the code panel's resize grip) show the slider's button.
    section("drag-widget-horizontal", 22, y4, 8, 8)
    section("drag-widget-vertical", 22, y4, 8, 8)

    # The level editor's tool icons, 26 x 26 each, in one row.
    y5 = 132
    for i, (sid, draw) in enumerate(EDITOR_TOOL_ICONS):
        x = i * 28
        draw(g, x, y5)
        section(sid, x, y5, 26, 26)

    g.save("gui/gui.png")
    GUI_LAYOUT["frames"] = frames
    GUI_LAYOUT["sections"] = sections


# ---------------------------------------------------------------------------
# Tiles: 16 x 16 cells on a 64 x 64 sheet (numbers 0..15, row-major), drawn
# at twice their size as 32 x 32 level tiles.

GRASS = (88, 170, 60)
GRASS_DARK = (52, 120, 40)
DIRT = (132, 88, 52)
DIRT_DARK = (104, 66, 38)
STONE = (120, 120, 132)
WOOD = (170, 118, 62)


# ---------------------------------------------------------------------------
# The level editor's tool icons: plain shapes on a clear 26 x 26 cell.

INK = (24, 16, 20)
PAPER = (240, 232, 214)
SELECT = (255, 255, 255)
ACCENT = (255, 230, 120)


def line(g, x0, y0, x1, y1, c, width=1):
    steps = max(abs(x1 - x0), abs(y1 - y0), 1)
    for i in range(steps + 1):
        x = x0 + (x1 - x0) * i / steps
        y = y0 + (y1 - y0) * i / steps
        g.rect(int(round(x - (width - 1) / 2)), int(round(y - (width - 1) / 2)), width, width, c)


def dashed_frame(g, x, y, w, h, c):
    for i in range(w):
        if (i // 3) % 2 == 0:
            g.set(x + i, y, c)
            g.set(x + i, y + h - 1, c)
    for i in range(h):
        if (i // 3) % 2 == 0:
            g.set(x, y + i, c)
            g.set(x + w - 1, y + i, c)


def figure(g, x, y, body):
    g.disc(x + 6, y + 5, 3.5, PAPER)
    g.rect(x + 3, y + 10, 7, 9, body)
    g.rect(x + 3, y + 19, 2, 4, INK)
    g.rect(x + 8, y + 19, 2, 4, INK)


def icon_draw_rect(g, x, y):
    g.rect(x + 3, y + 7, 20, 13, DIRT)
    g.rect(x + 3, y + 7, 20, 4, GRASS)
    g.frame(x + 3, y + 7, 20, 13, INK)


def icon_rect_select(g, x, y):
    g.rect(x + 4, y + 6, 18, 14, DIRT_DARK)
    dashed_frame(g, x + 2, y + 4, 22, 18, SELECT)


def icon_wand(g, x, y):
    line(g, x + 4, y + 22, x + 15, y + 11, WOOD, 3)
    for dx, dy in ((0, -4), (0, 4), (-4, 0), (4, 0)):
        line(g, x + 19, y + 7, x + 19 + dx, y + 7 + dy, ACCENT)
    g.disc(x + 19.5, y + 7.5, 1.6, SELECT)


def icon_pencil(g, x, y):
    line(g, x + 8, y + 18, x + 20, y + 6, ACCENT, 4)
    line(g, x + 20, y + 6, x + 22, y + 4, (230, 120, 140), 4)
    line(g, x + 4, y + 22, x + 7, y + 19, INK, 2)


def icon_eyedropper(g, x, y):
    line(g, x + 6, y + 20, x + 16, y + 10, (170, 200, 230), 3)
    line(g, x + 16, y + 10, x + 20, y + 6, INK, 5)
    g.disc(x + 4.5, y + 22.5, 2, (90, 150, 230))


def icon_add_object(g, x, y):
    figure(g, x + 1, y + 1, (90, 110, 200))
    g.rect(x + 15, y + 10, 9, 3, (90, 200, 90))
    g.rect(x + 18, y + 7, 3, 9, (90, 200, 90))


def icon_select_object(g, x, y):
    figure(g, x + 1, y + 1, (90, 110, 200))
    # The pointer: a triangle with its stem.
    for i in range(10):
        g.rect(x + 14, y + 6 + i, i // 2 + 1, 1, SELECT)
    line(g, x + 16, y + 14, x + 19, y + 20, SELECT, 2)


def icon_draw_hexes(g, x, y):
    # A flat-topped hexagon: each row is as wide as the sides allow.
    cx, cy, r = x + 13, y + 13, 11
    h = int(r * 0.866)
    for yy in range(-h, h + 1):
        half = int(round(r - abs(yy) / 1.732))
        g.rect(cx - half, cy + yy, 2 * half, 1, GRASS)
        g.set(cx - half, cy + yy, INK)
        g.set(cx + half - 1, cy + yy, INK)
    g.rect(cx - r // 2, cy - h, r, 1, INK)
    g.rect(cx - r // 2, cy + h, r, 1, INK)


EDITOR_TOOL_ICONS = [
    ("editor_draw_rect", icon_draw_rect),
    ("editor_rect_select", icon_rect_select),
    ("editor_wand", icon_wand),
    ("editor_pencil", icon_pencil),
    ("editor_eyedropper", icon_eyedropper),
    ("editor_add_object", icon_add_object),
    ("editor_select_object", icon_select_object),
    ("editor_draw_hexes", icon_draw_hexes),
]


def dirt_cell(t, ox, oy):
    t.rect(ox, oy, 16, 16, DIRT)
    for (x, y) in ((3, 4), (10, 2), (6, 10), (13, 12), (1, 13), (9, 7)):
        t.rect(ox + x, oy + y, 2, 1, DIRT_DARK)


def cell_ground_top(t, ox, oy):
    """Grass over dirt."""
    dirt_cell(t, ox, oy)
    t.rect(ox, oy, 16, 4, GRASS)
    for x in range(0, 16, 3):
        t.set(ox + x, oy + 4, GRASS_DARK)
        t.set(ox + x + 1, oy + 4, GRASS)


def cell_ground(t, ox, oy):
    dirt_cell(t, ox, oy)


def cell_ramp_up(t, ox, oy):
    """Rising to the right: solid below the diagonal."""
    for y in range(16):
        for x in range(16):
            if y >= 15 - x:
                t.set(ox + x, oy + y, DIRT)
        for x in range(max(0, 15 - y), min(16, 15 - y + 3)):
            t.set(ox + x, oy + y, GRASS)


def cell_ramp_down(t, ox, oy):
    """Falling to the right."""
    for y in range(16):
        for x in range(16):
            if y >= x:
                t.set(ox + x, oy + y, DIRT)
        for x in range(max(0, y - 2), min(16, y + 1)):
            t.set(ox + x, oy + y, GRASS)


def cell_platform(t, ox, oy):
    """A wooden plank: the top 5 rows."""
    t.rect(ox, oy, 16, 5, WOOD)
    t.rect(ox, oy, 16, 1, shade(WOOD, 1.25))
    t.rect(ox, oy + 4, 16, 1, shade(WOOD, 0.6))
    t.rect(ox + 7, oy, 1, 5, shade(WOOD, 0.7))


def cell_stone(t, ox, oy):
    t.rect(ox, oy, 16, 16, STONE)
    t.frame(ox, oy, 16, 16, shade(STONE, 0.7))
    t.rect(ox + 1, oy + 1, 14, 1, shade(STONE, 1.2))


def cell_ground_side(t, ox, oy):
    """Ground seen from the side: a grass edge at the left."""
    dirt_cell(t, ox, oy)
    t.rect(ox, oy, 16, 4, GRASS)
    t.rect(ox, oy, 3, 16, GRASS_DARK)


def cell_ground_stones(t, ox, oy):
    """Dirt with a few stones."""
    dirt_cell(t, ox, oy)
    t.rect(ox + 2, oy + 6, 3, 2, STONE)
    t.rect(ox + 10, oy + 11, 2, 2, STONE)


def cell_hole(t, ox, oy):
    """The inside of a pit: a black shaft with a few glints of wet rock, so
    that a player sees the drop before falling into it. The ground beside
    it gives its edges."""
    t.rect(ox, oy, 16, 16, (12, 9, 10))
    for (x, y) in ((3, 5), (11, 2), (7, 12), (13, 9)):
        t.set(ox + x, oy + y, (34, 26, 24))


# The tile sheet's cells in sheet order (cell n at column n % 4, row n // 4).
TILE_SHEET = "tiles/tiles.png"
TILE_CELLS = [cell_ground_top, cell_ground, cell_ramp_up, cell_ramp_down, cell_platform, cell_stone,
              cell_ground_side, cell_ground_stones, cell_hole]

# The tile types of the sheet: the text a level's tile layer holds, the
# editor's category and picture of it (a small tile layer), and the patterns
# that choose its cells. The sheet, the pattern file, the type list
# (data/tiles.cfg) and the editor's tileset list (data/editor.cfg) are all
# written from this table, so a cell moved on the sheet moves everywhere.
TILE_PATTERN_FILE = "ground.cfg"
TILE_TYPES = [
    {"type": "g", "what": "ground (grass on top where nothing solid is above)", "category": "ground",
     "preview": ["g,g", "g,g"],
     "patterns": [
         {"id": "ground_top", "cells": [cell_ground_top], "solid": True, "opaque": True, "reverse": False,
          "pattern": [".*, !(g|s|r|l), .*,", ".*, g,           .*,", ".*, .*,          .*"]},
         {"id": "ground", "cells": [cell_ground, cell_ground_stones], "solid": True, "opaque": True,
          "pattern": ["g"]},
     ]},
    {"type": "r", "what": "a ramp rising to the right", "category": "ground", "preview": ["r"],
     "patterns": [{"id": "ramp_up", "cells": [cell_ramp_up], "solid": "reverse_diagonal", "reverse": False,
                   "pattern": ["r"]}]},
    {"type": "l", "what": "a ramp falling to the right", "category": "ground", "preview": ["l"],
     "patterns": [{"id": "ramp_down", "cells": [cell_ramp_down], "solid": "diagonal", "reverse": False,
                   "pattern": ["l"]}]},
    {"type": "p", "what": "a wooden platform that can be jumped through from below", "category": "platforms",
     "preview": ["p,p"],
     "patterns": [{"id": "platform", "cells": [cell_platform], "solid": True, "passthrough": True,
                   "pattern": ["p"]}]},
    {"type": "s", "what": "stone", "category": "stone", "preview": ["s,s", "s,s"],
     "patterns": [{"id": "stone", "cells": [cell_stone], "solid": True, "opaque": True, "pattern": ["s"]}]},
    {"type": "h", "what": "the inside of a pit (not solid: drawn dark so the drop shows)", "category": "ground",
     "preview": ["h", "h"],
     "patterns": [{"id": "hole", "cells": [cell_hole], "opaque": True, "pattern": ["h"]}]},
]
# The layer the levels' tiles are in (every level has this one layer).
TILE_LAYER_ZORDER = 0


def tile_sheet():
    t = Canvas(64, 64)
    for n, draw in enumerate(TILE_CELLS):
        draw(t, (n % 4) * 16, (n // 4) * 16)
    t.save(TILE_SHEET)


# ---------------------------------------------------------------------------
# Characters: 32 x 32 cells.

def draw_hero(c, ox, oy, leg, arm, squash=0, eye=1):
    """The hero: a small round traveller in a green cloak and a red cap."""
    cloak, cloak_dark = (40, 140, 90), (26, 96, 60)
    skin = (250, 212, 170)
    cap = (200, 50, 50)
    boot = (70, 44, 30)
    # legs
    c.rect(ox + 11 + leg, oy + 25, 4, 6, boot)
    c.rect(ox + 17 - leg, oy + 25, 4, 6, boot)
    # body
    c.ellipse(ox + 16, oy + 20 + squash, 8, 7 - squash, cloak)
    c.rect(ox + 9, oy + 22 + squash, 14, 2, cloak_dark)
    # arm
    c.rect(ox + 20, oy + 17 + arm, 5, 3, cloak_dark)
    c.rect(ox + 24, oy + 17 + arm, 2, 3, skin)
    # head
    c.disc(ox + 17, oy + 10 + squash, 6, skin)
    c.rect(ox + 11, oy + 4 + squash, 12, 3, cap)
    c.rect(ox + 19, oy + 6 + squash, 6, 2, cap)
    c.rect(ox + 19, oy + 9 + squash, 2, 2 if eye else 1, (20, 20, 30))


def hero_sheet():
    c = Canvas(256, 128)
    # row 0: stand (2 frames: breathing)
    draw_hero(c, 0, 0, 0, 0)
    draw_hero(c, 32, 0, 0, 1, eye=0)
    # row 1: walk (8 frames)
    for i in range(8):
        leg = (-2, -1, 0, 1, 2, 1, 0, -1)[i]
        draw_hero(c, 32 * i, 32, leg, -leg // 2)
    # row 2: jump (4 frames: rising, arm up)
    for i in range(4):
        draw_hero(c, 32 * i, 64, -1 + (i % 2), -3, squash=-1 if i < 2 else 0)
    # row 3: fall (4 frames)
    for i in range(4):
        draw_hero(c, 32 * i, 96, 1 - (i % 2), 2)
    c.save("characters/tarnwick-spritesheet1.png")


def object_sheet():
    """Coin (4 frames), beetle walker (2, and 1 squashed), checkpoint (2), spring (2),
    moving platforms (narrow and wide), door portal (2), splash (4), and the
    editor's markers for the speech and a line of text."""
    c = Canvas(256, 128)
    gold, gold_dark, shine = (250, 200, 40), (190, 130, 20), (255, 250, 200)
    for i, rx in enumerate((6, 4, 1.5, 4)):
        ox = 32 * i
        c.ellipse(ox + 16, 16, rx, 7, gold_dark)
        c.ellipse(ox + 16, 16, max(rx - 1.5, 0.6), 5.5, gold)
        if rx > 2:
            c.rect(ox + 15, 12, 1, 3, shine)
    # beetle: dark blue shell, legs move
    for i in range(2):
        ox, oy = 32 * i, 32
        shell, shell_dark = (60, 70, 160), (30, 34, 90)
        for k in range(3):
            lx = ox + 8 + 7 * k + (1 if (k + i) % 2 else -1)
            c.rect(lx, oy + 27, 2, 4, (20, 20, 20))
        c.ellipse(ox + 15, oy + 23, 10, 6, shell)
        c.rect(ox + 15, oy + 17, 1, 10, shell_dark)
        c.disc(ox + 26, oy + 24, 3, (30, 30, 30))
        c.rect(ox + 27, oy + 23, 1, 1, (255, 255, 255))
    # the beetle squashed flat, at (128, 32): its shell pressed into an
    # oval on the ground, the legs splayed out under it
    ox, oy = 128, 32
    for lx in (ox + 3, ox + 26):
        c.rect(lx, oy + 30, 3, 2, (20, 20, 20))
    c.ellipse(ox + 15, oy + 29, 12, 3, (60, 70, 160))
    c.rect(ox + 6, oy + 28, 19, 1, (30, 34, 90))
    c.rect(ox + 24, oy + 29, 2, 1, (255, 255, 255))
    c.rect(ox + 21, oy + 29, 2, 1, (255, 255, 255))
    # spring: base plate, coil, top plate; frame 1 compressed
    for i in range(2):
        ox, oy = 32 * i, 64
        metal, coil = (150, 150, 170), (220, 60, 60)
        top = 18 if i == 0 else 24
        c.rect(ox + 6, oy + 29, 20, 3, metal)
        for y in range(top + 3, 29, 2):
            c.rect(ox + 9, oy + y, 14, 1, coil)
        c.rect(ox + 6, oy + top, 20, 3, metal)
        c.rect(ox + 6, oy + top, 20, 1, shade(metal, 1.3))
    # moving platform: a 32 x 8 log raft at (64, 64), and the tarn's wide
    # raft of sixteen logs, 128 x 8 at (96, 64)
    for ox, w in ((64, 32), (96, 128)):
        c.rect(ox, 64, w, 8, WOOD)
        c.rect(ox, 64, w, 1, shade(WOOD, 1.25))
        c.rect(ox, 71, w, 1, shade(WOOD, 0.6))
        for x in range(ox + 7, ox + w - 1, 8):
            c.rect(x, 64, 1, 8, shade(WOOD, 0.7))
    # checkpoint: a pole with a pennant, grey and low (frame 0 at (64, 32))
    # or red and at the top once the hero has passed (frame 1 at (96, 32))
    for i, (cloth, top) in enumerate((((150, 150, 160), 18), ((220, 50, 50), 4))):
        ox, oy = 64 + 32 * i, 32
        c.rect(ox + 10, oy + 2, 2, 30, (90, 70, 50))
        c.rect(ox + 8, oy + 30, 6, 2, (70, 54, 40))
        for k in range(9):
            c.rect(ox + 12, oy + top + k, 12 - 3 * abs(k - 4), 1, cloth)
    # door: wooden arch 32 x 32 with a glowing inside (frame 1 brighter)
    for i in range(2):
        ox, oy = 32 * i, 96
        c.rect(ox + 4, oy + 8, 24, 24, (100, 60, 30))
        c.disc(ox + 16, oy + 10, 12, (100, 60, 30))
        glow = (120, 200, 255) if i == 0 else (190, 235, 255)
        c.rect(ox + 8, oy + 12, 16, 20, glow)
        c.disc(ox + 16, oy + 12, 8, glow)
    # splash: 4 frames at (64, 96) on, the surface line at row 28 of the
    # frame: a ring spreading over it and a crown of drops that rises,
    # opens and falls back
    foam, drop = (225, 245, 255), (150, 205, 250)
    for i, (spread, high) in enumerate(((6, 8), (10, 16), (13, 22), (15, 14))):
        ox, oy = 64 + 32 * i, 96
        c.ellipse(ox + 16, oy + 28, spread + 1, 2, drop)
        c.ellipse(ox + 16, oy + 28, spread - 1, 1, foam)
        for k in (-2, -1, 0, 1, 2):
            x = ox + 16 + round(k * spread / 2.2)
            top = oy + 28 - high + abs(k) * 4
            if i < 2:
                c.rect(x - 1, top, 2, oy + 28 - top, drop)
                c.rect(x - 1, top, 2, 2, foam)
            else:
                c.disc(x, top, 1.5, drop)
                c.set(x, top - 1, foam)
    # Two markers the editor shows for objects that have no picture in play
    # (their types are hidden in the game): a speech bubble for the speech
    # at a level's start, at (128, 0), and a sign with lines of writing for
    # a line of text on the screen, at (160, 0).
    ink, paper = (40, 30, 30), (250, 246, 236)
    c.ellipse(144, 13, 13, 10, ink)
    c.ellipse(144, 13, 12, 9, paper)
    # the tail: its left side straight down, its right side slanting in
    for r in range(7):
        right = 143 - r
        c.rect(137, 20 + r, right - 137, 1, paper)
        c.set(136, 20 + r, ink)
        c.set(right, 20 + r, ink)
    c.rect(136, 27, 2, 1, ink)
    for k in range(3):
        c.disc(138.5 + 6 * k, 13.5, 1.6, ink)
    c.rect(163, 6, 26, 18, ink)
    c.rect(164, 7, 24, 16, paper)
    for k, w in enumerate((18, 20, 12)):
        c.rect(167, 10 + 4 * k, w, 2, ink)
    c.rect(175, 24, 2, 7, (100, 60, 30))
    cave_objects(c)
    c.save("objects/objects.png")


def cave_objects(c):
    """The cave's things: the hero's lantern at (192, 0), a drop of water
    (4 x 6 at (224, 0)) and a streak of wind (8 x 2 at (232, 0)) for the
    particle systems, a wooden sign at (160, 32), the gust's marker for the
    editor at (192, 32) and a stalactite that drips at (224, 32)."""
    brass, glow, light = (170, 130, 50), (255, 200, 90), (255, 245, 200)
    c.rect(204, 4, 8, 1, brass)
    c.rect(203, 5, 1, 3, brass)
    c.rect(212, 5, 1, 3, brass)
    c.rect(202, 8, 12, 2, brass)
    c.rect(203, 10, 10, 10, glow)
    c.rect(206, 12, 4, 6, light)
    c.rect(202, 20, 12, 2, brass)
    for x in (203, 212):
        c.rect(x, 10, 1, 10, brass)
    water, shine = (120, 180, 240), (220, 240, 255)
    c.rect(225, 0, 2, 1, water)
    c.rect(224, 1, 4, 4, water)
    c.rect(225, 5, 2, 1, water)
    c.set(225, 2, shine)
    c.rect(232, 0, 8, 1, (230, 240, 255, 200))
    c.rect(234, 1, 6, 1, (230, 240, 255, 120))
    wood, dark = (150, 100, 55), (90, 58, 30)
    c.rect(174, 50, 4, 14, dark)
    c.rect(161, 36, 30, 16, dark)
    c.rect(162, 37, 28, 14, wood)
    for k, w in enumerate((20, 16)):
        c.rect(166, 41 + 5 * k, w, 2, dark)
    for k in range(3):
        c.rect(196 + 4 * k, 40 + 7 * k, 20 - 4 * k, 2, (200, 220, 255, 220))
        c.rect(196 + 4 * k, 42 + 7 * k, 20 - 4 * k, 1, (110, 140, 200, 220))
        c.rect(216, 38 + 7 * k, 3, 3, (90, 120, 190, 230))
        c.set(217, 39 + 7 * k, (230, 240, 255))
    rock, rock_dark = (90, 84, 96), (60, 56, 66)
    for y in range(16):
        half = max(0, 7 - y // 2)
        c.rect(240 - half, 32 + y, 2 * half, 1, rock if y % 5 else rock_dark)
    c.rect(238, 48, 4, 3, water)


def draw_word(c, word, s, ox, oy):
    """The word in the default glyphs at s x, outlined, its top-left at
    (ox, oy)."""
    for i, ch in enumerate(word):
        bits = GLYPHS[ch]
        for y in range(7):
            for x in range(5):
                if bits[y * 5 + x] == "#":
                    c.rect(ox + (i * 6 + x) * s - 2, oy + y * s - 2, s + 4, s + 4, (40, 20, 20))
    for i, ch in enumerate(word):
        bits = GLYPHS[ch]
        for y in range(7):
            for x in range(5):
                if bits[y * 5 + x] == "#":
                    c.rect(ox + (i * 6 + x) * s, oy + y * s, s, s, (255, 200 - 8 * y, 60))


def loading_screen():
    """What shows behind the progress bar while the game loads: drawn at
    twice its size, so at 800 x 600 it fills the window. The bar and its
    text sit in the middle, in the open sky between the title and the
    hills."""
    import math
    w, h = 400, 300
    c = Canvas(w, h)
    for y in range(h):
        f = y / float(h - 1)
        c.rect(0, y, w, 1, (int(40 + 70 * f), int(60 + 90 * f), int(120 + 90 * f)))
    for x in range(w):
        far = int(70 + 14 * math.sin(x * 2 * math.pi / 200) + 8 * math.sin(x * 5 * math.pi / 200))
        c.rect(x, h - far, 1, far, (70, 120, 100))
        near = int(40 + 10 * math.sin(x * 3 * math.pi / 400 + 1.0))
        c.rect(x, h - near, 1, near, (90, 150, 110))
        c.set(x, h - near, (120, 180, 130))
    word = "TARNWICK"
    s = 3
    draw_word(c, word, s, (w - len(word) * 6 * s) // 2, 40)
    c.save("backgrounds/loading_screen.png")


def home_picture():
    """The hero's cottage on the ending screen, 48 x 44: a white wall under
    a red roof, a chimney, a lit window and a door."""
    c = Canvas(48, 44)
    wall, wall_dark = (236, 226, 200), (190, 176, 150)
    roof, roof_dark = (200, 60, 50), (140, 36, 30)
    c.rect(33, 2, 6, 14, (120, 110, 110))
    c.rect(32, 1, 8, 2, (90, 80, 80))
    for r in range(18):
        c.rect(23 - r - 1, 2 + r, 2 * r + 4, 1, roof if r % 4 else roof_dark)
    c.rect(4, 20, 40, 24, wall)
    c.rect(4, 20, 40, 1, wall_dark)
    c.rect(4, 43, 40, 1, wall_dark)
    c.rect(9, 27, 10, 8, (255, 220, 110))
    c.frame(9, 27, 10, 8, (100, 60, 30))
    c.rect(13, 27, 1, 8, (100, 60, 30))
    c.rect(9, 30, 10, 1, (100, 60, 30))
    c.rect(27, 28, 10, 16, (110, 66, 34))
    c.rect(34, 36, 1, 1, (250, 200, 40))
    c.save("backgrounds/home.png")


def backgrounds():
    sky = Canvas(64, 64)
    for y in range(64):
        f = y / 63.0
        col = (int(110 + 60 * f), int(170 + 40 * f), int(235 - 10 * f))
        sky.rect(0, y, 64, 1, col)
    sky.save("backgrounds/sky.png")
    hills = Canvas(128, 64)
    import math
    for x in range(128):
        h = int(30 + 12 * math.sin(x * 2 * math.pi / 128) + 6 * math.sin(x * 6 * math.pi / 128))
        hills.rect(x, 64 - h, 1, h, (90, 150, 110))
        hills.set(x, 64 - h, (120, 180, 130))
    hills.save("backgrounds/hills.png")
    # The title: the word TARNWICK in the default glyphs at 4 x, outlined.
    word = "TARNWICK"
    s = 4
    title = Canvas(len(word) * 6 * s + 8, 7 * s + 8)
    draw_word(title, word, s, 4, 4)
    title.save("backgrounds/title.png")
    home_picture()
    loading_screen()
    icon = Canvas(32, 32)
    draw_hero(icon, 0, 0, 0, 0)
    icon.save("window-icon.png")


DATA = os.path.join(ROOT, "modules", "tarnwick", "data")


def write_text(name, text):
    path = os.path.join(DATA, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def font_entry(fid, cell, kerning):
    """A font of one strip of cells; the lower-case letters reuse the cells
    of the capitals."""
    cw, ch = cell
    upper = FONT_ORDER.index("A")
    rest = FONT_ORDER[26:]
    x_rest = 26 * (cw + FONT_PAD)
    chars = [
        "{chars: \"ABCDEFGHIJKLMNOPQRSTUVWXYZ\", rect: [0, 0, %d, %d]}" % (cw - 1, ch - 1),
        "{chars: \"abcdefghijklmnopqrstuvwxyz\", rect: [0, 0, %d, %d]}" % (cw - 1, ch - 1),
        "{chars: %s, rect: [%d, 0, %d, %d]}" % (json_string(rest), x_rest, x_rest + cw - 1, ch - 1),
    ]
    assert upper == 0
    return ("\t\t{\n\t\t\tid: \"%s\",\n\t\t\ttexture: \"fonts/%s.png\",\n\t\t\tkerning: %d,\n"
            "\t\t\tpad: %d,\n\t\t\tchars: [\n\t\t\t\t%s,\n\t\t\t],\n\t\t},\n"
            % (fid, fid, kerning, FONT_PAD, ",\n\t\t\t\t".join(chars)))


def json_string(text):
    return "\"" + text.replace("\\", "\\\\").replace("\"", "\\\"").replace("\n", "\\n") + "\""


def write_fonts_cfg(cells):
    body = "".join(font_entry(fid, cells[fid], k) for fid, k in (("default", 1), ("door_label", 1),
                                                                  ("white_outline", -1)))
    write_text("fonts.cfg", "// The bitmap fonts: written by scripts/make_game_art.py with their images.\n"
               "{\n\tfont: [\n" + body + "\t],\n}\n")


def write_gui_cfg():
    lines = ["// The frames and sections of the GUI sheet: written by scripts/make_game_art.py,",
             "// which draws images/gui/gui.png with the same layout.", "{", "\tframed_gui_element: ["]
    for f in GUI_LAYOUT["frames"]:
        lines.append("\t\t{id: \"%s\", image: \"gui/gui.png\", rect: %s, corner_height: %d},"
                     % (f["id"], f["rect"], f["corner_height"]))
    lines += ["\t],", "\tsection: ["]
    for s in GUI_LAYOUT["sections"]:
        lines.append("\t\t{id: \"%s\", image: \"gui/gui.png\", rect: %s}," % (s["id"], s["rect"]))
    lines += ["\t],", "}", ""]
    write_text("gui.cfg", "\n".join(lines))


def cfg_value(v):
    """A value as the documents write it: true/false, numbers, quoted texts."""
    if isinstance(v, bool):
        return "true" if v else "false"
    if isinstance(v, int):
        return str(v)
    return json_string(v)


def write_tile_documents():
    """The tile types' pattern file, the type list and the editor's tileset
    list, from the tile table."""
    types = "".join(t["type"] for t in TILE_TYPES)
    assert len(set(types)) == len(types), types
    what = ", ".join("%s %s" % (t["type"], t["what"]) for t in TILE_TYPES)
    header = ("The meadow tiles: written by scripts/make_game_art.py from its tile table, which also draws "
              "their sheet. One 16 x 16 cell of images/%s each, drawn as a 32 x 32 tile: %s." % (TILE_SHEET, what))
    lines = ["// " + line for line in textwrap.wrap(header, 75)]
    lines += ["{", "\ttile_pattern: ["]
    for t in TILE_TYPES:
        for p in t["patterns"]:
            cells = "|".join("+%d" % TILE_CELLS.index(c) for c in p["cells"])
            keys = ["image: %s" % json_string(TILE_SHEET), "tiles: %s" % json_string(cells), "id: %s" % json_string(p["id"])]
            keys += ["%s: %s" % (k, cfg_value(p[k])) for k in ("solid", "opaque", "passthrough", "reverse") if k in p]
            head = "\t\t{" + ", ".join(keys) + ","
            pattern = "pattern: \"" + ("\n\t\t           ").join(p["pattern"]) + "\"},"
            if len(p["pattern"]) == 1 and len(head) + 1 + len(pattern) <= 118:
                lines.append(head + " " + pattern)
            else:
                lines += [head, "\t\t " + pattern]
    lines += ["\t],", "}", ""]
    write_text("tiles/" + TILE_PATTERN_FILE, "\n".join(lines))

    lines = ["// Tile type (the text of a layer cell) to its pattern files under data/tiles/:",
             "// written by scripts/make_game_art.py from its tile table.", "{"]
    lines += ["\t%s: %s," % (t["type"], json_string(TILE_PATTERN_FILE)) for t in TILE_TYPES]
    lines += ["}", ""]
    write_text("tiles.cfg", "\n".join(lines))

    lines = ["// The level editor's tilesets: one for each tile type of images/%s," % TILE_SHEET,
             "// painted into the levels' tile layer, with a small layer of it as its picture.",
             "// Written by scripts/make_game_art.py from its tile table.", "{", "\ttileset: ["]
    for t in TILE_TYPES:
        preview = "{x: 0, y: 0, zorder: %d, tiles: %s}" % (TILE_LAYER_ZORDER, json_string("\n".join(t["preview"])))
        lines.append("\t\t{category: %s, type: %s, zorder: %d, preview: %s}," % (
            json_string(t["category"]), json_string(t["type"]), TILE_LAYER_ZORDER, preview))
    lines += ["\t],", "}", ""]
    write_text("editor.cfg", "\n".join(lines))


def main():
    cells = {
        "default": draw_font("default", (255, 255, 255)),
        "door_label": draw_font("door_label", (255, 255, 255), shadow=(0, 0, 0, 160), glyphs=NARROW_GLYPHS, gw=4),
        "white_outline": draw_font("white_outline", (255, 255, 255), outline=(0, 0, 0)),
    }
    write_fonts_cfg(cells)
    gui_sheet()
    write_gui_cfg()
    tile_sheet()
    write_tile_documents()
    hero_sheet()
    object_sheet()
    backgrounds()


if __name__ == "__main__":
    main()
