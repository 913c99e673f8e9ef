#!/usr/bin/env python3
"""Writes the levels of the bundled game "tarnwick" into
modules/tarnwick/data/level/ from the character maps below, so that the
tile rows and the objects standing on them are laid out in one place.

The maps are the source of the levels' layout. Each level is first written
here as a short document, then passed through the engine's own level writer
(the engine's "correct_solidity" utility, which loads a level as the editor
does, frees any object placed in solid ground and writes it back with the
writer the editor saves with). So the files hold exactly what an editor save
writes, and saving a level in the editor changes only what the author
changed. An object the engine had to move out of the ground is an error in
the map and stops the run.

Run `python3 scripts/make_game_levels.py` after changing a map (the engine
must be built: build/tarnwick, or --engine PATH; it runs under a private
Xvfb). Every level file is written again from its map, so edits made to a
level in the editor are replaced: carry them into the map first. With
--check nothing is written; the levels whose files differ from their maps
are listed (exit status 1 when there is any). The output is deterministic.

Map characters, one per 32 x 32 cell: tile texts g (ground), r (ramp up to
the right), l (ramp down to the right), p (platform), s (stone); objects
H (the hero, standing on the cell below; a second H is the second
player's), C (coin), W (walker), S (spring),
M (moving platform), D (door to the next level); ~ marks water (the cells
of one rectangle). Anything else is empty. A pit (a column empty from the
ground's top down) is filled with the tile text h, drawn as a dark shaft
that is not solid.

A level may also hold a hex map ("hex", one line per row of flat-topped
hex cells, the first cell at cell (0, 0)): g grass, w water, anything else
the void of the core module's hex rules (data/hex_tiles.cfg)."""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "modules", "tarnwick", "data", "level")
TILE_TEXTS = "grlpsh"
CELL = 32

# Every level of the game is 20 cells high; a map gives its bottom rows (the
# rows above are empty) and is walled in: its first and last columns are
# stone from top to bottom, so that neither the hero nor a beetle leaves it
# sideways. The ground's top is row 16 (y 512) and it is four rows deep; a
# gap in the ground rows is a pit out of the level, which costs the hero his
# life. The camera rests on the level's bottom, so the screen's lowest 128
# pixels are ground: the speech dialog across the bottom of the screen
# covers ground, not the hero's feet. A level may give its own height
# ("rows").
ROWS = 20
GROUND_Y = 16 * CELL
# The level y at the top of the 600-pixel screen while the camera rests on
# the level's bottom: what is placed by where it shows on the screen is
# placed at this plus its screen y.
SCREEN_TOP = ROWS * CELL - 600
# A title_hint's text is centred on the middle of its 64-pixel sign: the
# screen's middle.
HINT_X = 400 - 32

LEVELS = {
    "titlescreen.cfg": {
        "next": "level1.cfg",
        "gui": [],
        "extra_objects": [
            {"type": "title_logo", "x": 208, "y": SCREEN_TOP + 88},
            {"type": "title_hint", "x": HINT_X, "y": SCREEN_TOP + 292,
             "text": {"text": "Walk into the door to start", "font": "white_outline", "size": 2, "align": 0}},
        ],
        "map": [
            "..H...................D..",
            "ggggggggggggggggggggggggg",
            "ggggggggggggggggggggggggg",
            "ggggggggggggggggggggggggg",
            "ggggggggggggggggggggggggg",
        ],
    },
    # Running and jumping: platforms a jump above each other, a wall two
    # cells high and a pit after it, too wide to walk over from the wall's
    # top: it is jumped.
    "level1.cfg": {
        "title": "The Meadow",
        "next": "level2.cfg",
        "speech": True,
        # The checkpoint where the hero stands at the start: entered through
        # the title's door (a portal records no restore point), a death
        # restarts the level here.
        "extra_objects": [{"type": "checkpoint", "x": 48, "y": GROUND_Y - 64}],
        "map": [
            ".............C.C................................",
            "............pppp................................",
            ".........C.C....................................",
            "........pppp.........ss.........................",
            "..H..................ss......................D..",
            "ggggggggggggggggggggggg...gggggggggggggggggggggg",
            "ggggggggggggggggggggggg...gggggggggggggggggggggg",
            "ggggggggggggggggggggggg...gggggggggggggggggggggg",
            "ggggggggggggggggggggggg...gggggggggggggggggggggg",
        ],
    },
    # Beetles: each walks a trench below the path; the hero jumps over it or
    # comes down on its shell. A pit right after the checkpoint.
    "level2.cfg": {
        "title": "Beetles",
        "next": "level3.cfg",
        # The checkpoint between two cells, where a jump from a standstill
        # at it and the next both come down clear of the pit.
        "extra_objects": [{"type": "checkpoint", "x": 127, "y": GROUND_Y - 64}],
        "map": [
            ".............................C.C....................",
            "..............ss............pppp......ss............",
            "..H...........ss......................ss.........D..",
            "gggggggg..gggggg.W.ggggggggggggggggggggg.W.ggggggggg",
            "gggggggg..gggggggggggggggggggggggggggggggggggggggggg",
            "gggggggg..gggggggggggggggggggggggggggggggggggggggggg",
            "gggggggg..gggggggggggggggggggggggggggggggggggggggggg",
        ],
    },
    # The tarn: its water costs a life; the raft waits at the near bank,
    # carries the hero who stands on it across and stops at the far bank.
    "level3.cfg": {
        "title": "The Tarn",
        "next": "level4.cfg",
        "map": [
            "..........................C.C.C.................",
            "................................................",
            "..H...K.....M................................D..",
            "gggggggggggg~~~~~~~~~~~~~~~~~~~~gggggggggggggggg",
            "gggggggggggg~~~~~~~~~~~~~~~~~~~~gggggggggggggggg",
            "gggggggggggggggggggggggggggggggggggggggggggggggg",
            "gggggggggggggggggggggggggggggggggggggggggggggggg",
        ],
    },
    # Springs and heights, with a beetle and a pit: a spring throws the hero
    # onto a cliff four cells high.
    "level4.cfg": {
        "title": "The Heights",
        "next": "level5.cfg",
        "speech": [["The heights! The spring throws you", "up onto the cliff."],
                   ["Walk onto it, or land on it in a jump.", "Mind the beetle and the pit beyond."]],
        "map": [
            "................C.C.C.........................",
            "..............ssssssssss......................",
            "..............ssssssssss......................",
            "..............ssssssssss......................",
            "..H..K....S...ssssssssss...................D..",
            "ggggggggggggggggggggggggW.gggggggggg..gggggggg",
            "gggggggggggggggggggggggggggggggggggg..gggggggg",
            "gggggggggggggggggggggggggggggggggggg..gggggggg",
            "gggggggggggggggggggggggggggggggggggg..gggggggg",
        ],
    },
    # The cave: dark but for the hero's lantern, water dripping from its
    # roof, and a gust blowing to the right that carries a jump from the
    # rock before it across a chasm too wide to leap; a sign in vector text
    # says so.
    "level5.cfg": {
        "title": "The Cave",
        "next": "ending.cfg",
        # Dark: unlit, a fifth of the scene shows through a deep blue.
        "dark": [6, 6, 20, 56],
        "background": "cave",
        "extra_objects": [
            {"type": "lantern", "x": 64, "y": GROUND_Y - 38},
            # Where the hero stands at the start: a portal brought him.
            {"type": "checkpoint", "x": 48, "y": GROUND_Y - 64},
            {"type": "cave_sign", "x": 8 * 32, "y": GROUND_Y - 64, "vars": {"words": "Jump into the wind!"}},
            {"type": "gust", "x": 18 * 32, "y": 10 * 32, "vars": {"width": 16 * 32, "height": 6 * 32}},
            {"type": "drip", "x": 5 * 32, "y": 10 * 32},
            {"type": "drip", "x": 15 * 32, "y": 10 * 32},
            {"type": "drip", "x": 21 * 32, "y": 10 * 32},
            {"type": "drip", "x": 33 * 32, "y": 10 * 32},
        ],
        "map": [
            "ssssssssssssssssssssssssssssssssssssssssssssssss",
            "ssssssssssssssssssssssssssssssssssssssssssssssss",
            "................................................",
            "................................................",
            "...................C.C..........................",
            "................................................",
            "................ss..............................",
            "..H.............ss...........................D..",
            "gggggggggggggggggg.....ggggggggggggggggggggggggg",
            "gggggggggggggggggg.....ggggggggggggggggggggggggg",
            "gggggggggggggggggg.....ggggggggggggggggggggggggg",
            "gggggggggggggggggg.....ggggggggggggggggggggggggg",
        ],
    },
    "ending.cfg": {
        "title": "Home Again",
        "next": "titlescreen.cfg",
        "gui": ["ending"],
        "extra_objects": [
            # The cottage on the ground before the door (drawn at twice
            # its 48 x 44 picture).
            {"type": "home_picture", "x": 560, "y": GROUND_Y - 88},
            {"type": "title_hint", "x": HINT_X, "y": SCREEN_TOP + 232,
             "text": {"text": "Coins brought home", "font": "white_outline", "size": 2, "align": 0}},
        ],
        "map": [
            "..H...................D..",
            "ggggggggggggggggggggggggg",
            "ggggggggggggggggggggggggg",
            "ggggggggggggggggggggggggg",
            "ggggggggggggggggggggggggg",
        ],
    },
}

# A hex level outside the game's doors: opened only by name (--level). No
# title, background or status bar, so that above the hero and its ground
# nothing but the cells shows.
LEVELS["hex_meadow.cfg"] = {
    "rows": 19,
    "walls": False,
    "background": None,
    "gui": [],
    "map": ["." * 25] * 17 + ["..H" + "." * 22, "g" * 25],
    "hex": [
        "wwwwwwwwwwwwww",
        "wggwwgggg.wwww",
        "ggggwwgg..gggw",
        "gg.gggwwgggggg",
        "wwggggggwwgg",
        "gggwwggg",
    ],
}

# A level for two players, each on a copy of the game in lock-step
# (--host); outside the game's doors, opened only by name (--level).
LEVELS["meadow_for_two.cfg"] = {
    "title": "A Meadow for Two",
    "rows": 19,
    "map": [
        "." * 40,
        "." * 40,
        "." * 40,
        "." * 40,
        "..........pppp..............pppp........",
        "." * 40,
        "." * 40,
        "....H......................H............",
        "g" * 40,
        "g" * 40,
    ],
}

HEX_CODES = {"g": "Gg", "w": "Ww"}

OBJECT_TYPES = {"C": "coin", "W": "walker", "S": "spring", "M": "moving_platform", "D": "door", "K": "checkpoint"}


def full_map(layout):
    """The level's map as drawn: the given bottom rows under empty ones,
    walled in unless the level says otherwise."""
    rows = layout.get("rows", ROWS)
    grid = ["." * len(layout["map"][0])] * (rows - len(layout["map"])) + list(layout["map"])
    if layout.get("walls", True):
        grid = ["s" + line[1:-1] + "s" for line in grid]
        # A pit, a column open from the ground's top down out of the level,
        # is drawn as a dark shaft (a tile that is not solid).
        top = GROUND_Y // CELL
        if rows == ROWS:
            for col in range(len(grid[0])):
                if all(line[col] == "." for line in grid[top:]):
                    for row in range(top, rows):
                        grid[row] = grid[row][:col] + "h" + grid[row][col + 1:]
    return grid


def tile_rows(grid):
    rows = []
    for line in grid:
        rows.append(",".join(c if c in TILE_TEXTS else "" for c in line))
    # Trailing empty rows carry nothing.
    while rows and not rows[-1].replace(",", ""):
        rows.pop()
    return rows


# Object frames are drawn at twice their image size: a 32 x 32 cell covers
# 64 x 64 level pixels. Objects stand on the bottom of their map cell,
# centred on it; coins hang in the middle of theirs, a moving platform
# lies along the top of the cell below, level with the bank beside it, and
# a walker stands in the middle of its trench (the run of empty cells of
# its row it is in), clear of the ground at both sides.
def place(grid, c, col, row):
    x = col * CELL + CELL // 2 - 32
    if c == "C":
        return x, row * CELL + CELL // 2 - 32
    if c == "M":
        return col * CELL, (row + 1) * CELL
    if c == "W":
        line = grid[row]
        first = last = col
        while first > 0 and line[first - 1] not in TILE_TEXTS:
            first -= 1
        while last + 1 < len(line) and line[last + 1] not in TILE_TEXTS:
            last += 1
        x = (first + last + 1) * CELL // 2 - 32
    return x, (row + 1) * CELL - 64


def objects(grid):
    found = []
    for row, line in enumerate(grid):
        for col, c in enumerate(line):
            if c == "H":
                # One hero per player slot, in map order.
                x, y = place(grid, c, col, row)
                heroes = sum(1 for o in found if o.get("is_human"))
                label = "hero" if heroes == 0 else "hero%d" % (heroes + 1)
                found.append({"type": "tarnwick_playable", "x": x, "y": y, "is_human": True, "label": label})
            elif c in OBJECT_TYPES:
                x, y = place(grid, c, col, row)
                found.append({"type": OBJECT_TYPES[c], "x": x, "y": y})
    return found


# The water's colour is taken away from what lies behind it: less red and
# a little less green leave the sky and the tiles a clear blue. It fills
# its cells from 8 pixels below the top of the ground beside it, so its
# surface line lies just under the grass and a raft on it half sinks.
def water_rect(grid):
    cells = [(col, row) for row, line in enumerate(grid) for col, c in enumerate(line) if c == "~"]
    if not cells:
        return None
    x1 = min(c for c, _ in cells) * CELL
    y1 = min(r for _, r in cells) * CELL
    x2 = (max(c for c, _ in cells) + 1) * CELL - 1
    y2 = (max(r for _, r in cells) + 1) * CELL - 1
    return [x1, y1 + 8, x2, y2]


def value(v):
    if isinstance(v, dict):
        return "{" + ", ".join("%s: %s" % (k, value(x)) for k, x in v.items()) + "}"
    if isinstance(v, bool):
        return "true" if v else "false"
    if isinstance(v, int):
        return str(v)
    if isinstance(v, list):
        return "[" + ", ".join(value(x) for x in v) + "]"
    return '"' + v.replace("\n", "\\n") + '"'


def check_speech(name, pages):
    """A level's greeting: each page ends a sentence, as a reader turning
    the page expects, and no line has blanks at its ends (each is centred
    as it is)."""
    for page in pages:
        for line in page:
            if line != line.strip():
                sys.exit("make_game_levels: %s: the greeting's line %r has blanks at an end" % (name, line))
        if not page or not page[-1].endswith((".", "!", "?")):
            sys.exit("make_game_levels: %s: the greeting's page %r does not end a sentence" % (name, page))


def level_document(name, layout):
    """The level as a short document, before the engine's writer."""
    grid = full_map(layout)
    width = max(len(line) for line in grid) * CELL
    height = len(grid) * CELL
    objs = objects(grid) + layout.get("extra_objects", [])
    if layout.get("speech"):
        # Its handler opens the speech dialog on the first cycle; a level
        # may give its two pages (the first level's name the keys).
        speech = {"type": "level_start_speech", "x": 400, "y": 160}
        if isinstance(layout["speech"], list):
            check_speech(name, layout["speech"])
            speech["vars"] = {"pages": layout["speech"]}
        objs.append(speech)
    out = ["{"]
    out.append('\tid: "%s",' % name)
    if layout.get("title"):
        out.append('\ttitle: "%s",' % layout["title"])
    out.append("\tdimensions: [0, 0, %d, %d]," % (width - 1, height - 1))
    out.append('\tpreloads: "",')
    out.append("\tauto_move_camera: [0, 0],")
    if layout.get("dark"):
        # Dark but for the lights of its objects: what they do not light
        # is seen in this colour, the scene showing through as much as its
        # alpha (out of 255) says.
        out.append("\tdark: true,")
        out.append("\tdark_color: [%d, %d, %d, %d]," % tuple(layout["dark"]))
    background = layout.get("background", "meadow")
    if background:
        out.append('\tbackground: "%s",' % background)
        out.append("\tbackground_offset: [0, 0],")
    out.append("\tgui: [%s]," % ", ".join('"%s"' % g for g in layout.get("gui", ["default"])))
    out.append("\ttile_map: {")
    out.append("\t\tx: 0, y: 0, zorder: 0,")
    out.append('\t\tunique_tiles: "%s",' % ",".join(sorted({c for line in grid for c in line if c in TILE_TEXTS})))
    out.append('\t\ttiles: "%s",' % "\n".join(tile_rows(grid)))
    out.append("\t},")
    if "hex" in layout:
        rows = [",".join(HEX_CODES.get(c, "Xv") for c in line) for line in layout["hex"]]
        out.append("\thex_tile_map: {")
        out.append("\t\tx: 0, y: 0, zorder: -1000,")
        out.append('\t\ttiles: "%s",' % "\n".join(rows))
        out.append("\t},")
    water = water_rect(grid)
    if water:
        out.append("\twater: {area: [{rect: [%d, %d, %d, %d], color: [70, 35, 0, 255]}]}," % tuple(water))
    door = [o for o in objs if o["type"] == "door"]
    if door:
        # The door's inside and the height of a hop above it: a hero who
        # jumps (held) as he reaches it goes in too.
        d = door[0]
        out.append('\tportal: {rect: [%d, %d, %d, %d], level: "%s", dest: "0,0", dest_starting_pos: true, '
                   'automatic: true, transition: "fade"},' % (d["x"] + 16, d["y"] - 48, d["x"] + 47, d["y"] + 63,
                                                              layout["next"]))
    out.append("\tcharacter: [")
    for i, o in enumerate(objs):
        keys = ['_addr: "0x%x"' % (i + 1)] + ["%s: %s" % (k, value(v)) for k, v in o.items()]
        if "label" not in o:
            keys.append('label: "%s%d"' % (o["type"], i + 1))
        keys.append("face_right: true")
        out.append("\t\t{" + ", ".join(keys) + "},")
    out.append("\t],")
    out.append("}")
    out.append("")
    return "\n".join(out)


def engine_written(documents, engine):
    """The documents (level file name to text) as the engine's level writer
    writes them, by name; exits with the engine's output when it fails or
    has to move an object out of the ground."""
    with tempfile.TemporaryDirectory(prefix="tarnwick-levels-") as work:
        levels = os.path.join(work, "level")
        home = os.path.join(work, "home")
        os.makedirs(levels)
        os.makedirs(home)
        for name, text in documents.items():
            with open(os.path.join(levels, name), "w") as f:
                f.write(text)
        # The repository's root is the game: its modules and data load as
        # for play; a home of its own keeps the user's preferences and
        # modules out.
        env = dict(os.environ, HOME=home)
        command = ["bash", os.path.join(ROOT, "tests", "xvfb_run.sh"), engine, "--no-tests",
                   "--level-path=" + levels, "--utility=correct_solidity"]
        run = subprocess.run(command, cwd=ROOT, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                             universal_newlines=True)
        lines = run.stderr.splitlines()
        moved = [line for line in lines if line.startswith("LEVEL: ")]
        if run.returncode != 0 or moved:
            sys.stderr.write("\n".join(lines[-20:]) + "\n")
            if moved:
                sys.exit("make_game_levels: the engine moved objects out of the ground (%s): place them clear of "
                         "it in the map" % "; ".join(moved))
            sys.exit("make_game_levels: the engine's level writer failed (exit status %d)" % run.returncode)
        written = {}
        for name in documents:
            with open(os.path.join(levels, name)) as f:
                written[name] = f.read()
        return written


def main():
    parser = argparse.ArgumentParser(description="Writes the bundled game's levels from their maps.")
    parser.add_argument("--engine", default=os.path.join(ROOT, "build", "tarnwick"),
                        help="the engine executable whose level writer writes the files (default: build/tarnwick)")
    parser.add_argument("--check", action="store_true",
                        help="write nothing; list the levels whose files differ from their maps")
    args = parser.parse_args()
    if not os.access(args.engine, os.X_OK):
        sys.exit("make_game_levels: no engine at %s: build it first, or give --engine PATH" % args.engine)
    documents = {}
    for name, layout in LEVELS.items():
        widths = {len(line) for line in layout["map"]}
        assert len(widths) == 1, (name, widths)
        documents[name] = level_document(name, layout)
    written = engine_written(documents, os.path.abspath(args.engine))
    differing = []
    for name in sorted(written):
        path = os.path.join(OUT, name)
        old = open(path).read() if os.path.exists(path) else None
        if old == written[name]:
            continue
        differing.append(name)
        if not args.check:
            os.makedirs(OUT, exist_ok=True)
            with open(path, "w") as f:
                f.write(written[name])
            print("wrote %s" % os.path.relpath(path, ROOT))
    if args.check and differing:
        print("levels that differ from their maps: %s" % ", ".join(differing))
        sys.exit(1)


if __name__ == "__main__":
    main()
