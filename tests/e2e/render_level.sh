#!/usr/bin/env bash
# The level rendering utility on a copy of the bundled game: the JSON summary
# on standard output, and PNG images that Pillow reads back with the title
# screen's known colours at known places, screen-sized passes joined without
# seams, a level whose boundaries start away from (0, 0), and the argument
# errors.
set -u
bin=$1
root=$PWD
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { tail -20 "$work/err" 2>/dev/null; echo "FAIL: $*"; exit 1; }
game=$work/game
mkdir -p "$game" && cp -r "$root/data" "$root/images" "$root/modules" "$game/"
export HOME="$work/home"
render() { (cd "$game" && bash "$root/tests/xvfb_run.sh" "$bin" --no-tests --utility=render_level "$@" >"$work/out" 2>"$work/err"); }

# The title screen with its boundaries moved to (16, 32) and one pixel wider
# than the 800 x 600 screen: the passes at the right and bottom edges are
# partial. A copy without an id takes its file name, quote and all, as id.
levels=$game/modules/tarnwick/data/level
sed -e 's/"id": "titlescreen.cfg"/"id": "offset.cfg"/' -e 's/"dimensions": \[0,0,799,639\]/"dimensions": [16,32,816,671]/' \
  "$levels/titlescreen.cfg" >"$levels/offset.cfg"
grep -q '"dimensions": \[16,32,816,671\]' "$levels/offset.cfg" || fail "the offset level was not made"
grep -v '"id": "titlescreen.cfg"' "$levels/titlescreen.cfg" >"$levels/say\"hi.cfg"

render "titlescreen.cfg, offset.cfg," "$work/title.png,$work/offset.png" || fail "render_level exited non-zero"
expected='[
  {
  "name": "titlescreen.cfg",
  "dimensions": [0,0,800,640]
  },
  {
  "name": "offset.cfg",
  "dimensions": [16,32,801,640]
  }]'
[ "$(cat "$work/out")" = "$expected" ] || fail "summary: $(cat "$work/out")"
grep -qx "FILENAME (titlescreen.cfg)" "$work/err" || fail "no FILENAME line"
grep -q "^ERROR: " "$work/err" && fail "matching lists reported an error"

/usr/bin/python3 - "$work/title.png" "$work/offset.png" <<'PY' || fail "pixel check"
import sys
from PIL import Image

SKY, GRASS, DIRT, STONE = (0, 0, 0), (88, 170, 60), (132, 88, 52), (120, 120, 132)
DOOR, HERO, TEXT = (120, 200, 255), (40, 140, 90), (255, 255, 255)
# Level pixel -> colour on the title screen: nothing is drawn behind the
# level (black), the ground rows from y 512 (grass, then dirt, down to the
# last row 639 that the second row of passes draws), the stone walls of its
# first and last columns, the door, the hero and the hint text.
known = {
    (100, 10): SKY, (767, 0): SKY, (32, 511): SKY,
    (32, 512): GRASS, (400, 519): GRASS, (767, 512): GRASS,
    (400, 520): DIRT, (37, 637): DIRT, (767, 639): DIRT, (32, 599): DIRT, (32, 600): DIRT,
    (10, 10): STONE, (784, 16): STONE, (16, 528): STONE, (784, 560): STONE,
    (720, 480): DOOR, (80, 490): HERO, (241, 341): TEXT,
}
title = Image.open(sys.argv[1])
assert title.mode == "RGB" and title.size == (800, 640), (title.mode, title.size)
for (x, y), colour in known.items():
    got = title.getpixel((x, y))
    assert got == colour, f"title ({x}, {y}): {got}, not {colour}"

# The offset level: its top-left pixel is level (16, 32); the same level
# pixels show the same colours, and the column beyond the title screen's
# right edge holds whatever the level draws there.
offset = Image.open(sys.argv[2])
assert offset.mode == "RGB" and offset.size == (801, 640), (offset.mode, offset.size)
for (x, y), colour in known.items():
    if x >= 16 and y >= 32:
        got = offset.getpixel((x - 16, y - 32))
        assert got == colour, f"offset ({x}, {y}): {got}, not {colour}"
# Every row the two images share matches (no seam where passes meet).
for y in range(32, 640):
    for x in range(16, 800):
        a, b = title.getpixel((x, y)), offset.getpixel((x - 16, y - 32))
        assert a == b, f"level ({x}, {y}): title {a}, offset {b}"
print("pixels: ok")
PY

# Argument errors: the usage line; fewer outputs than levels stops before
# any level is read, surplus outputs are ignored.
render "titlescreen.cfg"
grep -qx "render_level usage: <level> <output_file>" "$work/err" || fail "no usage line"
[ -s "$work/out" ] && fail "usage printed a summary"
render "titlescreen.cfg,offset.cfg" "$work/one.png"
grep -qx "ERROR: 2 FILES 1outputs" "$work/err" || fail "no count error"
grep -q "ASSERTION FAILED: render_level: 2 levels but only 1 output files" "$work/err" || fail "fewer outputs not an error"
[ -e "$work/one.png" ] && fail "an image was written despite the error"
# The name is a JSON string: its quote is escaped.
render 'say"hi.cfg' "$work/quote.png" || fail "quoted name exited non-zero"
grep -qxF '  "name": "say\"hi.cfg",' "$work/out" || fail "name not escaped: $(cat "$work/out")"
render "titlescreen.cfg" "$work/a.png,$work/b.png" || fail "surplus outputs exited non-zero"
grep -qx "ERROR: 1 FILES 2outputs" "$work/err" || fail "no count error for surplus outputs"
[ -s "$work/a.png" ] && [ ! -e "$work/b.png" ] || fail "surplus outputs: wrong files"
render "" "" || fail "empty lists exited non-zero"
[ "$(cat "$work/out")" = "[]" ] || fail "empty lists printed: $(cat "$work/out")"
echo "render_level: ok"
