#!/usr/bin/env bash
# The editor's code panel as an author uses it, in one editor run on the
# fixture module "e2e" (tests/data/e2e), level e2e_code.cfg: the object tool
# picks the level's "e2e_obj", the code button opens the panel on its
# document, and the "duration" of its animation is changed by typing (Ctrl+F
# to the value, Tab to the text, one key per edit, three edits). Each edit
# reloads the type ("SET FILE: ", "RELOAD OBJECT: e2e_obj -> " and the path)
# and the result line reads "Ok"; the time from the key to those lines is
# measured (stderr time-stamped as it arrives). Ctrl+S saves the text. Then
# the panel is closed, the tile tool and the tileset of the level's colour
# tiles ("pa") chosen, and the code button opens their tile document; the
# colour replaced in it (Find, Replace) rebuilds the tiles ("INIT TILE MAP"
# ... "INIT TILE MAP OK") and the screen shows the new colour.
#
# The tile type "pa" and its tileset are added to this run's copy of the
# module only: its own "data/tiles.cfg" would hide the bundled game's from
# every other run. In a plain build the best of the three edits takes at
# most 300 ms, and every one does on a machine less than half loaded.
set -u
. "$(dirname "$0")/lib/editor_session.sh"
editor_session_init "$1"
sed 's/^}$/\tpa: "e2e_paint.cfg",\n}/' "$root/modules/tarnwick/data/tiles.cfg" >"$E2E_MODULE/data/tiles.cfg"
sed -i 's/^\t\],$/\t\t{category: "ground", type: "pa", zorder: 0},\n\t],/' "$E2E_MODULE/data/editor.cfg"
grep -q 'pa: "e2e_paint.cfg"' "$E2E_MODULE/data/tiles.cfg" && grep -q 'type: "pa"' "$E2E_MODULE/data/editor.cfg" ||
	{ echo "FAIL: could not add the tile type pa to the module's copy"; exit 1; }

# The engine with its standard error through a stamper: the lines as they
# are to its own standard error (the session's err), and each line with the
# time it arrived (in microseconds, the clock `date +%s%6N` reads) to err.t.
cat >"$work/stamp.py" <<'STAMP'
import os, sys, time
stamped = open(sys.argv[1], "w", buffering=1)
pending = b""
while True:
    data = os.read(0, 65536)
    if not data:
        break
    now = time.time_ns() // 1000
    sys.stderr.buffer.write(data)
    sys.stderr.flush()
    *lines, pending = (pending + data).split(b"\n")
    for line in lines:
        stamped.write("%d %s\n" % (now, line.decode("utf-8", "replace")))
if pending:
    stamped.write("%d %s\n" % (time.time_ns() // 1000, pending.decode("utf-8", "replace")))
STAMP
cat >"$work/engine.sh" <<ENGINE
#!/usr/bin/env bash
exec "$bin" "\$@" 2> >(exec python3 "$work/stamp.py" "$work/err.t")
ENGINE
chmod +x "$work/engine.sh"

now() { date +%s%6N; }
# The code button of the menu bar, at x 588 of the 1200-pixel bar.
code_button() { ed_click 625 16; }
# One key whose change is timed: the times before and after it to FILE.
timed_key() {
	local before
	before=$(now)
	xdotool key --window "$win" "$1" 2>/dev/null
	echo "$before $(now)" >>"$2"
}

session() {
	bin=$work/engine.sh editor_start "$work" --module=e2e --edit --level e2e_code.cfg --no-tests || exit 1
	# The select tool, the first button of the palette's third row; the
	# camera shows the level from (0, 97): e2e_obj at level (400, 300).
	if ed_find_tool 6 986 1190 99; then
		ed_click 430 240
		code_button
		if ed_wait_line "^CHECKING FOR PROTOTYPES: " 1 3; then
			# To the duration's "10}", after its "0"; then the edits: 100,
			# 1000, 100.
			ed_ctrl f
			ed_type '0}'
			ed_key Tab
			ed_key Tab
			ed_key Right
			local n=0 k
			for k in 0 0 BackSpace; do
				n=$((n + 1))
				timed_key "$k" "$work/keys"
				# A frame to draw the result line, then the screen, timed.
				ed_wait_line "^RELOAD OBJECT: e2e_obj -> " "$n" 3 && sleep 0.05
				now >>"$work/shots"
				ed_shot "$work/ok.$n.xwd"
				sleep 0.4
			done
			ed_ctrl s
		fi
		code_button
	fi
	# The tile tool, the palette's first button (the walk starts inside it:
	# the opening has logged its "CHANGE TOOL: 0" already), and the next
	# ground tileset, "pa"; then the code button.
	ed_find_tool 0 1000 1190 16
	ed_key period
	code_button
	if ed_wait_line "^TILESET FNAME: " 1 3; then
		ed_rest 700 700
		ed_shot "$work/before.xwd"
		ed_ctrl f
		ed_type '200,30,30'
		ed_key Tab
		ed_type '30,30,200'
		timed_key Return "$work/tile_key"
		ed_wait_line "^INIT TILE MAP OK$" 1 3
		sleep 0.3
		ed_shot "$work/after.xwd"
	fi
	editor_end "$work"
	# The stamper's last lines.
	sleep 0.3
}

editor_run session || exit 1
sanitized=0
LC_ALL=C grep -aqE "__(a|t)san_init" "$bin" && sanitized=1

python3 - "$work" "$tests" "$E2E_MODULE" "$sanitized" <<'CHECK'
import os, sys
work, tests, module, sanitized = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4] == "1"
sys.path.insert(0, tests + "/e2e/lib")
from editor_run import editor_run  # noqa: E402
run = editor_run(work, tail=10)
fail, read, screen = run.fail, run.read, run.screen
stamped = []
for line in read("err.t").splitlines():
    stamp, _, text = line.partition(" ")
    stamped.append((int(stamp), text))
lines = [t for _, t in stamped]


def report():
    shown = []
    for l in lines:
        if not l.startswith(("CHANGE TOOL", "CHECKING", "SET FILE", "RELOAD", "TILESET", "INIT TILE", "ASSERT")):
            continue
        if shown and shown[-1][0] == l:
            shown[-1][1] += 1
        else:
            shown.append([l, 1])
    print("the panel's lines:\n  " + "\n  ".join(l + (" (%d times)" % n if n > 1 else "") for l, n in shown))
    run.report()


if "CHANGE TOOL: 6" not in lines:
    fail.append("the object tool's button was not found")
    report()
if not any(l.startswith("CHECKING FOR PROTOTYPES: ") for l in lines):
    fail.append("the code button opened no document")
    report()

# The result line: right of the status line at the panel's foot, white
# text. "Ok" is two characters, "Processing..." and "Error" longer.
def result_line(name):
    rgb = screen(name)
    if rgb is None:
        return None
    lit = [x for x in range(1095, 1200) for y in range(622, 640) if min(rgb(x, y)) > 150]
    return (min(lit), max(lit)) if lit else None

# The three edits: from the key to the reload lines and the end of the
# application ("UPDATED ... OBJECTS"), after which the result line reads.
path = os.path.join(module, "data/objects/e2e_obj.cfg")
keys = [tuple(map(int, l.split())) for l in read("keys").splitlines()]
shots = [int(l) for l in read("shots").splitlines()]
if len(keys) != 3:
    fail.append("%d edits typed, not 3" % len(keys))
timings = []
for n, (before, after) in enumerate(keys, 1):
    later = [(s, t) for s, t in stamped if s >= before]
    reload = next(((s, i) for i, (s, t) in enumerate(later) if t.startswith("RELOAD OBJECT: e2e_obj -> ")), None)
    if reload is None:
        fail.append("edit %d: no \"RELOAD OBJECT: e2e_obj -> \" line" % n)
        continue
    s, i = reload
    text = later[i][1]
    if os.path.normpath(text[len("RELOAD OBJECT: e2e_obj -> "):]) != os.path.normpath(path):
        fail.append("edit %d reloaded %r" % (n, text))
    if i == 0 or not later[i - 1][1].startswith("SET FILE: "):
        fail.append("edit %d: no \"SET FILE: \" line before the reload" % n)
    done = next((s2 for s2, t in later[i:] if t.startswith("UPDATED ") and " OBJECTS IN " in t), None)
    if done is None:
        fail.append("edit %d: the reload did not end" % n)
        continue
    timings.append(((done - before) // 1000, (done - after) // 1000, (shots[n - 1] - before) // 1000))
    extent = result_line("ok.%d" % n)
    if extent is None or not (8 <= extent[1] - extent[0] <= 22):
        fail.append("edit %d: the result line is not \"Ok\" (white text over x %s)" % (n, extent))
if any(l.startswith("RELOAD OBJECT: ") and not l.startswith("RELOAD OBJECT: e2e_obj -> ") for l in lines):
    fail.append("another type was reloaded")
saved = open(path).read()
if "duration: 100}" not in saved or not saved.startswith("// The code panel's object"):
    fail.append("Ctrl+S saved %r" % saved)
load = os.getloadavg()[0]
loaded = load >= (os.cpu_count() or 1) / 2
if timings and not sanitized:
    best = min(t[0] for t in timings)
    if best > 300:
        fail.append("the best edit took %d ms to apply, more than 300" % best)
    elif not loaded and max(t[0] for t in timings) > 300:
        fail.append("an edit took %d ms to apply, more than 300, on a machine loaded %.1f" % (
            max(t[0] for t in timings), load))

# The tile document: opened from the tileset, the colour replaced.
if lines.count("CHANGE TOOL: 0") < 2:
    fail.append("the tile tool's button was not found")
tile_path = next((l[len("TILESET FNAME: "):] for l in lines if l.startswith("TILESET FNAME: ")), "")
if not tile_path.endswith("data/tiles/e2e_paint.cfg"):
    fail.append("the code button opened the tile document %r" % tile_path)
    report()
tile_before, _ = map(int, read("tile_key").split()) if read("tile_key") else (0, 0)
after_key = [t for s, t in stamped if s >= tile_before]
at = 0
for line in ("INIT TILE MAP", "tile_map::init()", "done tile_map::init()", "INIT TILE MAP OK"):
    at = after_key.index(line, at) if line in after_key[at:] else -1
    if at < 0:
        fail.append("no %r line after the replace" % line)
        break
tile_ms = next(((s - tile_before) // 1000 for s, t in stamped if s >= tile_before and t == "INIT TILE MAP OK"), None)
# The level's tiles "pa" at level (128, 640), 4 x 2 tiles: on the screen
# from (128, 543).
def tile_colours(name):
    rgb = screen(name)
    return {rgb(x, y) for x in range(136, 252, 16) for y in range(550, 602, 12)} if rgb else set()
before_colours = tile_colours("before")
after_colours = tile_colours("after")
if before_colours != {(200, 30, 30)}:
    fail.append("the tiles showed %s before the change, not (200, 30, 30)" % sorted(before_colours))
if after_colours != {(30, 30, 200)}:
    fail.append("the tiles show %s after the change, not (30, 30, 200)" % sorted(after_colours))
extent = result_line("after")
if extent is None or not (8 <= extent[1] - extent[0] <= 22):
    fail.append("after the tile change the result line is not \"Ok\" (white text over x %s)" % (extent,))
# The cursor stands in the tile pattern, which has an "image" but is no
# animation, for over a hundred frames: its preview fails to build once for
# each text of it (two), not once a frame.
opened = next(i for i, l in enumerate(lines) if l.startswith("OPEN EDITOR: "))
asserts = [l for l in lines[opened:] if l.startswith("ASSERT FAIL")]
if len(asserts) > 2:
    fail.append("%d failed assertions in the editor, the first %r" % (len(asserts), asserts[0]))
if fail:
    report()
run.finish("editor code panel: ok (duration edits applied in %s ms from before the key, %s ms from after it, "
           "\"Ok\" on screens taken %s ms after the key; the tile colour %s ms; load %.1f%s)" % (
               ", ".join(str(t[0]) for t in timings), ", ".join(str(t[1]) for t in timings),
               ", ".join(str(t[2]) for t in timings), tile_ms, load,
               ", sanitized build: no time limit" if sanitized else ""))
CHECK
