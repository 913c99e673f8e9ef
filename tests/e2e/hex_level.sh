#!/usr/bin/env bash
# Opens the bundled game's hex level (modules/tarnwick/data/level/
# hex_meadow.cfg, written by scripts/make_game_levels.py; no door leads to
# it) by name, grabs the screen and ends the engine with SIGTERM. Every
# pixel above the hero's ground must be what the level's hex map gives:
# each cell's hexagon in its type's colour, in drawing order, the shore on
# grass below water, black elsewhere (no background, no status bar, no
# debug outlines with --no-debug). Runs under its own Xvfb with a scratch
# HOME.
set -u
bin=$1
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home
mkdir -p "$HOME"

cat > "$work/play.sh" <<'PLAY'
#!/usr/bin/env bash
set -u
bin=$1 work=$2 tests=$3
source "$tests/game_start.sh"
start_game "$work" --no-tests --no-debug --level hex_meadow.cfg || exit 1
# The camera has settled on the hero at the bottom of the level.
sleep 1.5
xwd -root -silent >"$work/screen.xwd"
end_game "$work"
PLAY

cd "$root" || exit 1
bash "$here/../xvfb_run.sh" bash "$work/play.sh" "$bin" "$work" "$here/.." || exit 1

python3 - "$work" "$root/modules/tarnwick/data/level/hex_meadow.cfg" "$here/.." <<'CHECK'
import json, os, sys
work, level, tests = sys.argv[1], sys.argv[2], sys.argv[3]
sys.path.insert(0, tests)
import game_run  # noqa: E402
run = game_run.game_run(work)
fail, report = run.fail, run.report

# The level's hex map: its rows of codes, as the level file holds them.
node = json.load(open(level)).get("hex_tile_map")
if not isinstance(node, dict) or not isinstance(node.get("tiles"), str):
    fail.append("no hex map in %s" % level)
    report()
mx, my = node.get("x", 0), node.get("y", 0)
rows = [line.split(",") for line in node["tiles"].split("\n")]

def code(c, r):
    r -= my
    c -= mx
    if 0 <= r < len(rows) and 0 <= c < len(rows[r]):
        return rows[r][c]
    return None

# The cell geometry: 72 x 72 boxes, columns 54 apart, odd columns 36 lower;
# a cell covers the points of its box with these four bounds.
def box(c, r):
    return c * 54, r * 72 + (36 if c & 1 else 0)

def inside(u, v):
    return 2 * u + v >= 36 and 2 * u - v >= -36 and 2 * u - v <= 108 and 2 * u + v <= 180

# Pixel to cell, as the map finds the cell of a pixel.
def cell_of(x, y):
    q, u = divmod(x, 108)
    r, v = divmod(y, 72)
    d = 2 * u
    if v <= 35:
        if v + d <= 35:
            return 2 * q - 1, r - 1
        return (2 * q + 1, r - 1) if d - v >= 108 else (2 * q, r)
    if d - v + 36 < 0:
        return 2 * q - 1, r
    return (2 * q + 1 if v + d >= 180 else 2 * q), r

BLACK, WATER, GRASS, SHORE = (0, 0, 0), (30, 70, 200), (40, 160, 60), (230, 210, 40)
# The window sits at the top-left corner of the screen; the camera shows
# the level's bottom rows (the level is 608 pixels high). The hero and its
# ground lie below level row 500: the screen above it is checked.
CAM_Y = 8
W, H = 800, 500 - CAM_Y

def north(c, r):
    return c, r - 1

# What the engine should show: the cells in drawing order (rows from the
# top, cells from the left), each its type's hexagon, then the shore on the
# upper half of grass whose northern neighbour is water; the void shows
# nothing.
expected = [[BLACK] * W for _ in range(H)]
for r in range(my, my + len(rows)):
    for c in range(mx, mx + len(rows[r - my])):
        kind = code(c, r)
        colour = {"Gg": GRASS, "Ww": WATER}.get(kind)
        if colour is None:
            continue
        shore = kind == "Gg" and code(*north(c, r)) == "Ww"
        bx, by = box(c, r)
        for v in range(72):
            for u in range(72):
                x, y = bx + u, by + v - CAM_Y
                if 0 <= x < W and 0 <= y < H and inside(u, v):
                    expected[y][x] = SHORE if shore and v < 36 else colour

import xwd_screen  # noqa: E402
rgb = xwd_screen.load(os.path.join(work, "screen.xwd"))

wrong = []
for y in range(H):
    for x in range(W):
        got = rgb(x, y)
        if got != expected[y][x]:
            wrong.append((x, y, got, expected[y][x]))
if wrong:
    fail.append("%d pixels differ, first %s" % (len(wrong), wrong[:5]))

# Against the pixel-to-cell lookup: a pixel whose neighbours all lie in the
# same cell shows that cell's type.
checked, misplaced = 0, []
for y in range(1, H - 1, 3):
    for x in range(1, W - 1, 3):
        cell = cell_of(x, y + CAM_Y)
        if any(cell_of(x + dx, y + CAM_Y + dy) != cell for dx in (-1, 1) for dy in (-1, 1)):
            continue
        kind = code(*cell)
        want = {"Gg": GRASS, "Ww": WATER}.get(kind, BLACK)
        got = rgb(x, y)
        if got != want and not (want == GRASS and got == SHORE and code(*north(*cell)) == "Ww"):
            misplaced.append((x, y, cell, got))
        checked += 1
if misplaced:
    fail.append("%d pixels not of their cell's type, first %s" % (len(misplaced), misplaced[:3]))
shown = {c for row in expected for c in row}
if shown != {BLACK, WATER, GRASS, SHORE}:
    fail.append("colours expected %s" % sorted(shown))
if fail:
    report()
print("hex level: ok (%d pixels as drawn by the cell geometry, %d against the cell lookup)" % (W * H, checked))
CHECK
