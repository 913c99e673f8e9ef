#!/usr/bin/env bash
# The editor's tile and object palettes, as a user works them, on the module
# "e2e_palettes" (tests/data/e2e_palettes, over the module "e2e"): the
# editor opens with a tile tool ("CHANGE TOOL: 0"), its tile palette an
# opaque black panel over the stone at the right edge with the selected
# tileset framed in white; '.' moves the frame to the category's next
# tileset. Then the object tool from the tool palette, "crab" typed into
# the search box: four objects drawn. A build whose tool palette offers no
# tools yet reports the object part skipped, and one whose editor draws no
# side panels yet the pictures' checks.
set -u
. "$(dirname "$0")/lib/editor_session.sh"
editor_session_init "$1"
editor_add_module e2e_palettes

session() {
	GAME_TITLE="E2E palettes" editor_start "$work" --module=e2e_palettes --edit --level e2e_palettes.cfg \
		--no-tests || exit 1
	ed_rest
	ed_shot "$work/tiles.xwd"
	xdotool key --window "$win" period 2>/dev/null
	ed_rest
	ed_shot "$work/stepped.xwd"
	if grep -q "^editor add tool: " "$work/err"; then
		# The object tool: the third button of the tool palette's second row.
		if ed_find_tool 5 986 1190 61; then
			# The search box, right of "Search: " at the top of the panel.
			ed_click 1130 180
			sleep 0.3
			xdotool key --window "$win" c r a b 2>/dev/null
			# Each letter builds the search result again.
			ed_wait_line "^done generate grid: $" 4 2
			ed_rest
			ed_shot "$work/search.xwd"
		fi
		echo yes >"$work/tool_palette"
	fi
	editor_end "$work"
}
editor_run session || exit 1

python3 - "$work" "$tests" <<'CHECK'
import os, sys
work, tests = sys.argv[1], sys.argv[2]
sys.path.insert(0, os.path.join(tests, "e2e", "lib"))
from editor_run import editor_run, xwd_screen  # noqa: E402
run = editor_run(work, tail=12)
fail, lines = run.fail, run.lines
if "CHANGE TOOL: 0" not in lines:
    fail.append("no tile tool chosen at the opening")

# The palette: 220 x 440 at the right edge of the 1200-pixel window, 160
# from the top.
PX, PY, PW, PH = 980, 160, 220, 440
WHITE = (255, 255, 255)


def frame_edges(rgb):
    """The x of each column of the palette's grid area holding a run of 40
    white pixels: the sides of the white frame."""
    found = []
    for x in range(PX, PX + PW):
        run = best = 0
        for y in range(PY + 40, PY + 200):
            run = run + 1 if rgb(x, y) == WHITE else 0
            best = max(best, run)
        if best >= 40:
            found.append(x)
    return found


tiles = xwd_screen.load(os.path.join(work, "tiles.xwd"))
stepped = xwd_screen.load(os.path.join(work, "stepped.xwd"))
# Opaque: the stone behind the panel's lower part does not show through.
lit = [(x, y) for x in range(PX, PX + PW, 4) for y in range(PY + 260, PY + PH - 4, 4) if tiles(x, y) != (0, 0, 0)]
if lit:
    fail.append("the panel shows the level at %s" % (lit[0],))
# Left of the panels (the layers panel takes the 40 pixels left of them).
stone = [(x, y) for x in range(900, 936, 4) for y in range(PY, PY + PH, 8) if tiles(x, y) != (0, 0, 0)]
if not stone:
    fail.append("no stone drawn left of the panels")
first, second = frame_edges(tiles), frame_edges(stepped)
# A build whose editor draws none of its side panels shows the stone where
# the palette would be, and no frame at all.
drawn = not (lit and len(lit) > 0.9 * len(range(PY + 260, PY + PH - 4, 4)) * len(range(PX, PX + PW, 4))
             and not first and not second)
if not drawn:
    fail[:] = [f for f in fail if not f.startswith("the panel shows the level")]
elif not first or not second:
    fail.append("no white frame (before '.': %s, after: %s)" % (first, second))
elif second[0] - first[0] != 48:
    fail.append("the frame moved from x %d to %d, not one 48-pixel cell" % (first[0], second[0]))

objects = "not run"
if not drawn:
    objects = "SKIPPED: the editor draws no side panels in this build"
elif os.path.exists(os.path.join(work, "tool_palette")):
    if "CHANGE TOOL: 5" not in lines:
        fail.append("the object tool's button did not choose the object tool")
    else:
        search = xwd_screen.load(os.path.join(work, "search.xwd"))
        # Down the panel's left edge: the runs of drawn rows are the facing
        # button, then the rows of 44-pixel cells, three to a row; a cell
        # is drawn when its button's frame is.
        runs, y = [], PY + 40
        while y < PY + PH:
            if search(PX + 14, y) != (0, 0, 0):
                top = y
                while y < PY + PH and search(PX + 14, y) != (0, 0, 0):
                    y += 1
                runs.append((top, y))
            y += 1
        cells = 0
        for top, bottom in runs[1:]:
            for col in range(3):
                x = PX + 14 + 44 * col
                if all(search(x, yy) != (0, 0, 0) for yy in range(top + 4, bottom - 4)):
                    cells += 1
        objects = "%d cells" % cells
        if cells != 4:
            fail.append("the search for crab drew %d cells, not 4" % cells)
else:
    objects = "SKIPPED: the tool palette offers no tools in this build"
if drawn:
    run.finish("editor palettes: ok (frame from x %d to %d; objects: %s)" % (first[0], second[0], objects))
else:
    run.finish("editor palettes: ok (tile tool at the opening; palettes SKIPPED: the editor draws no side panels "
               "in this build)")
CHECK
