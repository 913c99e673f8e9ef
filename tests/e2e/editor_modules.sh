#!/usr/bin/env bash
# The editor's level properties and new module, as a user works them, in a
# temporary working copy of the repository (the editor writes a new module
# to "./modules/<id>/"), on the fixture level "e2e_wide.cfg" (1000 pixels
# wide): Edit -> "Level Properties", a title typed, "Horizontally Segmented
# Level" ticked, Enter and Ctrl+S: the saved level has the title and is 1024
# wide with "segment_width" 1024.
# File -> "Create New Module...", an id typed and Escape: nothing written.
# Then again with the id "e2enew" and the prefix "en", Enter: the module's
# folders and start-up documents exist, the editor opens "en:titlescreen.cfg"
# and the window's caption names the module; Ctrl+S writes that level into
# the new module.
set -u
. "$(dirname "$0")/lib/editor_session.sh"
editor_session_init "$1"
. "$tests/game_start.sh"
copy_game "$root" "$work/copy"
export E2E_CWD=$work/copy

# Every file under the working copy and the scratch home but the engine's
# own output, one a line.
tree() {
	(cd "$work" && find copy home -path home/.e2e -prune -o -print | sort)
}

# Until the file is in place: the write goes through a temporary file
# beside it, renamed over it.
written() {
	for _ in $(seq 1 100); do
		[ -e "$1" ] && ! ls "$(dirname "$1")"/.*.tmp* >/dev/null 2>&1 && return
		sleep 0.05
	done
}

# Clicks a row of a bar menu, or records that it has none.
menu() {
	ed_menu "$1" "$2" || echo "no row $2 in the menu at $1" >>"$work/fault"
	ed_rest
}

session() {
	editor_start "$work" --module=e2e --edit --level e2e_wide.cfg --no-tests || exit 1
	local start=$SECONDS
	# Edit -> "Level Properties", the first row.
	menu 77 0
	ed_shot "$work/properties.xwd"
	# The title box right of "Change Title", then the check box.
	ed_click 363 97
	ed_type Wide
	ed_click 200 236
	ed_key Return
	ed_ctrl s
	grep "^WRITE_LEVEL: " "$work/err" | tail -n 1 | sed 's/^WRITE_LEVEL: //' >"$work/saved_path"
	written "$(cat "$work/saved_path")"
	echo $((SECONDS - start)) >"$work/seconds.properties"

	# File -> "Create New Module...", the fifth row; left with Escape.
	tree >"$work/tree.before"
	menu 15 4
	ed_click 385 97
	ed_type e2eesc
	ed_key Escape
	ed_rest
	tree >"$work/tree.escaped"

	start=$SECONDS
	menu 15 4
	ed_shot "$work/module.xwd"
	ed_click 385 97
	ed_type e2enew
	ed_click 253 203
	ed_type en
	ed_key Return
	ed_wait_line "^OPEN EDITOR: " 2 10
	sleep 0.5
	echo $((SECONDS - start)) >"$work/seconds.module"
	xdotool getwindowname "$win" >"$work/caption"
	# Saved, the level opened tells its name and place.
	ed_ctrl s
	editor_end "$work"
}
editor_run session || exit 1

python3 - "$work" "$tests" <<'CHECK'
import json, os, sys
work = sys.argv[1]
sys.path.insert(0, sys.argv[2] + "/e2e/lib")
from editor_run import editor_run  # noqa: E402
run = editor_run(work)
fail, read, lines = run.fail, run.read, run.lines

# The level properties.
path = read("saved_path").strip()
if not path or not os.path.exists(path):
    fail.append("the level was not saved")
else:
    doc = json.load(open(path))
    dims = doc.get("dimensions", [0, 0, -1, -1])
    if doc.get("segment_width") != 1024 or dims[2] - dims[0] + 1 != 1024:
        fail.append("saved with segment_width %r and dimensions %r" % (doc.get("segment_width"), dims))
    if doc.get("title") != "Wide":
        fail.append("saved with the title %r, not the one typed" % doc.get("title"))

# Escape wrote nothing.
if read("tree.escaped") != read("tree.before"):
    added = sorted(set(read("tree.escaped").splitlines()) - set(read("tree.before").splitlines()))
    fail.append("Escape wrote %s" % added[:5])

# The new module.
module = os.path.join(work, "copy", "modules", "e2enew")
expected = ["module.cfg", "data/level/titlescreen.cfg", "data/fonts.cfg", "data/functions.cfg", "data/music.cfg",
            "data/tiles.cfg", "data/gui/null.cfg", "data/preload.cfg", "data/gui.cfg"]
expected += ["data/objects", "data/object_prototypes", "images", "sounds", "music"]
missing = [f for f in expected if not os.path.exists(os.path.join(module, f))]
if missing:
    fail.append("the new module lacks %s" % missing)
else:
    cfg = json.load(open(os.path.join(module, "module.cfg")))
    if cfg.get("id") != "e2enew" or cfg.get("abbreviation") != "en":
        fail.append("module.cfg is %r" % cfg)
    title = json.load(open(os.path.join(module, "data/level/titlescreen.cfg")))
    if title.get("id") != "titlescreen.cfg":
        fail.append("the title screen's id is %r" % title.get("id"))
    if open(os.path.join(module, "data/functions.cfg"), "rb").read() != b"{\n}":
        fail.append("data/functions.cfg is not the three bytes of an empty document")
leftovers = [n for n in os.listdir(os.path.join(work, "copy", "modules")) if n.startswith(".")]
if leftovers:
    fail.append("left in modules/: %s" % leftovers)
opened = [l for l in lines if l.startswith("OPEN EDITOR: ")]
if len(opened) != 2:
    fail.append("the editor opened %d times, not twice" % len(opened))
# The level opened is the new module's title screen (made from the empty
# level), not the core's of the same file name (titled, with an object).
written = [l[len("WRITE_LEVEL: "):] for l in lines if l.startswith("WRITE_LEVEL: ")]
if not written or os.path.normpath(written[-1]) != "modules/e2enew/data/level/titlescreen.cfg":
    fail.append("the level opened was written to %s" % written[-1:])
elif not missing:
    saved = json.load(open(os.path.join(module, "data/level/titlescreen.cfg")))
    objects = saved.get("serialized_objects", {}).get("character", saved.get("character"))
    if saved.get("title") != "" or objects:
        fail.append("the level opened is not the new title screen: title %r, objects %r" %
                    (saved.get("title"), objects))
caption = read("caption").strip()
if "e2enew" not in caption.lower():
    fail.append("the window's caption is %r" % caption)
run.finish("editor modules: ok (segmented to 1024 in %s s; Escape wrote nothing; module e2enew made and opened in "
           "%s s, caption %r)" % (read("seconds.properties").strip(), read("seconds.module").strip(), caption))
CHECK
