#!/usr/bin/env bash
# The external text editor with the real gvim (Debian's vim-gtk3), as an
# author uses it: "code_editor" {"type": "vi"} in the scratch HOME's
# preferences, the editor on the fixture module's box level. With the box
# selected the code button shows "edit box"; its click logs "Loading file in
# external editor: <path>" and starts gvim on the box's document; an edit
# sent to that gvim (--remote-send, under the name --serverlist gives)
# reaches the game within 300 ms of its delivery ("CONTENTS OF <path>
# UPDATED..", two seconds on a machine loaded with more than half its CPUs)
# and the box turns from red to blue on the screen; after ":qa!" the document is dropped,
# so the next click starts a new gvim. SIGTERM ends the run with status 0.
# Runs under its own Xvfb. The button and the selection are the menus' and
# the object tools' part of the editor: where this tree's code button does
# not reach the external editor yet, only the start-up is checked and the
# test reports itself skipped (77).
set -u
bin=$1
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
command -v gvim >/dev/null || { echo "FAIL: no gvim (scripts/setup.sh installs vim-gtk3)"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home
mkdir -p "$HOME/.tarnwick/dlc" "$HOME/.e2e"
cp -r "$here/../data/e2e" "$HOME/.tarnwick/dlc/e2e"
echo '{code_editor: {type: "vi"}}' >"$HOME/.e2e/preferences.cfg"
full=0
grep -qs 'external_code_editor_' "$root"/src/editor/editor_actions.cpp && full=1

cat >"$work/run.sh" <<'RUN'
#!/usr/bin/env bash
set -u
bin=$1 work=$2 full=$3 tests=$4
now() { date +%s%3N; }
wait_line() { # pattern, tries of 10 ms
  for _ in $(seq 1 "$2"); do grep -q -- "$1" "$work/err" 2>/dev/null && return 0; sleep 0.01; done; return 1
}
. "$tests/game_start.sh"
GAME_TITLE=E2E open_window "$work" --module=e2e --edit --level e2e_box.cfg --no-tests ||
  { echo "no editor window" >"$work/fail"; exit 0; }
wait_line "^OPEN EDITOR: " 300 || { echo "the editor did not open" >"$work/fail"; kill "$game"; wait "$game"; exit 0; }
sleep 1
if [ "$full" = 1 ]; then
  xwd -root -silent >"$work/before.xwd"
  # Where the red box is drawn (the camera follows the hero).
  box=$(/usr/bin/python3 - "$work/before.xwd" "$tests" <<'FIND'
import sys
sys.path.insert(0, sys.argv[2])
import xwd_screen
rgb = xwd_screen.load(sys.argv[1])
red = lambda x, y: rgb(x, y)[0] > 150 and rgb(x, y)[1] < 80 and rgb(x, y)[2] < 80
for y in range(0, 700):
    for x in range(0, 1200):
        if red(x, y) and red(x + 31, y) and red(x, y + 31) and red(x + 31, y + 31) and red(x + 16, y + 16):
            print(x, y)
            sys.exit(0)
FIND
)
  echo "$box" >"$work/box"
  set -- $box
  # The object selection tool (the palette's seventh button, the first of
  # its third row; the buttons are as large as their icons, so the rows are
  # walked until it is hit), then the box.
  for y in 95 99 103; do
    for x in $(seq 986 6 1040); do
      xdotool mousemove --window "$win" "$x" "$y" click 1; sleep 0.15
      grep -q "^CHANGE TOOL: 6$" "$work/err" && break 2
    done
  done
  # A frame under the pointer first, so that the box is the one it names.
  xdotool mousemove --window "$win" $(( ${1:-0} + 16 )) $(( ${2:-0} + 16 )); sleep 0.3
  xdotool click 1; sleep 0.5
  xwd -root -silent >"$work/selected.xwd"
  xdotool mousemove --window "$win" 610 14; sleep 0.3
  xdotool click 1
  if wait_line "^CONTENTS OF .*box.cfg UPDATED" 1000; then
    # gvim's window opens at the top left: below the editor's it hides nothing.
    for w in $(xdotool search --class gvim 2>/dev/null); do xdotool windowmove "$w" 0 660 2>/dev/null; done
    server=$(gvim --serverlist | grep '^TARNWICK' | head -n 1)
    echo "$server" >"$work/server"
    count=$(grep -c "^CONTENTS OF " "$work/err")
    # Timed from the edit's delivery to gvim: the sender's own start-up is
    # not the game's time (under load it alone can take longer than 300 ms).
    gvim --servername "$server" --remote-send '<C-\><C-N>:%s/0, 0, 31, 31/32, 0, 63, 31/<CR>'
    start=$(now)
    for _ in $(seq 1 500); do
      [ "$(grep -c "^CONTENTS OF " "$work/err")" -gt "$count" ] && break
      sleep 0.005
    done
    echo $(( $(now) - start )) >"$work/latency"
    sleep 0.3
    xwd -root -silent >"$work/edited.xwd"
    gvim --servername "$server" --remote-send '<C-\><C-N>:qa!<CR>'
    # The next poll of every document drops it: the click opens a new gvim.
    sleep 1.5
    xdotool mousemove --window "$win" 610 14 click 1
    wait_line "VIM LOADED FILE: .* -> TARNWICK.*S1" 1000
    for s in $(gvim --serverlist | grep '^TARNWICK'); do
      gvim --servername "$s" --remote-send '<C-\><C-N>:qa!<CR>'
    done
  fi
fi
start=$(now)
kill -TERM "$game"
wait "$game"
echo $? >"$work/status"
echo $(( $(now) - start )) >"$work/exit_ms"
RUN

cd "$root" || exit 1
XVFB_SCREEN=1280x1024x24 bash "$here/../xvfb_run.sh" bash "$work/run.sh" "$bin" "$work" "$full" "$here/.." || exit 1

/usr/bin/python3 - "$work" "$here/.." "$full" <<'CHECK'
import os, re, sys
work, tests, full = sys.argv[1], sys.argv[2], sys.argv[3] == "1"
fail = []
def read(name):
    p = os.path.join(work, name)
    return open(p).read().strip() if os.path.exists(p) else ""
err = read("err")
lines = err.splitlines()
if read("fail"):
    fail.append(read("fail"))
if read("status") != "0":
    fail.append("exit status %r" % read("status"))
if not any(l.startswith("Preferences dir: ") and l.rstrip("/").endswith(".e2e") for l in lines):
    fail.append("the preferences are not the scratch HOME's .e2e")
if "IGNORING THE code_editor PREFERENCE" in err:
    fail.append("the code_editor preference was refused")
# The watcher is stopped and joined at exit within one pass.
if read("exit_ms") and int(read("exit_ms")) > 3000:
    fail.append("exit took %s ms" % read("exit_ms"))
if full:
    opened = [l for l in lines if l.startswith("Loading file in external editor: ")]
    path = opened[0][len("Loading file in external editor: "):] if opened else ""
    if not path.endswith("data/objects/box.cfg"):
        fail.append("no 'Loading file in external editor: ...box.cfg' line")
    if not any(l == "VIM LOADED FILE: %s -> %s" % (path, read("server")) for l in lines):
        fail.append("no 'VIM LOADED FILE' of our gvim %r" % read("server"))
    updates = [l for l in lines if l == "CONTENTS OF %s UPDATED.." % path]
    if len(updates) < 2:
        fail.append("%d 'CONTENTS OF' lines, not the first text and the edit" % len(updates))
    # Each poll starts gvim processes of its own, whose start-up follows the
    # machine's load: 300 ms holds while the load is under half the CPUs,
    # two seconds always.
    latency = int(read("latency") or 99999)
    load = os.getloadavg()[0]
    limit = 300 if load < (os.cpu_count() or 1) / 2 else 2000
    if latency > limit:
        fail.append("the edit reached the game in %d ms (limit %d ms at load %.1f)" % (latency, limit, load))
    if len(opened) != 2:
        fail.append("%d openings: the closed gvim was not dropped" % len(opened))
    sys.path.insert(0, tests)
    import xwd_screen  # noqa: E402
    before, selected, edited = (xwd_screen.load(os.path.join(work, n)) for n in ("before.xwd", "selected.xwd", "edited.xwd"))
    button = [(x, y) for x in range(560, 760, 2) for y in range(2, 30, 2) if selected(x, y) != before(x, y)]
    if not button:
        fail.append("no code button drawn for the selection")
    corner = read("box").split()
    if len(corner) != 2:
        fail.append("no red box on the screen before the edit")
        corner = ["0", "0"]
    bx, by = int(corner[0]), int(corner[1])
    box = [edited(x, y) for x in range(bx + 4, bx + 28, 2) for y in range(by + 4, by + 28, 2)]
    if not any(b > r + 60 for r, g, b in box):
        fail.append("the box is not blue after the edit: %s" % (box[:3],))
if fail:
    print("FAIL: " + "; ".join(fail))
    print("last lines of the engine's output:\n  " + "\n  ".join(lines[-12:]))
    sys.exit(1)
if not full:
    print("SKIP: the code button does not reach the external editor in this tree; the start-up with the"
          " gvim editor and the exit in %s ms passed" % read("exit_ms"))
    sys.exit(77)
print("external editor: ok (edit reached the game in %s ms at load %.1f, exit %s ms)" % (
    read("latency"), os.getloadavg()[0], read("exit_ms")))
CHECK
