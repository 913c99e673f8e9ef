#!/usr/bin/env bash
# The debug console under --debug in a fixture level with a player (a
# fixture module in the scratch HOME's module folder), keys sent as a
# developer types them: Ctrl+D opens the console over the bottom of the
# screen; "1+2" and Return evaluate against the player ("EVALUATING: 1+2",
# "OUTPUT: 3"); "foo(" fails to parse and play goes on; Up and Down walk the
# history (Return on a recalled command runs it again); an empty command
# runs nothing; a click on an object makes it the focus; Ctrl+D closes the
# console. Ctrl+D opens it with --no-debug as well. Across a portal the console
# follows the level being played: after a click has made an object of the
# first level the focus and the hero has walked (Right held) through the
# portal into the second, commands run against the hero again, not against
# the object left behind. Runs under its own Xvfb.
set -u
bin=$1
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home
fixture=$HOME/.tarnwick/dlc/e2e_console
mkdir -p "$fixture" "$work/plain"
cp -r "$root/modules/tarnwick/." "$fixture/"
cat >"$fixture/module.cfg" <<'CFG'
{id: "e2e_console", name: "Tarnwick", abbreviation: "ec", version: [1, 0, 0], min_engine_version: 1.2, dependencies: []}
CFG
# Two still objects of one screen's level, the camera at its corner: the
# player at (96, 96), the target 64 x 64 at (384, 284).
for id in console_hero console_target; do
  cat >"$fixture/data/objects/$id.cfg" <<CFG
{
	id: "$id",
	has_feet: false,
	animation: [{id: "normal", image: "objects/objects.png", rect: [0, 0, 31, 31], frames: 1, duration: -1}],
}
CFG
done
cat >"$fixture/data/level/console_level.cfg" <<'CFG'
{
	id: "console_level.cfg",
	title: "Console",
	dimensions: [0, 0, 799, 599],
	preloads: "",
	auto_move_camera: [0, 0],
	background: "meadow",
	background_offset: [0, 0],
	gui: ["default"],
	character: [
		{_addr: "0x1", type: "console_hero", x: 96, y: 96, label: "hero", is_human: true, face_right: true},
		{_addr: "0x2", type: "console_target", x: 384, y: 284, label: "target", face_right: true, always_active: true},
	],
}
CFG

# Two levels with ground, the portal between them a few steps right of the
# hero of the bundled game.
python3 - "$fixture/data/level" <<'LEVELS'
import sys
rows = ",".join([""] * 25)
ground = ",".join(["g"] * 25)
tiles = "\n".join([rows] * 16 + [ground] * 3)
def level(name, title, extra):
    with open("%s/%s" % (sys.argv[1], name), "w") as f:
        f.write("""{
	id: "%s",
	title: "%s",
	dimensions: [0, 0, 799, 607],
	preloads: "",
	auto_move_camera: [0, 0],
	background: "meadow",
	background_offset: [0, 0],
	gui: ["default"],
	tile_map: {x: 0, y: 0, zorder: 0, unique_tiles: "g", tiles: "%s"},
	%s
}
""" % (name, title, tiles, extra))
level("console_portal.cfg", "Here", """portal: {rect: [208, 448, 223, 511], level: "console_beyond.cfg", dest: "0,0", dest_starting_pos: true, automatic: true, transition: "fade"},
	character: [
		{_addr: "0x1", type: "tarnwick_playable", x: 48, y: 448, is_human: true, label: "hero", face_right: true},
		{_addr: "0x2", type: "console_target", x: 384, y: 284, label: "target", face_right: true, always_active: true},
	],""")
level("console_beyond.cfg", "There", """character: [
		{_addr: "0x1", type: "tarnwick_playable", x: 96, y: 448, is_human: true, label: "hero", face_right: true},
	],""")
LEVELS

cat >"$work/play.sh" <<'PLAY'
#!/usr/bin/env bash
set -u
bin=$1 work=$2 tests=$3
source "$tests/game_start.sh"
ctrl_d() {
  xdotool keydown --window "$win" ctrl 2>/dev/null
  sleep 0.1
  xdotool key --window "$win" d 2>/dev/null
  sleep 0.1
  xdotool keyup --window "$win" ctrl 2>/dev/null
  sleep 0.4
}
key() { xdotool key --window "$win" "$@" 2>/dev/null; sleep 0.3; }
command() { xdotool type --window "$win" --delay 150 "$1" 2>/dev/null; key Return; }

# With --no-debug the console opens all the same.
start_game "$work/plain" --no-tests --no-debug --module=e2e_console --level console_level.cfg || exit 1
sleep 0.3
ctrl_d
command "7*6"
end_game "$work/plain"

start_game "$work" --no-tests --debug --module=e2e_console --level console_level.cfg || exit 1
sleep 0.3
xwd -root -silent >"$work/before.xwd"
ctrl_d
xwd -root -silent >"$work/open.xwd"
command "1+2"
command "foo("
command "label"
# Up: "label", "foo(", and Return runs "foo(" again; Up twice more:
# "foo(", "label", run again; Up and Down twice: past the newest is the
# blank again, and Return runs nothing.
key Up
key Up
key Return
key Up
key Up
key Return
key Up
key Down
key Down
key Return
command ""
# The target becomes the focus.
xdotool mousemove --window "$win" 416 316 click 1 2>/dev/null
sleep 0.4
command "label"
ctrl_d
xwd -root -silent >"$work/closed.xwd"
command "2+2"
end_game "$work"

# Across a portal: the target made the focus, a click on nothing gives the
# keys back to the game, Right walks the hero through the portal; a click
# on the console's text gives it the keys again.
mkdir -p "$work/portal"
start_game "$work/portal" --no-tests --debug --module=e2e_console --level console_portal.cfg || exit 1
sleep 0.3
ctrl_d
xdotool mousemove --window "$win" 416 316 click 1 2>/dev/null
sleep 0.4
command "label"
xdotool mousemove --window "$win" 700 150 click 1 2>/dev/null
sleep 0.3
xdotool keydown --window "$win" Right 2>/dev/null
for _ in $(seq 80); do
  grep -q "^LEVEL console_beyond.cfg STARTS" "$work/portal/err" && break
  sleep 0.1
done
xdotool keyup --window "$win" Right 2>/dev/null
sleep 0.5
xdotool mousemove --window "$win" 300 560 click 1 2>/dev/null
sleep 0.3
command "label"
end_game "$work/portal"
PLAY

cd "$root" || exit 1
bash "$here/../xvfb_run.sh" bash "$work/play.sh" "$bin" "$work" "$here/.." || exit 1

python3 - "$work" "$here/.." <<'CHECK'
import os, sys
work, tests = sys.argv[1], sys.argv[2]
sys.path.insert(0, tests)
import xwd_screen  # noqa: E402
fail = []
err = open(os.path.join(work, "err")).read()
plain = open(os.path.join(work, "plain", "err")).read()

if "EVALUATING: 7*6" not in plain or "OUTPUT: 42" not in plain:
    fail.append("no console evaluated 7*6 with --no-debug")
evaluated = [l[len("EVALUATING: "):] for l in err.splitlines() if l.startswith("EVALUATING: ")]
want = ["1+2", "foo(", "label", "foo(", "label", "label"]
if evaluated != want:
    fail.append("evaluated %r, not %r" % (evaluated, want))
outputs = [l[len("OUTPUT: "):] for l in err.splitlines() if l.startswith("OUTPUT: ")]
if outputs[:1] != ["3"]:
    fail.append("outputs %r do not begin with 3" % outputs)
if "'hero'" not in outputs or outputs[-1:] != ["'target'"]:
    fail.append("outputs %r: the click did not make the target the focus" % outputs)
if "2+2" in evaluated:
    fail.append("a command ran after Ctrl+D closed the console")

before, opened, closed = (xwd_screen.load(os.path.join(work, n + ".xwd")) for n in ("before", "open", "closed"))
def differs(a, b, x0, y0, x1, y1):
    return sum(1 for y in range(y0, y1, 4) for x in range(x0, x1, 4) if a(x, y) != b(x, y))
if differs(before, opened, 0, 400, 600, 600) < 100:
    fail.append("no console over the bottom of the screen")
if differs(before, opened, 620, 100, 800, 380) > 10:
    fail.append("the console drew outside its place")
if differs(before, closed, 0, 400, 600, 600) > 20:
    fail.append("the console did not close")

portal = open(os.path.join(work, "portal", "err")).read()
if "LEVEL console_beyond.cfg STARTS" not in portal:
    fail.append("the hero did not walk through the portal")
portal_outputs = [l[len("OUTPUT: "):] for l in portal.splitlines() if l.startswith("OUTPUT: ")]
if portal_outputs != ["'target'", "'hero'"]:
    fail.append("across the portal the console answered %r, not the target, then the hero" % portal_outputs)

if fail:
    print("FAIL: " + "; ".join(fail))
    print("\n".join(err.splitlines()[-15:]))
    sys.exit(1)
print("debug console: opened, evaluated, recalled, focused and closed")
CHECK
