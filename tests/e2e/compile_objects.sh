#!/usr/bin/env bash
# The object compiler on a copy of the bundled game: progress lines, the
# sheet and the compiled documents; every level of the game rendered with
# the compiled data ("--compiled", after compile_levels) matches the level
# rendered from the source data pixel for pixel; bad data and a failed write
# leave the earlier outputs as they were.
set -u
bin=$1
root=$PWD
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { tail -20 "$work/err" 2>/dev/null; echo "FAIL: $*"; exit 1; }
game=$work/game
mod=$game/modules/tarnwick
mkdir -p "$game" && cp -r "$root/data" "$root/images" "$root/modules" "$game/"
export HOME="$work/home"
run() { (cd "$game" && bash "$root/tests/xvfb_run.sh" "$bin" --no-tests "$@" >"$work/out" 2>"$work/err"); }

# Fixtures: a type whose editor offers variables a and b while its document
# sets only a; a type whose animation equals that type's; a type under an
# "experimental" folder.
cat >"$mod/data/objects/fixture_box.cfg" <<'EOF'
{
	id: "fixture_box",
	editor_info: {category: "fixture", var: [{name: "a", type: "int"}, {name: "b", type: "int"}]},
	vars: {a: 1},
	animation: [{id: "normal", image: "objects/objects.png", rect: [0, 64, 31, 95], frames: 1, duration: -1}],
}
EOF
cat >"$mod/data/objects/fixture_twin.cfg" <<'EOF'
{
	id: "fixture_twin",
	animation: [{id: "normal", image: "objects/objects.png", rect: [0, 64, 31, 95], frames: 1, duration: -1}],
}
EOF
mkdir -p "$mod/data/objects/experimental"
sed 's/id: "spring"/id: "trial"/' "$mod/data/objects/spring.cfg" >"$mod/data/objects/experimental/trial.cfg"

start=$(date +%s%N)
run --utility=compile_objects || fail "compile_objects exited non-zero"
elapsed=$((($(date +%s%N) - start) / 1000000))
echo "compile_objects on the bundled game: ${elapsed} ms (with start-up)"
grep -qx "OBJECT: coin -> modules/tarnwick/data/objects/coin.cfg" "$work/err" || fail "no OBJECT line for coin"
[ "$(grep -c "^OBJECT: tarnwick_playable " "$work/err")" = 1 ] || fail "a type listed by two modules compiled twice"
grep -q "^OBJECT: trial " "$work/err" && fail "an experimental type was compiled"
[ -e "$mod/data/compiled/objects/trial.cfg" ] && fail "an experimental type was written"
[ -z "$(find "$game" -name '*.tmp')" ] || fail "temporary files were left"

/usr/bin/python3 - "$mod" <<'PY' || fail "compiled outputs"
import json, os, sys
from PIL import Image

mod = sys.argv[1]
sheet = Image.open(os.path.join(mod, "images/compiled-0.png"))
assert sheet.size == (1024, 1024) and sheet.mode == "RGBA", (sheet.size, sheet.mode)
assert not os.path.exists(os.path.join(mod, "images/compiled-1.png")), "the game needs one sheet"

def doc(path):
    with open(os.path.join(mod, path)) as f:
        return json.load(f)

# Every packed node points into the sheet, with frame_info adding up to its
# rectangle and lying inside the sheet; "x", "y", "w", "h" and "pad" are gone.
nodes = []
for name in os.listdir(os.path.join(mod, "data/compiled/objects")):
    nodes += doc("data/compiled/objects/" + name).get("animation", [])
gui = doc("data/compiled/gui.cfg")
nodes += gui["framed_gui_element"] + gui["section"]
hud = doc("data/compiled/gui/default.cfg")["animation"]
nodes.append(hud)
# A node equal in value to one met earlier keeps its keys: here the
# animation that fixture_twin shares with fixture_box.
left = [n for n in nodes if n["image"] != "compiled-0.png"]
assert left == [{"duration": -1, "frames": 1, "id": "normal", "image": "objects/objects.png", "rect": [0, 64, 31, 95]}], left
boxes = []
for node in (n for n in nodes if n not in left):
    assert not {"x", "y", "w", "h", "pad"} & set(node), node
    x1, y1, x2, y2 = node["rect"]
    info = node["frame_info"]
    assert len(info) == 8 * node.get("frames", 1), node
    for i in range(0, len(info), 8):
        xa, ya, x2a, y2a, fx, fy, fw, fh = info[i:i + 8]
        assert fw + xa + x2a == x2 - x1 + 1 and fh + ya + y2a == y2 - y1 + 1, node
        assert 0 <= fx and fx + fw <= 1024 and 0 <= fy and fy + fh <= 1024, node
        boxes.append((fx, fy, fw, fh))
# Framed GUI elements are sliced from their whole rectangle: never trimmed.
for node in gui["framed_gui_element"]:
    assert node["frame_info"][:4] == [0, 0, 0, 0], node
# Distinct regions do not overlap on the sheet.
distinct = sorted(set(b for b in boxes if b[2] and b[3]))
for i, a in enumerate(distinct):
    for b in distinct[i + 1:]:
        assert not (a[0] < b[0] + b[2] and b[0] < a[0] + a[2] and a[1] < b[1] + b[3] and b[1] < a[1] + a[3]), (a, b)
# Prototypes merged; editor variables present, null unless set.
box = doc("data/compiled/objects/fixture_box.cfg")
assert box["vars"] == {"a": 1, "b": None}, box["vars"]
assert "prototype" not in box
coin = doc("data/compiled/objects/coin.cfg")
assert "vars" not in coin, coin
print("compiled outputs: ok")
PY

# The levels as the source data draws them, then with every compiled
# document and sheet.
levels="titlescreen.cfg,level1.cfg,level2.cfg"
run --utility=render_level "$levels" "$work/plain-t.png,$work/plain-1.png,$work/plain-2.png" || fail "plain render"
run --utility=compile_levels || fail "compile_levels exited non-zero"
run --compiled --utility=render_level "$levels" "$work/compiled-t.png,$work/compiled-1.png,$work/compiled-2.png" \
  || fail "compiled render"
grep -q "LOADTEXTURE: compiled-0.png" "$work/err" || fail "the compiled render did not use the sheet"
/usr/bin/python3 - "$work" <<'PY' || fail "compiled levels differ"
import sys
from PIL import Image, ImageChops

work = sys.argv[1]
for level in "t", "1", "2":
    plain = Image.open(f"{work}/plain-{level}.png").convert("RGB")
    compiled = Image.open(f"{work}/compiled-{level}.png").convert("RGB")
    assert plain.size == compiled.size, (level, plain.size, compiled.size)
    box = ImageChops.difference(plain, compiled).getbbox()
    assert box is None, f"level {level}: pixels differ in {box}"
print("compiled levels: ok")
PY

# Bad data: an animation wider than a sheet stops the run before anything
# is written.
snapshot() { (cd "$mod" && find images/compiled-0.png data/compiled -type f | sort | xargs md5sum); }
before=$(snapshot)
/usr/bin/python3 -c "from PIL import Image; Image.new('RGBA', (1100, 8), (9, 9, 9, 255)).save('$mod/images/objects/wide.png')"
sed -e 's/id: "fixture_box"/id: "fixture_wide"/' -e 's|image: "objects/objects.png", rect: \[0, 64, 31, 95\]|image: "objects/wide.png", rect: [0, 0, 1024, 7]|' \
  "$mod/data/objects/fixture_box.cfg" >"$mod/data/objects/fixture_wide.cfg"
run --utility=compile_objects && fail "an area wider than a sheet was accepted"
grep -q "ASSERTION FAILED: Bad animation area 1025x8 for objects/wide.png. Must be 1024x1024 or less." "$work/err" \
  || fail "no message for the wide area"
[ "$(snapshot)" = "$before" ] || fail "bad data changed the outputs"

# Exactly 1024 wide is fine; a write that fails replaces nothing and leaves
# no temporary file.
sed -i 's/rect: \[0, 0, 1024, 7\]/rect: [0, 0, 1023, 7]/' "$mod/data/objects/fixture_wide.cfg"
mkdir "$mod/data/compiled/gui/default.cfg.tmp"
run --utility=compile_objects && fail "a failed write passed"
grep -q "ASSERTION FAILED: COULD NOT WRITE .*data/compiled/gui/default.cfg; NOTHING WAS REPLACED" "$work/err" \
  || fail "no message for the failed write"
[ "$(snapshot)" = "$before" ] || fail "a failed write changed the outputs"
[ -z "$(find "$game" -name '*.tmp' -type f)" ] || fail "temporary files were left: $(find "$game" -name '*.tmp' -type f)"
rmdir "$mod/data/compiled/gui/default.cfg.tmp"
run --utility=compile_objects || fail "compile_objects with a 1024 wide area exited non-zero"
/usr/bin/python3 -c "
import json, sys
node = json.load(open('$mod/data/compiled/objects/fixture_wide.cfg'))['animation'][0]
assert node['image'].startswith('compiled-') and node['frame_info'][4:7] == [0, node['frame_info'][5], 1024], node
" || fail "the 1024 wide area is not at the left edge of a sheet"
echo "compile_objects: ok"
