#!/usr/bin/env bash
# Places and edits an object in the level editor on the fixture module "e2e"
# as a user would: Alt+click on the level's box picks its type, a click on
# empty ground places a new box ("ADD OBJECT: "), u and r undo and redo it, a
# click on the new box selects it and shows the handle of its "px" (300, by
# the type's value formula), a drag of that handle by 37 pixels gives 336,
# and Ctrl+S saves. The saved level holds the new box with px 336, and it
# opens again with --level and saves to the same text.
set -u
. "$(dirname "$0")/lib/editor_session.sh"
editor_session_init "$1"

session() {
	local run=$1
	editor_start "$work/$run" --module=e2e --edit --level e2e_objects.cfg --no-tests || exit 1
	# The camera: the level's left edge at the window's, the hero's level 90
	# pixels lower than the view's top (the runner's camera over this level).
	local cx=0 cy=97
	if [ "$run" = 1 ]; then
		# Alt+click on the box at level (600, 300): its body, right of its frame's corner.
		xdotool mousemove $((600 - cx + 28)) $((300 - cy + 20))
		sleep 0.3
		xdotool keydown --window "$win" alt
		sleep 0.2
		xdotool click 1
		sleep 0.2
		xdotool keyup --window "$win" alt
		sleep 0.3
		# Empty ground in the air: level (400, 240) snaps to (384, 224).
		ed_click $((400 - cx)) $((240 - cy))
		ed_key u
		ed_key r
		# The new box's body.
		ed_click $((384 - cx + 28)) $((224 - cy + 20))
		# The handle of px at level x 300, dragged 37 pixels right.
		ed_drag $((300 - cx)) $((450 - cy)) $((300 - cx + 20)) $((450 - cy)) $((300 - cx + 37)) $((450 - cy))
	fi
	ed_save
	editor_end "$work/$run"
}
for run in 1 2; do
	editor_run session "$run" || exit 1
	path=$(sed -n 's/^WRITE_LEVEL: //p' "$work/$run/err" | tail -n 1)
	[ -n "$path" ] && [ -f "$path" ] && cp "$path" "$work/saved.$run"
done

python3 - "$work" <<'CHECK'
import json, os, re, sys
work = sys.argv[1]
fail = []
err = open(os.path.join(work, "1", "err")).read()
def report():
    lines = [l for l in err.splitlines() if l.strip()]
    print("FAIL: " + "; ".join(fail))
    print("editor lines:\n  " + "\n  ".join(l for l in lines if re.match(r"(ADD|CHANGE|WRITE|pick)", l)))
    print("last lines of the engine's output:\n  " + "\n  ".join(lines[-8:]))
    sys.exit(1)
for run in ("1", "2"):
    if open(os.path.join(work, run, "status")).read().strip() != "0":
        fail.append("run %s ended badly" % run)
if "ADD OBJECT: 384,224" not in err:
    fail.append("no \"ADD OBJECT: 384,224\"")
if not os.path.exists(os.path.join(work, "saved.1")):
    fail.append("nothing saved")
    report()
saved = open(os.path.join(work, "saved.1")).read()
try:
    doc = json.loads(saved)
except ValueError as e:
    fail.append("the saved level is not JSON: %s" % e)
    report()
boxes = [c for c in doc.get("character", []) if c.get("type") in ("box", "e2e:box") and c.get("label") != "box1"]
if len(boxes) != 1:
    fail.append("%d new boxes saved" % len(boxes))
elif boxes[0].get("vars", {}).get("px") != 336 or (boxes[0].get("x"), boxes[0].get("y")) != (384, 224):
    fail.append("the new box saved as %s" % json.dumps(boxes[0]))
if not os.path.exists(os.path.join(work, "saved.2")):
    fail.append("the level opened again did not save")
elif open(os.path.join(work, "saved.2")).read() != saved:
    fail.append("the level opened again saved another text")
if fail:
    report()
print("editor objects: ok (new box at 384,224 with px 336)")
CHECK
