#!/usr/bin/env bash
# A horizontally segmented level draws and plays as the same level uncut:
# two copies of the fixture module's level with a row of ground tiles over
# its whole width, one with "segment_width" 512. Each is played (its screen
# grabbed once the level runs) and opened in the editor (its level view
# grabbed); the segmented level's screens show its tiles and its objects
# as the uncut level's do. Runs under its own Xvfb.
set -u
. "$(dirname "$0")/lib/editor_session.sh"
editor_session_init "$1"
. "$tests/game_start.sh"
python3 - "$E2E_MODULE/data/level" <<'MAKE'
import os, sys
levels = sys.argv[1]
text = open(os.path.join(levels, "e2e.cfg")).read()
ground = 'tile_map: [{x: 0, y: 544, zorder: 0, unique_tiles: "g", tiles: "%s"}],\n\t' % ",".join(["g"] * 50)
for name, keys in (("e2e_whole.cfg", ""), ("e2e_cut.cfg", "segment_width: 512,\n\t")):
    level = text.replace('"e2e.cfg"', '"%s"' % name).replace("character: [", ground + keys + "character: [", 1)
    open(os.path.join(levels, name), "w").write(level)
MAKE

session() {
	local name
	for name in whole cut; do
		GAME_TITLE=E2E start_game "$work" --module=e2e --level "e2e_$name.cfg" --no-tests || exit 1
		sleep 1.5
		ed_shot "$work/play_$name.xwd"
		end_game "$work"
		cp "$work/err" "$work/err_play_$name"
		editor_start "$work" --module=e2e --edit --level "e2e_$name.cfg" --no-tests || exit 1
		ed_rest 400 400
		ed_shot "$work/edit_$name.xwd"
		editor_end "$work"
	done
}
editor_run session || exit 1

python3 - "$work" "$tests" <<'CHECK'
import sys
sys.path.insert(0, sys.argv[2] + "/e2e/lib")
from editor_run import editor_run  # noqa: E402
run = editor_run(sys.argv[1])
fail, screen = run.fail, run.screen


def compare(what, box):
    whole, cut = screen(what + "_whole"), screen(what + "_cut")
    if not whole or not cut:
        fail.append("no %s screens" % what)
        return 0
    x0, y0, x1, y1 = box
    drawn = sum(1 for x in range(x0, x1, 2) for y in range(y0, y1, 2) if whole(x, y) != (0, 0, 0))
    differ = sum(1 for x in range(x0, x1, 2) for y in range(y0, y1, 2) if whole(x, y) != cut(x, y))
    if drawn == 0:
        fail.append("the uncut level's %s screen shows nothing" % what)
    elif differ > drawn // 20:
        fail.append("the segmented level's %s screen differs from the uncut one's in %d of %d drawn points"
                    % (what, differ, drawn))
    return drawn


played = compare("play", (0, 0, 800, 600))
# The level view, left of the editor's panels and below its menu bar.
edited = compare("edit", (0, 40, 900, 640))
run.finish("segmented level: ok (played and edited as the uncut level: %d and %d drawn points alike)"
           % (played, edited))
CHECK
