#!/usr/bin/env bash
# Plays the first level of the bundled game for about 300 frames: holds
# Right and taps jump, quick-saves with Ctrl+S, grabs the screen and ends the
# engine with SIGTERM. Checks the hero's saved position (moved right, standing
# on the ground row), the screenshot (sky, ground tiles, the hero) and the
# orderly shutdown. Runs under its own Xvfb with a scratch HOME.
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
start_game "$work" --no-tests --level level1.cfg || exit 1
sleep 0.5
xdotool keydown --window "$win" Right 2>/dev/null
# About 300 frames at 50 a second, with a jump every second.
for _ in 1 2 3 4 5 6; do
  sleep 0.7
  xdotool keydown --window "$win" a 2>/dev/null
  sleep 0.1
  xdotool keyup --window "$win" a 2>/dev/null
  sleep 0.2
done
xdotool keyup --window "$win" Right 2>/dev/null
# Landed and still: the saved position is a standing one.
sleep 1.5
quick_save
xwd -root -silent >"$work/screen.xwd"
end_game "$work"
PLAY

cd "$root" || exit 1
bash "$here/../xvfb_run.sh" bash "$work/play.sh" "$bin" "$work" "$here/.." || exit 1

python3 - "$work" "$here/.." <<'CHECK'
import os, sys
work, tests = sys.argv[1], sys.argv[2]
sys.path.insert(0, tests)
import game_run  # noqa: E402
run = game_run.game_run(work)
fail, report = run.fail, run.report

hero = game_run.hero_position(os.path.join(work, "home", ".tarnwick", "save.cfg"))
if hero is None:
    fail.append("no hero in save.cfg")
    report()
x, y = hero
START_X, GROUND_Y = 64 + 16 - 32, 512
if x < START_X + 400:
    fail.append("hero at x %d: moved less than 400 pixels right of %d" % (x, START_X))
if y + 64 != GROUND_Y:
    fail.append("hero at y %d: feet not on the ground row at %d" % (y, GROUND_Y))

import xwd_screen  # noqa: E402
rgb = xwd_screen.load(os.path.join(work, "screen.xwd"))
# The window sits at the top-left corner of the screen; the camera shows
# the level's bottom rows (the level is 608 pixels high).
cam_y = 8
SKY, GRASS, DIRT, CLOAK = (0x78, 0xaa, 0xeb), (88, 170, 60), (132, 88, 52), (40, 140, 90)
if rgb(700, 60) != SKY:
    fail.append("sky pixel %s" % (rgb(700, 60),))
# Grass on top of the ground row, dirt where a hill stands on it.
row = [rgb(px, GROUND_Y - cam_y + 2) for px in range(0, 800, 16)]
if any(c not in (GRASS, DIRT) for c in row) or row.count(GRASS) < len(row) // 2:
    fail.append("ground row %s" % row)
under = [rgb(px, GROUND_Y - cam_y + 34) for px in range(8, 800, 32)]
if under.count(DIRT) < len(under) // 2:
    fail.append("dirt row %s" % under)
# The camera keeps the hero near the middle: its cloak in the rows of its
# body, somewhere across the middle of the screen.
body = [rgb(px, y - cam_y + 40) for px in range(200, 600)]
if CLOAK not in body:
    fail.append("no hero colours on row %d" % (y - cam_y + 40))
if fail:
    report()
print("bundled game play: ok (hero at %d, %d)" % (x, y))
CHECK
