#!/usr/bin/env bash
# Edits files on disk while the level editor is open, as an author does with
# an outside editor: the fixture module "e2e" gets a level without a player
# (so it opens for editing, paused) whose background is one sky colour and
# which holds one lamp, red, the left cell of its picture. Then, one after
# the other: the background's sky colour is changed, the picture's left cell
# is painted green, the lamp's type is pointed at the picture's right (blue)
# cell, and the type is saved broken. Each change must show on the screen,
# and its reload lines be on standard error, within a second of the write;
# the broken save is reported once and the lamp stays blue. The times are
# printed.
set -u
. "$(dirname "$0")/lib/editor_session.sh"
editor_session_init "$1"

# The files the run edits, in the scratch copy of the module.
python3 - "$E2E_MODULE" "$tests" <<'FIXTURE'
import os, sys
module, tests = sys.argv[1], sys.argv[2]
sys.path.insert(0, os.path.join(tests, "data"))
from make_fixture_images import png, write  # noqa: E402


def lamp(left):
    row = b"".join(bytes(left if x < 32 else (30, 30, 220)) for x in range(64))
    return png(64, 32, 2, [row] * 32)


write(os.path.join(module, "images", "e2e_lamp.png"), lamp((220, 30, 30)))
write(os.path.join(module, "images", "e2e_lamp_green.png"), lamp((30, 200, 30)))
docs = {
    "data/backgrounds/e2e_sky.cfg": "{top: '2040a0', bottom: '2040a0', width: 800, height: 4000}\n",
    "data/objects/e2e_lamp.cfg":
        "{id: 'e2e_lamp', animation: [{id: 'stand', image: 'e2e_lamp.png', rect: [0, 0, 31, 31]}]}\n",
    "data/level/e2e_reload.cfg":
        "{id: 'e2e_reload.cfg', dimensions: [0, 0, 1599, 799], preloads: '', auto_move_camera: [0, 0], "
        "background: 'e2e_sky', background_offset: [0, 0], "
        "character: [{_addr: '0x1', type: 'e2e_lamp', x: 300, y: 200, label: 'lamp'}]}\n",
}
for name, text in docs.items():
    write(os.path.join(module, name), text.encode())
FIXTURE

session() {
	editor_start "$work" --module=e2e --edit --level e2e_reload.cfg --no-tests || exit 1
	ed_rest 600 700
	# The watches begin within a second of the files' first use.
	sleep 1.5
	python3 - "$work" "$tests" "$E2E_MODULE" <<'EDITS'
import os, re, subprocess, sys, time
work, tests, module = sys.argv[1:4]
sys.path.insert(0, tests)
import xwd_screen  # noqa: E402

err_path = os.path.join(work, "err")
shot = os.path.join(work, "shot.xwd")


def screen():
    with open(shot, "wb") as out:
        subprocess.run(["xwd", "-root", "-silent"], stdout=out, check=True)
    return xwd_screen.load(shot)


def count(rgb, colour):
    # The level's part of the window, left of the editor's panels.
    return sum(1 for x in range(0, 1000, 4) for y in range(60, 600, 4) if rgb(x, y) == colour)


def lines():
    return open(err_path, errors="replace").read().splitlines()


def edit(name, write, wanted, shown, seconds=3.0):
    """Writes, then watches the output (closely: its lines are cheap to read)
    until each line of `wanted` (patterns, in order) came, then the screen
    until `shown` holds; the times from the write."""
    before = len(lines())
    write()
    start = time.time()
    line_at = shot_at = None
    while line_at is None and time.time() - start < seconds:
        new, at, found = lines()[before:], 0, True
        for pattern in wanted:
            hit = next((i for i in range(at, len(new)) if re.match(pattern, new[i])), None)
            if hit is None:
                found = False
                break
            at = hit + 1
        if found:
            line_at = time.time() - start
        else:
            time.sleep(0.005)
    while shot_at is None and time.time() - start < seconds:
        if shown(screen()):
            shot_at = time.time() - start
    print("%s %s %s" % (name, "-" if line_at is None else "%.3f" % line_at,
                        "-" if shot_at is None else "%.3f" % shot_at))


def put(path, data):
    with open(os.path.join(module, path), "wb") as f:
        f.write(data)


SKY, NEW_SKY = (0x20, 0x40, 0xa0), (0xc0, 0x60, 0x20)
RED, GREEN, BLUE = (220, 30, 30), (30, 200, 30), (30, 30, 220)
first = screen()
print("start %d %d" % (count(first, SKY), count(first, RED)))
edit("background",
     lambda: put("data/backgrounds/e2e_sky.cfg", b"{top: 'c06020', bottom: 'c06020', width: 800, height: 4000}\n"),
     ["LINUX FILE MOD: .*e2e_sky.cfg$", "CALLING FILE MOD HANDLER"], lambda rgb: count(rgb, NEW_SKY) > 5000)
green = open(os.path.join(module, "images/e2e_lamp_green.png"), "rb").read()
edit("image", lambda: put("images/e2e_lamp.png", green),
     ["FILE UPDATED: .*e2e_lamp.png$", "IMAGE UPDATED: ", "END FILES UPDATED: 1"],
     lambda rgb: count(rgb, GREEN) > 20 and count(rgb, RED) == 0)
lamp = "{id: 'e2e_lamp', animation: [{id: 'stand', image: 'e2e_lamp.png', rect: [32, 0, 63, 31]}]}\n"
edit("type", lambda: put("data/objects/e2e_lamp.cfg", lamp.encode()),
     ["RELOAD OBJECT: e2e_lamp -> ", "RELOADED OBJECT IN ", "UPDATED [0-9]+ OBJECTS IN "],
     lambda rgb: count(rgb, BLUE) > 20 and count(rgb, GREEN) == 0)
edit("broken", lambda: put("data/objects/e2e_lamp.cfg", b"{id: 'e2e_lamp', animation: [\n"),
     ["RELOAD FAILED: e2e_lamp keeps its old type"], lambda rgb: count(rgb, BLUE) > 20)
time.sleep(1)
print("after %d" % count(screen(), BLUE))
EDITS
	editor_end "$work"
} >"$work/times"
editor_run session || exit 1

python3 - "$work" <<'CHECK'
import os, sys
work = sys.argv[1]
fail = []
err = open(os.path.join(work, "err"), errors="replace").read()
rows = {}
for line in open(os.path.join(work, "times")).read().splitlines():
    parts = line.split()
    if parts:
        rows[parts[0]] = parts[1:]
start = [int(v) for v in rows.get("start", ["0", "0"])]
if start[0] < 5000 or start[1] < 20:
    fail.append("the level was not drawn at the start (sky %d, lamp %d pixels)" % tuple(start))
for name in ("background", "image", "type", "broken"):
    got = rows.get(name)
    if not got:
        fail.append("no %s edit" % name)
        continue
    for what, value in zip(("reload lines", "screen"), got):
        if value == "-":
            fail.append("%s edit: the %s never came" % (name, what))
        elif float(value) > 1.0:
            fail.append("%s edit: the %s came after %s s" % (name, what, value))
if int(rows.get("after", ["0"])[0]) < 20:
    fail.append("the lamp is gone after the broken save")
if err.count("RELOAD FAILED: e2e_lamp") != 1:
    fail.append("the broken save was reported %d times" % err.count("RELOAD FAILED: e2e_lamp"))
status = open(os.path.join(work, "status")).read().strip()
if status != "0":
    fail.append("exit status %s" % status)
if fail:
    print("FAIL: " + "; ".join(fail))
    print("reload lines:\n  " + "\n  ".join(l for l in err.splitlines() if "RELOAD" in l or "UPDATED" in l
                                            or "FILE MOD" in l or "BACKGROUND" in l)[-3000:])
    sys.exit(1)
print("editor reload: ok (seconds to the lines and to the screen: %s)" %
      ", ".join("%s %s/%s" % (n, rows[n][0], rows[n][1]) for n in ("background", "image", "type", "broken")))
CHECK
