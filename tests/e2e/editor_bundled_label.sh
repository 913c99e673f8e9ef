#!/usr/bin/env bash
# The property panel's label box on the bundled game, as an author types in
# it, on a scratch copy of the game, in one editor run on level1.cfg: for
# each way of leaving the box (Enter, Tab, a click on the panel beside it,
# Ctrl+S) one coin is selected with the select tool, its label is rubbed out
# and "hero" typed (the hero's label: the coin cannot take it), and the box
# left that way; Ctrl+S saves. The box must then show what is stored: the
# same as the box of a panel built afresh for that coin (selected again),
# and the label the saved level gives the coin. The table is printed.
set -u
. "$(dirname "$0")/lib/editor_session.sh"
. "$(dirname "$0")/../game_start.sh"
editor_session_init "$1"
copy_game "$root" "$work/game"
export E2E_CWD=$work/game GAME_TITLE=Tarnwick

# The coins, on the screen (the camera at the level's top-left corner).
export WAYS="Enter:432:368 Tab:496:368 click:304:432 ctrl+s:368:432"

session() {
	editor_start "$work" --edit --level level1.cfg --no-tests || exit 1
	if ! ed_find_tool 6 986 1190 99; then
		echo "the select tool was not found" >>"$work/fault"
		editor_end "$work"
		return
	fi
	local row way x y
	for row in $WAYS; do
		IFS=: read -r way x y <<<"$row"
		ed_click "$x" "$y"
		ed_rest 700 200
		# Into the label box, after its text; the label rubbed out, then
		# the hero's typed.
		ed_click 1160 271
		ed_key End
		xdotool key --window "$win" --delay 80 BackSpace BackSpace BackSpace BackSpace BackSpace 2>/dev/null
		ed_type hero
		case $way in
		Enter) ed_key Return ;;
		Tab) ed_key Tab ;;
		click) ed_click 1100 560 ;;
		ctrl+s) ed_save ;;
		esac
		ed_rest 700 200
		ed_shot "$work/left.$way.xwd"
		[ "$way" = ctrl+s ] || ed_save
		cp "$(cat "$work/saved_path")" "$work/saved.$way.cfg"
		# Nothing selected, then the coin again: its panel built afresh.
		ed_click 700 200
		ed_click "$x" "$y"
		ed_rest 700 200
		ed_shot "$work/stored.$way.xwd"
		ed_click 700 200
	done
	editor_end "$work"
}
editor_run session || exit 1

python3 - "$work" "$tests" <<'CHECK'
import json, os, sys
work, tests = sys.argv[1], sys.argv[2]
sys.path.insert(0, os.path.join(tests, "e2e", "lib"))
from editor_run import editor_run  # noqa: E402
run = editor_run(work, tail=12)
fail = run.fail
# The coins by their place in the level file.
PLACES = {"Enter": (400, 336), "Tab": (464, 336), "click": (272, 400), "ctrl+s": (336, 400)}


def box(name):
    """The label box's text band: per column, the lit pixels, and whether
    the column is lit from top to bottom (the blinking cursor); None
    without a screen."""
    rgb = run.screen(name)
    if rgb is None:
        return None
    columns = []
    for x in range(1054, 1169):
        lit = sum(1 for y in range(263, 282) if min(rgb(x, y)) > 150)
        columns.append((lit, lit >= 14))
    return columns


def same_text(a, b):
    """Whether two boxes show one text: the columns compared but for those
    where either shows the cursor, and their neighbours."""
    cursor = {i + d for i, (c, d2) in enumerate(zip(a, b)) if c[1] or d2[1] for d in (-1, 0, 1)}
    return all(a[i][0] == b[i][0] for i in range(len(a)) if i not in cursor)


table = []
for way in ("Enter", "Tab", "click", "ctrl+s"):
    left, stored = box("left." + way), box("stored." + way)
    text = run.read("saved." + way + ".cfg")
    label = None
    if text:
        for c in json.loads(text)["character"]:
            if (c["x"], c["y"]) == PLACES[way]:
                label = c.get("label")
    if left is None or stored is None or label is None:
        fail.append("%s: the run did not get to the check" % way)
        continue
    if not any(c[0] for c in stored):
        fail.append("%s: the coin's panel shows no label box" % way)
    shows = same_text(left, stored)
    table.append("%s: saved label %r, the box %s" % (way, label, "shows it" if shows else "shows another text"))
    if not shows:
        fail.append("%s: the box does not show the stored label %r" % (way, label))
    if label == "hero":
        fail.append("%s: the coin took the hero's label" % way)
if fail:
    print("\n".join(table))
run.finish("editor label box on the bundled game: ok (typed \"hero\", then left by %s)" % "; ".join(table))
CHECK
