#!/usr/bin/env bash
# Drives the level editor's tool palette and File menu on the fixture module
# "e2e" as a user would (the harness of editor_open.sh): a palette click
# chooses the add-object tool; File -> "New..." with a typed name (a typo
# mended with BackSpace) writes the level template under that name into the
# module's level folder and opens the editor on it; a name put on the
# clipboard and pasted with Ctrl+V names a further new level; Escape leaves
# the editor and SIGTERM ends the run with status 0.
set -u
bin=$1
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home
mkdir -p "$HOME/.tarnwick/dlc"
cp -r "$here/../data/e2e" "$HOME/.tarnwick/dlc/e2e"
levels=$HOME/.tarnwick/dlc/e2e/data/level

cat > "$work/menus.sh" <<'MENUS'
#!/usr/bin/env bash
set -u
bin=$1 work=$2 tests=$3
source "$tests/game_start.sh"
GAME_TITLE=E2E open_window "$work" --module=e2e --edit --level e2e.cfg --no-tests || exit 1
for _ in $(seq 1 200); do
  grep -q "^OPEN EDITOR: " "$work/err" 2>/dev/null && break
  sleep 0.05
done
sleep 1.0
width=$(xdotool getwindowgeometry "$win" | sed -n 's/.*Geometry: \([0-9]*\)x.*/\1/p')
click() {
  xdotool mousemove --window "$win" "$1" "$2" 2>/dev/null
  sleep 0.1
  xdotool click 1 2>/dev/null
  sleep 0.3
}
opened() { grep -c "^OPEN EDITOR: " "$work/err"; }
# Wait until the editor has opened n times.
wait_opened() {
  for _ in $(seq 1 60); do
    [ "$(opened)" -ge "$1" ] && return 0
    sleep 0.1
  done
  return 1
}
# The add-object tool is the third button of the palette's second row; the
# buttons' size follows the font, so the row is walked until it is hit.
for x in $(seq $((width - 214)) 6 $((width - 10))); do
  click "$x" 40
  grep -q "^CHANGE TOOL: 5$" "$work/err" && break
done
# File -> "New...": the menu pops up at the mouse, its first row just below.
new_level() {
  click 15 22
  click 30 30
  sleep 0.5
}
new_level
xdotool type --window "$win" --delay 60 "e2x" 2>/dev/null
xdotool key --window "$win" BackSpace 2>/dev/null
xdotool type --window "$win" --delay 60 "e_new.cfg" 2>/dev/null
xdotool key --window "$win" Return 2>/dev/null
wait_opened 2
sleep 0.5
printf 'e2e_paste.cfg' | xclip -selection clipboard
new_level
xdotool key --window "$win" ctrl+v 2>/dev/null
sleep 0.3
xdotool key --window "$win" Return 2>/dev/null
wait_opened 3
sleep 0.5
xdotool key --window "$win" Escape 2>/dev/null
sleep 0.7
echo "$(opened)" >"$work/opened"
end_game "$work"
MENUS

cd "$root" || exit 1
XVFB_SCREEN=1280x1024x24 bash "$here/../xvfb_run.sh" bash "$work/menus.sh" "$bin" "$work" "$here/.." || exit 1

python3 - "$work" "$levels" <<'CHECK'
import json, os, re, sys
work, levels = sys.argv[1], sys.argv[2]
fail = []
err = open(os.path.join(work, "err")).read()
lines = [l for l in err.splitlines() if l.strip()]
status = open(os.path.join(work, "status")).read().strip()
if status != "0":
    fail.append("exit status %s" % status)
if "CHANGE TOOL: 5" not in lines:
    fail.append("no palette click chose the add-object tool")
for name in ("e2e_new.cfg", "e2e_paste.cfg"):
    path = os.path.join(levels, name)
    if not os.path.exists(path):
        fail.append("no %s in the module's level folder" % name)
        continue
    doc = json.load(open(path))
    if doc.get("id") != name or doc.get("character") != []:
        fail.append("%s is not the template with its id: %r" % (name, doc))
if os.path.exists(os.path.join(levels, "e2x_new.cfg")) or os.path.exists(os.path.join(levels, "e2xe_new.cfg")):
    fail.append("the typo's name was written")
opened = int(open(os.path.join(work, "opened")).read().strip())
if opened != 3:
    fail.append("the editor opened %d times, not 3 (the level, then each new level)" % opened)
if fail:
    print("FAIL: " + "; ".join(fail))
    print("last lines of the engine's output:\n  " + "\n  ".join(lines[-15:]))
    sys.exit(1)
print("editor menus: ok (%d openings)" % opened)
CHECK
