#!/usr/bin/env bash
# The "textedit" utility under its own Xvfb: a file in the code editor under
# a search field. The first screen shows the formula colours and a red
# unmatched bracket; "foo" typed into the field draws the matches yellow and
# puts the cursor on the first "foo", "FOO" or "Foo", Return moving on and
# wrapping after the last; a double click on a number opens the slider and a
# drag to its right end rewrites the number; Escape closes the utility.
# Without one file, or on an empty one, it only reports.
set -u
bin=$1
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home
mkdir -p "$HOME"
printf '{\n\tid: "probe",\n\ton_create: "set(x, (a + b)",\n\tfoo: 12,\n\tFOO_bar: "Foo()",\n\tlast: [1, 2]\n}\n' >"$work/f.cfg"
: >"$work/empty.cfg"

# The editor's cells: 8 x 17 pixels from (13, 33); its cursor a white line
# one pixel right of the cell's left edge, 17 high.
cat >"$work/run.sh" <<'RUN'
#!/usr/bin/env bash
set -u
bin=$1 work=$2
"$bin" --no-tests --utility=textedit >"$work/none.out" 2>"$work/none.err"
"$bin" --no-tests --utility=textedit "$work/f.cfg" "$work/f.cfg" >"$work/two.out" 2>"$work/two.err"
"$bin" --no-tests --utility=textedit "$work/empty.cfg" >"$work/empty.out" 2>"$work/empty.err"
"$bin" --no-tests --utility=textedit "$work/f.cfg" >"$work/out" 2>"$work/err" &
game=$!
win=""
for _ in $(seq 1 400); do
  win=$(xdotool search --name '^Tarnwick$' 2>/dev/null | head -n 1)
  [ -n "$win" ] && break
  sleep 0.05
done
[ -n "$win" ] || { echo "FAIL: no window"; kill "$game"; exit 1; }
sleep 1
shot() { sleep 0.4; xwd -root -silent >"$work/$1.xwd"; }
shot start
xdotool mousemove --window "$win" 60 18 click 1 2>/dev/null
sleep 0.2
xdotool type --window "$win" --delay 80 foo 2>/dev/null
shot foo
for n in 1 2 3; do
  xdotool key --window "$win" Return 2>/dev/null
  shot "return$n"
done
# "12" on row 3, at columns 9 and 10.
xdotool mousemove --window "$win" 89 92 click --repeat 2 --delay 80 1 2>/dev/null
shot slider
xdotool mousemove --window "$win" 100 96 mousedown 1 2>/dev/null
sleep 0.1
for x in 150 250 350 450; do
  xdotool mousemove --window "$win" $x 96 2>/dev/null
  sleep 0.1
done
xdotool mouseup 1 2>/dev/null
shot dragged
xdotool key --window "$win" Right 2>/dev/null
shot closed
xdotool key --window "$win" Escape 2>/dev/null
for _ in $(seq 1 100); do
  kill -0 "$game" 2>/dev/null || break
  sleep 0.05
done
if kill -0 "$game" 2>/dev/null; then
  echo "still running after Escape" >"$work/status"
  kill -TERM "$game"
  wait "$game"
else
  wait "$game"
  echo $? >"$work/status"
fi
RUN

cd "$root" || exit 1
bash "$here/../xvfb_run.sh" bash "$work/run.sh" "$bin" "$work" || exit 1

python3 - "$work" "$here/.." <<'CHECK'
import os, sys
work, tests = sys.argv[1], sys.argv[2]
sys.path.insert(0, tests)
import xwd_screen  # noqa: E402
fail = []

def text(name):
    return open(os.path.join(work, name)).read()

for name in ("none", "two"):
    if "textedit usage: <filename>\n" not in text(name + ".err"):
        fail.append(name + ": no usage line")
if "Could not read file (%s)\n" % os.path.join(work, "empty.cfg") not in text("empty.err"):
    fail.append("empty file: no could-not-read line")
if text("status").strip() != "0":
    fail.append("exit status " + text("status").strip())

def cell(row, col):
    return 13 + 8 * col, 33 + 17 * row

def inked(screen, row, col, test):
    x0, y0 = cell(row, col)
    return any(test(screen(x, y)) for y in range(y0, y0 + 17) for x in range(x0, x0 + 8))

def cursor_at(screen, row, col):
    """The line, where the glyph of a match (drawn black over it) leaves it
    white; glyphs elsewhere are white, so the start is checked whole."""
    x0, y0 = cell(row, col)
    return sum(1 for y in range(y0, y0 + 17) if screen(x0 + 1, y) == (255, 255, 255)) >= 4

red = lambda p: p[0] > 200 and p[1] < 60 and p[2] < 60
blue = lambda p: p == (128, 128, 255)
grey = lambda p: p == (196, 196, 196)
yellow = lambda p: p[0] > 100 and p[1] > 100 and p[2] < 40
white = lambda p: p == (255, 255, 255)

start = xwd_screen.load(os.path.join(work, "start.xwd"))
# Row 2: <tab>on_create: "set(x, (a + b)": the first "(" (column 19) is
# never closed; the second one (column 23) is, and "+" is an operator.
if not inked(start, 2, 19, red):
    fail.append("the unmatched bracket is not red")
if inked(start, 2, 23, red) or not inked(start, 2, 23, blue):
    fail.append("the matched bracket is not in the operator colour")
if not inked(start, 2, 26, blue):
    fail.append("the operator is not in its colour")
if not inked(start, 2, 15, grey):
    fail.append("the opening quote is not grey")
if any(start(14, y) != (255, 255, 255) for y in range(33, 50)):
    fail.append("the cursor is not at the start")

foo = xwd_screen.load(os.path.join(work, "foo.xwd"))
for row, col in ((3, 4), (4, 4), (4, 14)):
    if not inked(foo, row, col, yellow):
        fail.append("match at row %d col %d not yellow" % (row, col))
if inked(foo, 1, 4, yellow):
    fail.append("a row without a match is yellow")
# Return moves on, then wraps after the last.
matches = ((3, 4), (4, 4), (4, 14))
for name, at in (("foo", 0), ("return1", 1), ("return2", 2), ("return3", 0)):
    screen = xwd_screen.load(os.path.join(work, name + ".xwd"))
    where = [m for m in matches if cursor_at(screen, *m)]
    if where != [matches[at]]:
        fail.append("%s: the cursor is at %s, not at %s" % (name, where, matches[at]))

slider = xwd_screen.load(os.path.join(work, "slider.xwd"))
changed = sum(1 for y in range(100, 140) for x in range(10, 330) if slider(x, y) != foo(x, y))
if changed < 50:
    fail.append("no slider under the number")
# "12," becomes "120,": the comma moves from column 11 to 12 (seen once
# the slider, drawn over the row, has closed).
dragged = xwd_screen.load(os.path.join(work, "dragged.xwd"))
closed = xwd_screen.load(os.path.join(work, "closed.xwd"))
if sum(1 for y in range(80, 140) for x in range(10, 330) if dragged(x, y) != slider(x, y)) < 20:
    fail.append("the slider did not move")
if inked(foo, 3, 12, white) or not inked(closed, 3, 12, white):
    fail.append("the drag did not rewrite the number")
if sum(1 for y in range(100, 140) for x in range(10, 330) if closed(x, y) != foo(x, y)) >= changed:
    fail.append("a key did not close the slider")

if fail:
    print("FAIL: " + "; ".join(fail))
    print(text("err")[-2000:])
    sys.exit(1)
print("textedit: colours, search, slider and usage checked")
CHECK
