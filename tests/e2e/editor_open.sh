#!/usr/bin/env bash
# Opens the level editor on the fixture module "e2e" (tests/data/e2e, put
# into the scratch HOME's module folder) with --edit, as a user would:
# checks the editor's opening lines and their times, the 1200-pixel editor
# window, Escape closing the editor (the window back at its size), Ctrl+E
# reopening the same editor quickly, and SIGTERM ending the run with status
# 0. Runs under its own Xvfb, wide enough for the editor window.
set -u
. "$(dirname "$0")/lib/editor_session.sh"
editor_session_init "$1"

session() {
	editor_start "$work" --module=e2e --edit --level e2e.cfg --no-tests || exit 1
	xdotool getwindowgeometry "$win" | sed -n 's/.*Geometry: //p' >"$work/geometry.open"
	ed_shot "$work/screen.xwd"
	xdotool key --window "$win" Escape 2>/dev/null
	sleep 0.7
	xdotool getwindowgeometry "$win" | sed -n 's/.*Geometry: //p' >"$work/geometry.closed"
	ed_ctrl e
	sleep 0.2
	xdotool getwindowgeometry "$win" | sed -n 's/.*Geometry: //p' >"$work/geometry.reopened"
	editor_end "$work"
}
editor_run session || exit 1

python3 - "$work" "$tests" <<'CHECK'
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
