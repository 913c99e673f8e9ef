#!/usr/bin/env bash
# A new object type made in the level editor's object type dialog, as a
# user makes it, on the fixture module "e2e": File -> "Create New
# Object...", "Blank" (the red line with the empty document's failed check,
# "Unhandled attribute vars"), the id "e2e_new" typed, the hitpoints slider
# dragged past its right end, "Animations" with "Choose Image File" on a
# PNG outside the module, the identifier "stand", "Save" and "Finish", "Variables" with one string
# entry and "Save Text", "Editor Info" with the category "e2e", "Create".
# The module's "data/objects/e2e_new.cfg" then holds hitpoints 100, the
# animation with its image, the image's area (it has none of its own) and
# only the values that differ from the defaults, the variable and the
# category; the creator's preview showed the image; the image is copied into the
# module's "images"; the palette selects the new type ("SELECT CATEGORY:
# "). A second "Create" of the same id with nothing but the id is refused
# (a type without animations does not load) and leaves the file as it was;
# with an animation made again it asks before replacing the file, and
# declined, leaves it as it was.
set -u
. "$(dirname "$0")/lib/editor_session.sh"
editor_session_init "$1"
export made=$E2E_MODULE/data/objects/e2e_new.cfg
mkdir -p "$work/pick"
cp "$tests/data/e2e/images/e2e_box.png" "$work/pick/e2e_pick.png"

# The dialog's places in the 1200-wide editor window, as it lays itself out:
# it covers 90% of the window from (60, 32); the sub-dialogs cover all of it.
export id_box="550 107"
export animations="160 140" variables="294 140" editor_info="574 140"
export hitpoints_knob="498 204"
export create="136 562"
export save_close="460 91" save_text="711 592"

# A string entry added to the empty tree of the item edit dialog: the tree's
# menu (right button) at its top row, "Add String"; then the new row's menu.
add_string() {
	ed_click 100 130 3
	ed_click 100 185
}
row_menu() {
	ed_click 100 136 3
	ed_click 100 "$1"
}

# The animation creator: the image typed into the file chooser's path box
# and taken with "OK", the identifier "stand" over the offered "id", then
# "Save" and "Finish".
make_animation() {
	ed_click $animations
	sleep 1
	ed_click 112 274
	sleep 1
	ed_click 340 388
	ed_type "$work/pick/e2e_pick.png"
	ed_click 168 558
	sleep 0.5
	ed_click 250 246
	ed_key End BackSpace BackSpace
	ed_type stand
	ed_click 155 592
	sleep 0.3
	ed_click 383 592
	sleep 0.5
}

# Opens the dialog from the File menu and waits until it has built itself.
open_dialog() {
	local built
	built=$(grep -c "^Unhandled attribute vars$" "$work/err")
	ed_menu 15 6 || return 1
	ed_wait_line "^Unhandled attribute vars$" $((built + 1)) 10 || return 1
	sleep 0.8
}

session() {
	editor_start "$work" --module=e2e --edit --level e2e.cfg --no-tests || exit 1
	open_dialog || { echo "no object type dialog from the File menu" >"$work/fault"; editor_end "$work"; return; }
	ed_rest 5 5
	ed_shot "$work/blank.xwd"
	ed_click $id_box
	ed_type e2e_new
	ed_key Return
	ed_drag $hitpoints_knob 560 204 640 204
	make_animation
	# "Variables": one string entry, its text saved.
	ed_click $variables
	sleep 1
	add_string
	row_menu 135
	ed_type "hello e2e"
	ed_click $save_text
	ed_rest
	ed_shot "$work/vars.xwd"
	ed_click $save_close
	sleep 0.5
	# "Editor Info": the entry's key made "category", its text "e2e".
	ed_click $editor_info
	sleep 1
	add_string
	row_menu 152
	for _ in $(seq 1 12); do xdotool key --window "$win" BackSpace 2>/dev/null; done
	ed_type category
	ed_key Return
	row_menu 135
	ed_type e2e
	ed_click $save_text
	ed_click $save_close
	sleep 0.5
	ed_rest 5 5
	ed_shot "$work/filled.xwd"
	ed_click $create
	sleep 1
	ed_wait_line "^SELECT CATEGORY: " 1 5
	[ -f "$made" ] && cp "$made" "$work/made.cfg"
	# The same id again, alone: the type would not load, so nothing is
	# written. With an animation it loads: "Create" asks; Escape declines,
	# Escape leaves.
	open_dialog || { echo "no second object type dialog" >"$work/fault"; editor_end "$work"; return; }
	ed_click $id_box
	ed_type e2e_new
	ed_key Return
	ed_click $create
	ed_wait_line "^The type does not load, nothing is written: " 1 5
	[ -f "$made" ] && cp "$made" "$work/refused.cfg"
	make_animation
	ed_click $create
	sleep 0.5
	ed_shot "$work/asked.xwd"
	ed_key Escape
	sleep 0.3
	ed_key Escape
	sleep 0.5
	[ -f "$made" ] && cp "$made" "$work/kept.cfg"
	editor_end "$work"
}
editor_run session || exit 1

python3 - "$work" "$tests" "$E2E_MODULE" <<'CHECK'
import json, os, sys
sys.path.insert(0, sys.argv[2] + "/e2e/lib")
from editor_run import editor_run  # noqa: E402
run = editor_run(sys.argv[1])
module = sys.argv[3]
fail, read, lines = run.fail, run.read, run.lines
err = "\n".join(lines)

if not any(l.startswith("error parsing formula: ") or l.startswith("error executing formula: ") for l in lines):
    fail.append("no failed check of the blank document on standard error")
if "Unhandled attribute vars" not in lines:
    fail.append("no \"Unhandled attribute vars\"")
blank = run.screen("blank")
if blank and not any(blank(x, y)[0] > 200 and blank(x, y)[1] < 60 for x in range(90, 600, 2) for y in range(520, 545)):
    fail.append("no red line in the blank dialog")

made = read("made.cfg")
if not made:
    fail.append("no data/objects/e2e_new.cfg in the module")
else:
    doc = json.loads(made)
    if doc.get("id") != "e2e_new":
        fail.append("id %r" % doc.get("id"))
    if doc.get("hitpoints") != 100:
        fail.append("hitpoints %r, not 100" % doc.get("hitpoints"))
    anims = doc.get("animation")
    if not isinstance(anims, list) or len(anims) != 1:
        fail.append("animation %r" % anims)
    else:
        a = anims[0]
        if a.get("id") != "stand":
            fail.append("the animation's id is %r" % a.get("id"))
        if not str(a.get("image", "")).endswith("e2e_pick.png"):
            fail.append("the animation's image is %r" % a.get("image"))
        # Without an area of its own it shows the whole image: the new type
        # can be seen and selected.
        png = open(os.path.join(sys.argv[1], "pick", "e2e_pick.png"), "rb").read()
        w, h = int.from_bytes(png[16:20], "big"), int.from_bytes(png[20:24], "big")
        if a.get("rect") != [0, 0, w - 1, h - 1]:
            fail.append("the animation's area is %r, not the image's [0, 0, %d, %d]" % (a.get("rect"), w - 1, h - 1))
        defaults = {"duration": -1, "frames": 1, "frames_per_row": -1, "pad": 0}
        kept = [k for k, v in defaults.items() if a.get(k) == v]
        if kept:
            fail.append("the animation keeps default values %s" % kept)
    if doc.get("vars") != {"a_new_string": "hello e2e"}:
        fail.append("vars %r" % doc.get("vars"))
    if doc.get("editor_info") != {"category": "e2e"}:
        fail.append("editor_info %r" % doc.get("editor_info"))
# The creator's preview showed the image chosen outside the module.
if any(l.startswith("failed to load image '") and "e2e_pick.png" in l for l in lines):
    fail.append("the animation creator could not show the image chosen outside the module")
if not os.path.exists(os.path.join(module, "images", "e2e_pick.png")):
    fail.append("the image was not copied into the module's images")
if not any(l.startswith("SELECT CATEGORY: ") for l in lines):
    fail.append("the palette did not select the new type (no \"SELECT CATEGORY: \")")
if not any(l.startswith("The type does not load, nothing is written: ") and "NO ANIMATIONS" in l for l in lines):
    fail.append("the second \"Create\" of the id alone was not refused for want of animations")
if made and read("refused.cfg") != made:
    fail.append("the refused \"Create\" changed the file")
if not any(l.startswith("OBJECT TYPE FILE EXISTS: ") and l.endswith("e2e_new.cfg") for l in lines):
    fail.append("the second \"Create\" did not find the file")
asked = run.screen("asked")
if asked and not any(asked(x, y) == (255, 255, 255) for x in range(470, 730, 2) for y in range(230, 300, 2)):
    fail.append("no question shown before replacing")
if made and read("kept.cfg") != made:
    fail.append("the declined replacement changed the file")
run.finish("editor object type: ok (e2e_new.cfg with hitpoints 100, its animation, variable and category; "
           "a type without animations refused; the replacement asked and declined)")
CHECK
