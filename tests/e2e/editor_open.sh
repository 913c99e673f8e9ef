#!/usr/bin/env bash
# Opens the level editor on the fixture module "e2e" (tests/data/e2e, put
# into the scratch HOME's module folder) with --edit, as a user would:
# checks the editor's opening lines and their times, the 1200-pixel editor
# window, Escape closing the editor (the window back at its size), Ctrl+E
# reopening the same editor quickly, and SIGTERM ending the run with status
# 0. Runs under its own Xvfb, wide enough for the editor window.
set -u
bin=$1
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home
mkdir -p "$HOME/.tarnwick/dlc"
cp -r "$here/../data/e2e" "$HOME/.tarnwick/dlc/e2e"

cat > "$work/edit.sh" <<'EDIT'
#!/usr/bin/env bash
set -u
bin=$1 work=$2
"$bin" --module=e2e --edit --level e2e.cfg --no-tests >"$work/out" 2>"$work/err" &
game=$!
win=""
for _ in $(seq 1 200); do
  grep -q "^OPEN EDITOR: " "$work/err" 2>/dev/null && win=$(xdotool search --name '^E2E$' 2>/dev/null | head -n 1)
  [ -n "$win" ] && break
  kill -0 "$game" 2>/dev/null || break
  sleep 0.05
done
if [ -z "$win" ]; then
  echo "FAIL: no editor window"; kill "$game" 2>/dev/null; wait "$game"; tail -n 20 "$work/err"; exit 1
fi
sleep 1.5
xdotool getwindowgeometry "$win" | sed -n 's/.*Geometry: //p' >"$work/geometry.open"
xwd -root -silent >"$work/screen.xwd"
xdotool key --window "$win" Escape 2>/dev/null
sleep 0.7
xdotool getwindowgeometry "$win" | sed -n 's/.*Geometry: //p' >"$work/geometry.closed"
xdotool keydown --window "$win" ctrl 2>/dev/null
sleep 0.1
xdotool key --window "$win" e 2>/dev/null
sleep 0.1
xdotool keyup --window "$win" ctrl 2>/dev/null
sleep 0.7
xdotool getwindowgeometry "$win" | sed -n 's/.*Geometry: //p' >"$work/geometry.reopened"
kill -TERM "$game"
wait "$game"
echo $? >"$work/status"
EDIT

cd "$root" || exit 1
XVFB_SCREEN=1280x1024x24 bash "$here/../xvfb_run.sh" bash "$work/edit.sh" "$bin" "$work" || exit 1

python3 - "$work" "$here/.." <<'CHECK'
import os, re, sys
work, tests = sys.argv[1], sys.argv[2]
fail = []
err = open(os.path.join(work, "err")).read()
lines = [l for l in err.splitlines() if l.strip()]

def report():
    print("FAIL: " + "; ".join(fail))
    print("editor lines:\n  " + "\n  ".join(l for l in lines if "EDITOR" in l or "tile" in l))
    print("last lines of the engine's output:\n  " + "\n  ".join(lines[-8:]))
    sys.exit(1)

status = open(os.path.join(work, "status")).read().strip()
if status != "0":
    fail.append("exit status %s" % status)
for line in ("BEGIN EDITOR::EDITOR", "tile_map::load_all(): ", "tileset::init(): ", "END EDITOR::EDITOR: ",
             "EDITOR RESOLUTION: 1200,"):
    if not any(l.startswith(line) for l in lines):
        fail.append("no line %r" % line)
# The editor is made once; Ctrl+E opens the same one again.
if err.count("BEGIN EDITOR::EDITOR") != 1:
    fail.append("%d editors made" % err.count("BEGIN EDITOR::EDITOR"))
opens = [int(m) for m in re.findall(r"^OPEN EDITOR: (\d+)ms$", err, re.M)]
if len(opens) != 2:
    fail.append("opened %d times, not twice" % len(opens))
elif opens[0] > 2000 or opens[1] > 100:
    fail.append("opening took %d ms, reopening %d ms" % tuple(opens))
geometry = {k: open(os.path.join(work, "geometry." + k)).read().strip() for k in ("open", "closed", "reopened")}
if not geometry["open"].startswith("1200x"):
    fail.append("editor window %s, not 1200 wide" % geometry["open"])
if geometry["closed"].startswith("1200x"):
    fail.append("window %s after Escape" % geometry["closed"])
if geometry["reopened"] != geometry["open"]:
    fail.append("window %s reopened, %s first" % (geometry["reopened"], geometry["open"]))

sys.path.insert(0, tests)
import xwd_screen  # noqa: E402
rgb = xwd_screen.load(os.path.join(work, "screen.xwd"))
# The level (no background: black) shows its objects in the editor window;
# right of the 1200-pixel window and below it the screen stays black.
drawn = [(x, y) for x in range(0, 1200, 4) for y in range(0, 640, 4) if rgb(x, y) != (0, 0, 0)]
if not drawn:
    fail.append("nothing drawn in the editor window")
outside = [(x, y) for x in range(1204, 1280, 4) for y in range(0, 1024, 8) if rgb(x, y) != (0, 0, 0)]
outside += [(x, y) for x in range(0, 1280, 8) for y in range(644, 1024, 8) if rgb(x, y) != (0, 0, 0)]
if outside:
    fail.append("drawn outside the editor window at %s" % (outside[0],))
if fail:
    report()
print("editor open: ok (opening %d ms, reopening %d ms; %s)" % (opens[0], opens[1],
      [l for l in lines if l.startswith("END EDITOR::EDITOR")][0]))
CHECK
