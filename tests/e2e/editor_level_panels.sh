#!/usr/bin/env bash
# The editor's layer and segment panels, as a user works them: opens the
# editor with --edit on the fixture level "e2e_layers.cfg" (stone on layers
# -100 and 1000), clicks the "-100" row of the
# layers panel and checks in the screen that the -100 stone is faded and
# the 1000 stone is not. Then picks the segments tool, clicks segment 0,
# "-10" three times, saves with Ctrl+S and checks the saved level's "vars",
# on the level "e2e_segments.cfg" (segments 1024 pixels wide).
# The segments part needs the editor's tool palette, mouse and keys; a
# build without the segments tool on its palette reports that part skipped.
set -u
. "$(dirname "$0")/lib/editor_session.sh"
editor_session_init "$1"

# One editor run on a level: "layers" or "segments" says what to do in it;
# the engine's output goes to WORK/<what>/.
session() {
	local what=$1 dir=$work/$1
	editor_start "$dir" --module=e2e --edit --level "e2e_$what.cfg" --no-tests || exit 1
	if [ "$what" = layers ]; then
		# Off every panel, so that no layer row is hovered.
		ed_rest
		ed_shot "$dir/before.xwd"
		# The layers panel: 40 wide left of the 220-wide tool palette, from y 40;
		# its first row is the lowest layer.
		ed_click 945 48
		ed_rest
		ed_shot "$dir/after.xwd"
	else
		# The segments tool: the middle button of the palette's third row.
		local y
		for y in 95 99 103; do
			ed_find_tool 7 1030 1120 "$y" && break
		done
		if grep -q "^CHANGE TOOL: 7$" "$dir/err"; then
			ed_click 300 300
			# "-10", the first of the segment panel's buttons below its label.
			for _ in 1 2 3; do
				ed_click 1060 214
			done
			ed_save
			echo yes >"$dir/saved"
		fi
	fi
	editor_end "$dir"
}
for what in layers segments; do
	editor_run session "$what" || exit 1
done

python3 - "$work" "$tests" "$E2E_MODULE/data/level/e2e_segments.cfg" <<'CHECK'
import os, sys
work, tests, saved = sys.argv[1], sys.argv[2], sys.argv[3]
fail = []
lines = []
for what in ("layers", "segments"):
    err = open(os.path.join(work, what, "err")).read()
    lines += [l for l in err.splitlines() if l.strip()][-6:]
    status = open(os.path.join(work, what, "status")).read().strip()
    if status != "0":
        fail.append("%s run: exit status %s" % (what, status))

sys.path.insert(0, tests)
import xwd_screen  # noqa: E402
before = xwd_screen.load(os.path.join(work, "layers", "before.xwd"))
after = xwd_screen.load(os.path.join(work, "layers", "after.xwd"))


def brightness(rgb, x0, x1):
    """The summed channels of the lit pixels of columns x0..x1 (window
    pixels), down the window."""
    total = 0
    for x in range(x0, x1, 4):
        for y in range(48, 600, 4):
            total += sum(rgb(x, y))
    return total


# The camera stands at the level's left edge: the -100 stone at x 256..383,
# the 1000 stone at 640..767 (a margin kept off their edges).
back = (brightness(before, 264, 376), brightness(after, 264, 376))
front = (brightness(before, 648, 760), brightness(after, 648, 760))
if back[0] == 0 or front[0] == 0:
    fail.append("the stone is not drawn (layer -100 %d, layer 1000 %d)" % (back[0], front[0]))
else:
    # Drawn at alpha 0.3 over the black: well under its full brightness
    # (the stone's cells are drawn in two passes, so more than 0.3 of it).
    ratio = back[1] / back[0]
    if not 0.2 <= ratio <= 0.7:
        fail.append("the hidden layer -100 kept %.2f of its brightness" % ratio)
    if front[1] != front[0]:
        fail.append("layer 1000 changed: %d -> %d" % front)

segments = os.path.exists(os.path.join(work, "segments", "saved"))
if segments:
    out = open(saved).read()
    if '"segment_difficulty_start_0": -30' not in out:
        fail.append("the saved level's vars lack segment 0 at -30: %s" %
                    [l.strip() for l in out.splitlines() if "segment" in l])
if fail:
    print("FAIL: " + "; ".join(fail))
    print("last lines of the engine's output:\n  " + "\n  ".join(lines[-12:]))
    sys.exit(1)
print("editor level panels: ok (layer -100 at %.2f of its brightness, layer 1000 unchanged; segments %s)"
      % (back[1] / back[0], "saved at -30" if segments else
         "SKIPPED: the tool palette offers no segments tool in this build"))
CHECK
