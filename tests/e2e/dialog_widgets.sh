#!/usr/bin/env bash
# A script in a level opens a dialog document of a fixture module (put in
# the scratch HOME's module folder, searched after "modules/") holding a button and a slider: a click
# on the button runs its "on_click", a drag of the slider runs "on_change"
# with "position", Escape closes the dialog as cancelled. The object's
# variables, read after the dialog closed, are checked in a quick save.
# Runs under its own Xvfb with a scratch HOME.
set -u
bin=$1
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home
fixture=$HOME/.tarnwick/dlc/e2e_widgets
# The bundled game's data (frames, sections, fonts) under a module of its
# own, with the dialog, the object and the level added.
mkdir -p "$fixture"
cp -r "$root/modules/tarnwick/." "$fixture/"
# Without the editor's document: the level has no player, and the editor
# would open on it instead of play.
rm "$fixture/data/editor.cfg"
mkdir -p "$fixture/data/dialog"

cat > "$fixture/module.cfg" <<'CFG'
{id: "e2e_widgets", name: "Tarnwick", abbreviation: "ew", version: [1, 0, 0], min_engine_version: 1.2, dependencies: []}
CFG
# The dialog at (100, 100): the button's frame from (120, 120), the
# slider's track from x 128 (its 8-pixel end at 120) on the row from 200.
cat > "$fixture/data/dialog/widgets.cfg" <<'CFG'
{
	rect: [100, 100, 400, 200],
	children: [
		{type: "button", x: 20, y: 20, label: "Press", on_click: "add(vars.clicks, 1)"},
		{type: "slider", x: 20, y: 100, width: 200, on_change: "set(vars.position, position)",
		 on_drag_end: "set(vars.dropped, position)"},
	],
}
CFG
cat > "$fixture/data/objects/dialog_opener.cfg" <<'CFG'
{
	id: "dialog_opener",
	has_feet: false,
	animation: [{id: "normal", image: "objects/objects.png", rect: [0, 0, 31, 31], frames: 1, duration: -1}],
	vars: {clicks: 0},
	// The dialog runs while the list is evaluated; its handlers' commands
	// run at once, the list's own after it closed.
	on_create: "[set(vars.closed_with, show_modal(dialog(me, 'widgets'))), set(vars.clicks_after, vars.clicks)]",
}
CFG
cat > "$fixture/data/level/widgets_level.cfg" <<'CFG'
{
	id: "widgets_level.cfg",
	title: "Dialog widgets",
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
start_game "$work" --no-tests --module=e2e_widgets --level widgets_level.cfg || exit 1
for _ in $(seq 1 400); do
  grep -q "Widget Factory creating widget of type: slider" "$work/err" 2>/dev/null && break
  sleep 0.05
done
sleep 0.5
xdotool mousemove 140 131 click 1 2>/dev/null
sleep 0.2
xdotool mousemove 130 208 mousedown 1 2>/dev/null
sleep 0.2
xdotool mousemove 180 208 2>/dev/null
sleep 0.2
xdotool mousemove 228 208 2>/dev/null
sleep 0.2
xdotool mouseup 1 2>/dev/null
sleep 0.2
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
want = {"clicks": "1", "clicks_after": "1", "closed_with": "false", "position": "0.5", "dropped": "0.5"}
for name, value in want.items():
    if var(name) != value:
        fail.append("vars.%s is %s, not %s" % (name, var(name), value))
run.finish("dialog widgets")
CHECK
