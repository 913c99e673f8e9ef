#!/usr/bin/env bash
# A script in a level opens a dialog document of a fixture module (put in
# the scratch HOME's module folder) holding a grid of six rows of 20 pixels
# that shows three: clicks run its "on_select" with the row, and the wheel
# (xdotool click 4 and 5) over it scrolls it by three rows, so the same
# point is a different row. The rows seen, read after the dialog closed,
# are checked in a quick save. Then the Down and Up keys move the
# selection of the "must_select" grid: the highlight, red at alpha 128 over
# the 40 pixels right of each 100-pixel cell, is read from the screen.
# Runs under its own Xvfb with a scratch HOME.
set -u
bin=$1
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home
fixture=$HOME/.tarnwick/dlc/e2e_grid
# The bundled game's data (frames, sections, fonts) under a module of its
# own, with the dialog, the object and the level added.
mkdir -p "$fixture"
cp -r "$root/modules/tarnwick/." "$fixture/"
# Without the editor's document: the level has no player, and the editor
# would open on it instead of play.
rm "$fixture/data/editor.cfg"
mkdir -p "$fixture/data/dialog"

cat > "$fixture/module.cfg" <<'CFG'
{id: "e2e_grid", name: "Tarnwick", abbreviation: "eg", version: [1, 0, 0], min_engine_version: 1.2, dependencies: []}
CFG
# The dialog at (100, 100), the grid's rows from (120, 120), its one column
# 140 wide.
cat > "$fixture/data/dialog/widgets.cfg" <<'CFG'
{
	rect: [100, 100, 400, 200],
	children: [
		{type: "grid", id: "rows", x: 20, y: 20, columns: 1, column_widths: 140, max_height: 60, allow_selection: true,
		 must_select: true, on_select: "set(vars.rows, vars.rows + [selection])",
		 children: [
			{type: "section", name: "scrollbar-vertical-background", width: 100, height: 20},
			{type: "section", name: "scrollbar-vertical-background", width: 100, height: 20},
			{type: "section", name: "scrollbar-vertical-background", width: 100, height: 20},
			{type: "section", name: "scrollbar-vertical-background", width: 100, height: 20},
			{type: "section", name: "scrollbar-vertical-background", width: 100, height: 20},
			{type: "section", name: "scrollbar-vertical-background", width: 100, height: 20},
		 ]},
	],
}
CFG
cat > "$fixture/data/objects/dialog_opener.cfg" <<'CFG'
{
	id: "dialog_opener",
	has_feet: false,
	animation: [{id: "normal", image: "objects/objects.png", rect: [0, 0, 31, 31], frames: 1, duration: -1}],
	vars: {rows: []},
	// The dialog runs while the list is evaluated; its handlers' commands
	// run at once, the list's own after it closed.
	on_create: "[set(vars.closed_with, show_modal(dialog(me, 'widgets'))), set(vars.done, 1)]",
}
CFG
cat > "$fixture/data/level/widgets_level.cfg" <<'CFG'
{
	id: "widgets_level.cfg",
	title: "Dialog grid",
	dimensions: [0, 0, 799, 599],
	preloads: "",
	auto_move_camera: [0, 0],
	background: "meadow",
	background_offset: [0, 0],
	gui: ["default"],
	character: [{_addr: "0x1", type: "dialog_opener", x: 384, y: 284, label: "opener", face_right: true, always_active: true}],
}
CFG

cat > "$work/play.sh" <<'PLAY'
#!/usr/bin/env bash
set -u
bin=$1 work=$2 tests=$3
source "$tests/game_start.sh"
start_game "$work" --no-tests --module=e2e_grid --level widgets_level.cfg || exit 1
for _ in $(seq 1 400); do
  grep -q "Widget Factory creating widget of type: grid" "$work/err" 2>/dev/null && break
  sleep 0.05
done
sleep 0.5
# Row 0, then three rows down (row 3 under the mouse), then back up.
xdotool mousemove 150 130 click 1 2>/dev/null
sleep 0.2
xdotool click 5 2>/dev/null
sleep 0.2
xdotool click 1 2>/dev/null
sleep 0.2
xdotool click 4 2>/dev/null
sleep 0.2
xdotool click 1 2>/dev/null
sleep 0.2
# The selection is row 0: two rows down, then one up.
xdotool key --window "$win" Down 2>/dev/null
sleep 0.2
xdotool key --window "$win" Down 2>/dev/null
sleep 0.3
xwd -root -silent >"$work/down.xwd"
xdotool key --window "$win" Up 2>/dev/null
sleep 0.3
xwd -root -silent >"$work/up.xwd"
xdotool key --window "$win" Escape 2>/dev/null
sleep 0.5
quick_save
end_game "$work"
PLAY

cd "$root" || exit 1
bash "$here/../xvfb_run.sh" bash "$work/play.sh" "$bin" "$work" "$here/.." || exit 1

python3 - "$work" "$here/.." <<'CHECK'
import re, sys
sys.path.insert(0, sys.argv[2])
from dialog_save import dialog_run
run = dialog_run(sys.argv[1])
fail, var = run.fail, run.var
if var("done") != "1":
    fail.append("the dialog did not close: vars.done is %s" % var("done"))
m = re.search(r"\"rows\"\s*:\s*(\[[^\]]*\])", run.node)
rows = re.sub(r"\s", "", m.group(1)) if m else None
if rows != "[0,3,0]":
    fail.append("rows selected %s, not [0,3,0]" % rows)
if "SELECT ROW: 3" not in "\n".join(run.lines):
    fail.append("no SELECT ROW: 3 line")
# The highlight: row 2 after Down, Down; row 1 after Up. A row's pixel
# right of its cell, highlighted, is red at alpha 128 over the same pixel
# plain.
import os  # noqa: E402
import xwd_screen  # noqa: E402
down = xwd_screen.load(os.path.join(sys.argv[1], "down.xwd"))
up = xwd_screen.load(os.path.join(sys.argv[1], "up.xwd"))


def row(screen, r):
    return screen(240, 130 + 20 * r)


def over(plain, lit):
    return (abs(lit[0] - (plain[0] + 255) // 2) <= 2 and abs(lit[1] - plain[1] // 2) <= 2
            and abs(lit[2] - plain[2] // 2) <= 2)


if row(down, 0) != row(up, 0):
    fail.append("row 0 changed: %s after Down, %s after Up" % (row(down, 0), row(up, 0)))
if not over(row(up, 2), row(down, 2)):
    fail.append("row 2 after Down, Down is %s, not highlighted over %s" % (row(down, 2), row(up, 2)))
if not over(row(down, 1), row(up, 1)):
    fail.append("row 1 after Up is %s, not highlighted over %s" % (row(up, 1), row(down, 1)))
run.finish("dialog grid")
CHECK
