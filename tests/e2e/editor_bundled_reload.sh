#!/usr/bin/env bash
# The bundled game's coin edited as an author does, on a scratch copy of the
# game, in one editor run on level1.cfg: the select tool picks coin1, the
# code button opens the coin's document, and its "frames: 4" becomes
# "frames: 1" by typing (applied: "SET FILE: ", "RELOAD OBJECT: coin -> ");
# the panel is closed. Then the coin's file is saved five times in a row
# from outside, its picture switched between the door's and the spring's
# cell of the sheet: each save must reload ("RELOAD OBJECT: coin -> ") and
# show on the screen, as the first one does, within a second. Last, a
# broken save: the coins keep their picture, the log names the engine's
# source location, and the screen shows the author's file, line and reason
# wrapped into whole lines left of the editor's panels. The times are
# printed.
set -u
. "$(dirname "$0")/lib/editor_session.sh"
. "$(dirname "$0")/../game_start.sh"
editor_session_init "$1"
copy_game "$root" "$work/game"
export E2E_CWD=$work/game GAME_TITLE=Tarnwick

session() {
	editor_start "$work" --edit --level level1.cfg --no-tests || exit 1
	# The select tool, the first button of the palette's third row; coin1
	# at level (400, 336), then the code button.
	if ed_find_tool 6 986 1190 99; then
		ed_click 432 368
		ed_click 625 16
		if ed_wait_line "^CHECKING FOR PROTOTYPES: " 1 3; then
			# To the "4," of "frames: 4,", after its 4, and a 1 for it.
			ed_ctrl f
			ed_type '4,'
			ed_key Tab
			ed_key Tab
			ed_key Right
			ed_key BackSpace
			ed_type 1
			ed_wait_line "^UPDATED [0-9]* OBJECTS IN " 1 3 || echo "the code panel's edit was not applied" >>"$work/fault"
		else
			echo "the code button opened no document" >>"$work/fault"
		fi
		ed_click 625 16
		# Nothing selected: the selected coin's picture blinks.
		ed_click 700 200
	else
		echo "the select tool was not found" >>"$work/fault"
	fi
	ed_rest 700 200
	python3 - "$work" "$tests" "$work/game/modules/tarnwick/data/objects/coin.cfg" >"$work/times" <<'EDITS'
import os, re, subprocess, sys, time
work, tests, coin = sys.argv[1:4]
sys.path.insert(0, tests)
import xwd_screen  # noqa: E402

err_path = os.path.join(work, "err")
shot = os.path.join(work, "shot.xwd")
original = open(coin).read()


def screen():
    with open(shot, "wb") as out:
        subprocess.run(["xwd", "-root", "-silent"], stdout=out, check=True)
    return xwd_screen.load(shot)


def coins(rgb):
    # coin3 and coin4 with their labels.
    return tuple(rgb(x, y) for y in range(396, 470, 2) for x in range(268, 400, 2))


def lines():
    return open(err_path, errors="replace").read().splitlines()


def save(text):
    with open(coin, "w") as f:
        f.write(text)


def edit(name, text, pattern, shown, seconds=3.0):
    """Saves, then waits for a line matching `pattern` after the save, then
    for the screen to satisfy `shown`; prints the times from the save."""
    before = len(lines())
    save(text)
    start = time.time()
    line_at = shot_at = None
    while line_at is None and time.time() - start < seconds:
        if any(re.match(pattern, l) for l in lines()[before:]):
            line_at = time.time() - start
        else:
            time.sleep(0.005)
    rgb = None
    while shot_at is None and time.time() - start < seconds:
        rgb = screen()
        if shown(rgb):
            shot_at = time.time() - start
    print("%s %s %s" % (name, "-" if line_at is None else "%.3f" % line_at,
                        "-" if shot_at is None else "%.3f" % shot_at))
    return rgb


def picture(rect):
    return original.replace("frames: 4,", "frames: 1,").replace("rect: [0, 0, 31, 31]", "rect: [%s]" % rect)


RELOAD = r"^RELOAD OBJECT: coin -> "
first = coins(screen())
seen = {}
previous = first
for n, (cell, rect) in enumerate([("door", "0, 96, 31, 127"), ("spring", "0, 64, 31, 95")] * 2 +
                                 [("door", "0, 96, 31, 127")], 1):
    # A cell shown before must come back as it was; a new one must at
    # least replace what was there.
    wanted = seen.get(cell)
    rgb = edit("edit%d" % n, picture(rect), RELOAD,
               lambda rgb: coins(rgb) == wanted if wanted else coins(rgb) != previous)
    if rgb is not None and cell not in seen and coins(rgb) != previous:
        time.sleep(0.2)
        seen[cell] = coins(screen())
    previous = seen.get(cell, previous)

# A broken save, then the screen after a few frames.
quiet = screen()
before = coins(quiet)
edit("broken", "{id: \"coin\", animation: [\n", r"^RELOAD FAILED: coin keeps its old type: ", lambda rgb: True)
time.sleep(0.6)
rgb = screen()
print("kept %d" % (coins(rgb) == before))
# The on-screen message, from y 100 down: the rows of white text that it
# added, and how far right the part of the screen it changed reaches there.
rows = []
for y in range(94, 330):
    changed = [x for x in range(0, 1200) if rgb(x, y) != quiet(x, y)]
    if not any(min(rgb(x, y)) > 200 for x in changed):
        continue
    if rows and y - rows[-1][1] <= 4:
        rows[-1][1] = y
        rows[-1][2] = max(rows[-1][2], max(changed))
    else:
        rows.append([y, y, max(changed)])
print("message " + " ".join("%d-%d:%d" % tuple(r) for r in rows))
EDITS
	editor_end "$work"
}
editor_run session || exit 1

python3 - "$work" "$tests" <<'CHECK'
import os, sys
work, tests = sys.argv[1], sys.argv[2]
sys.path.insert(0, os.path.join(tests, "e2e", "lib"))
from editor_run import editor_run  # noqa: E402
run = editor_run(work, tail=12)
fail, err = run.fail, run.read("err")
rows = {}
for line in run.read("times").splitlines():
    parts = line.split()
    if parts:
        rows[parts[0]] = parts[1:]
if "SET FILE: modules/tarnwick/data/objects/coin.cfg" not in err.splitlines():
    fail.append("the code panel did not apply the coin's document")
edits = ["edit%d" % n for n in range(1, 6)]
for name in edits + ["broken"]:
    got = rows.get(name)
    if not got:
        fail.append("no %s save" % name)
        continue
    for what, value in zip(("reload line", "screen"), got):
        if value == "-":
            fail.append("%s: the %s never came" % (name, what))
        elif float(value) > 1.0:
            fail.append("%s: the %s came after %s s" % (name, what, value))
if rows.get("kept") != ["1"]:
    fail.append("the coins changed with the broken save")
failed = [l for l in err.splitlines() if l.startswith("RELOAD FAILED: coin keeps its old type: ")]
if len(failed) != 1 or "src/objects/" not in failed[0]:
    fail.append("the log's reload failure lines: %s" % failed)
# The message: at least two rows (the reason is longer than one), every
# row ending left of the layers panel (x 933 of the 1200-pixel window).
message = [tuple(int(v) for v in r.replace(":", "-").split("-")) for r in rows.get("message", [])]
if len(message) < 2:
    fail.append("the failure shows in %d row(s) of text, not wrapped into whole lines" % len(message))
if any(r[2] >= 933 for r in message):
    fail.append("a message row runs under the editor's panels: %s" % message)
run.finish("editor reload on the bundled game: ok (seconds from the save to the reload line / the screen: %s; "
           "the broken save in %d rows)" % (", ".join("%s/%s" % tuple(rows[n]) for n in edits), len(message)))
CHECK
