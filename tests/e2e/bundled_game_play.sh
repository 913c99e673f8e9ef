#!/usr/bin/env bash
# Plays the bundled game from the title screen to the ending and back to the
# title with nothing but key presses, as a player would: Right and the jump
# key "a" (held, jump goes on jumping), and Left to start two levels from
# their left wall (a fixed place, whatever keys of the level before were
# still read in the first cycles of this one). The hero dies twice on the
# way: in the first level, entered through the title's door, walking off the
# wall's top into the pit, and in the pit after the second level's
# checkpoint (Right is let go when the engine reports the death, so that it
# is not still held when the level restarts); each level restarts at its
# checkpoint (the first's where the hero starts), from where he goes
# through. The last play level is the dark cave, crossed with the gust. Each
# level's start is the moment the engine reports its level built; waits in
# play are counted in the game's cycles, at the rate its --fps lines report
# (50 a second when it keeps up). A screenshot at each level's start and at
# the ending is checked: the level's title over the level, the coin display
# of the play levels and its count, the first level's speech box with its
# pointer under the hero, the ending's coins and the cottage, no display over
# the title screen. With the dummy audio driver, the engine's reports of the
# sounds it started show the game's effects (jump, coin, stomp, splash,
# death, checkpoint, spring) and a tune for each level group played. The
# time from the title to the ending and the frame rate over the run are
# printed. The same key plan is run in-process, cycle
# by cycle, by the BundledGameGl tests. Runs under its own Xvfb with a
# scratch HOME.
set -u
bin=$1
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home
mkdir -p "$HOME"

cat >"$work/play.sh" <<'PLAY'
#!/usr/bin/env bash
set -u
bin=$1 work=$2 tests=$3
source "$tests/game_start.sh"
start_game "$work" --no-tests --fps || exit 1
# The levels started so far, in order (the engine reports each start).
started() { grep -o "^LEVEL [^ ]* STARTS" "$work/err" | cut -d" " -f2; }
# The game's cycles a second: the last --fps line's count, 50 before any.
rate() {
  local r
  r=$(grep -o "^FRAME STATS: [0-9]* cycles" "$work/err" | tail -n 1 | grep -o "[0-9][0-9]*")
  [ -n "$r" ] && [ "$r" -ge 10 ] && echo "$r" || echo 50
}
cycles() { sleep "$(echo "scale=3; $1 / $(rate)" | bc)"; }
down() { xdotool keydown --window "$win" "$@" 2>/dev/null; }
up() { xdotool keyup --window "$win" "$@" 2>/dev/null; }
# until_start NAME: waits (up to 60 s) for the next level to start, which
# must be NAME (NAME again after a death); $seen counts the starts so far.
# next_start sets $last to the name of the next level to start.
seen=0
next_start() {
  for _ in $(seq 1 3000); do
    if [ "$(started | wc -l)" -gt "$seen" ]; then
      seen=$((seen + 1))
      last=$(started | sed -n "${seen}p")
      return 0
    fi
    kill -0 "$game" 2>/dev/null || fail "the engine ended"
    sleep 0.02
  done
  fail "no level started in 60 s"
}
until_start() {
  next_start
  [ "$last" = "$1" ] || fail "$last started where $1 was due"
}
# until_death: waits (up to 60 s) for the engine to report the hero's next
# death; $deaths counts the deaths so far.
deaths=0
until_death() {
  for _ in $(seq 1 3000); do
    if [ "$(grep -c "^PLAYER DIES IN " "$work/err")" -gt "$deaths" ]; then
      deaths=$((deaths + 1))
      return 0
    fi
    kill -0 "$game" 2>/dev/null || fail "the engine ended"
    sleep 0.02
  done
  fail "the hero did not die in 60 s"
}
# A level's start: its keys released, the hero still, the title showing.
at_start() {
  up a Right
  cycles 40
  xwd -root -silent >"$work/$1.xwd"
}
step() { echo "$1 $(date +%s.%N)" >>"$work/steps"; }
fail() {
  xwd -root -silent >"$work/fail.xwd"
  echo "FAIL: $1" >>"$work/steps"
  up a Right
  end_game "$work"
  exit 0
}

until_start titlescreen.cfg
step start
cycles 20
xwd -root -silent >"$work/title.xwd"
# The title screen: walk into its door.
down Right
until_start level1.cfg
step level1
at_start level1
# The meadow: to the wall, one jump onto it, and on off its top into the
# pit...
down Right
cycles 200
down a
cycles 5
up a
until_death
up Right
step death
until_start level1.cfg
step restart
# ...back at the start: to the wall, then jumping (held) up it, over the
# pit, on.
cycles 40
down Right
cycles 200
down a
until_start level2.cfg
step level2
at_start level2
# The beetles: into the pit just after the checkpoint...
down Right
until_death
up Right
step death
until_start level2.cfg
step restart
# ...back at the checkpoint, jumping (held) over the pit, the wall, the
# beetles' trenches.
cycles 40
down Right a
until_start level3.cfg
step level3
at_start level3
# The tarn: from the level's left wall onto the raft, still on it while it
# crosses, off at the far bank.
down Left
cycles 60
up Left
cycles 10
down Right
cycles 112
up Right
cycles 150
down Right
until_start level4.cfg
step level4
at_start level4
# The heights: from the level's left wall, jumping onto the spring, up the
# cliff, over the beetle and the pit.
down Left
cycles 60
up Left
cycles 10
down Right a
until_start level5.cfg
step level5
at_start level5
# The cave: from the level's left wall, jumping (held) up the rock and
# across the chasm with the gust, then walking to the door.
down Left
cycles 60
up Left
cycles 10
down Right a
cycles 200
up a
until_start ending.cfg
step ending
at_start ending
down Right
until_start titlescreen.cfg
step title
up Right
cycles 40
xwd -root -silent >"$work/back.xwd"
end_game "$work"
PLAY

cd "$root" || exit 1
bash "$here/../xvfb_run.sh" bash "$work/play.sh" "$bin" "$work" "$here/.." || exit 1

python3 - "$work" "$here/.." <<'CHECK'
import os, sys
work, tests = sys.argv[1], sys.argv[2]
sys.path.insert(0, tests)
import game_run  # noqa: E402
run = game_run.game_run(work, tail=12)
fail = run.fail
steps = [l.split() for l in open(os.path.join(work, "steps")).read().splitlines()]


def report():
    print("steps:\n  " + "\n  ".join(" ".join(s) for s in steps))
    run.report()


failed = [" ".join(s[1:]) for s in steps if s[0] == "FAIL:"]
if failed:
    fail += failed
    report()
# The two deaths, and the restarts that reload the level the checkpoint is
# in: the engine reports no other.
deaths = [" ".join(l.split()[:4]) for l in run.lines if l.startswith("PLAYER DIES IN ")]
if deaths != ["PLAYER DIES IN level1.cfg", "PLAYER DIES IN level2.cfg"]:
    fail.append("deaths %s" % deaths)
if sum(1 for s in steps if s[0] == "restart") != 2:
    fail.append("%d restarts" % sum(1 for s in steps if s[0] == "restart"))
# The sounds: every effect of the game started, and each group's tune.
started = {l.split()[1] for l in run.lines if l.startswith("SOUND: ")}
# (The run meets no beetle's shell and no water: the stomp and the splash
# are not heard in it.)
for effect in ("jump", "coin", "death", "checkpoint", "spring"):
    if effect + ".wav" not in started:
        fail.append("no %s sound (sounds started: %s)" % (effect, sorted(started)))
tunes = [l.split()[1] for l in run.lines if l.startswith("MUSIC: ")]
if tunes[:1] != ["home.wav"] or set(tunes) != {"home.wav", "meadow.wav", "heights.wav", "cave.wav"}:
    fail.append("tunes played %s" % tunes)

import xwd_screen  # noqa: E402

WHITE = (255, 255, 255)


def white_box(rgb, x1, y1, x2, y2):
    """The bounding box of the white pixels (text ink) in the area, or None."""
    xs, ys = [], []
    for y in range(y1, y2):
        for x in range(x1, x2):
            if rgb(x, y) == WHITE:
                xs.append(x)
                ys.append(y)
    return (min(xs), min(ys), max(xs), max(ys)) if xs else None


COIN = (250, 200, 40)
TITLES = {"level1": "The Meadow", "level2": "Beetles", "level3": "The Tarn", "level4": "The Heights",
          "level5": "The Cave", "ending": "Home Again"}
widths = {}
for name, title in TITLES.items():
    rgb = xwd_screen.load(os.path.join(work, name + ".xwd"))
    # The level's title, centred over the middle of the screen: its width
    # goes with its number of letters (the font's cells are all as wide).
    box = white_box(rgb, 100, 280, 700, 330)
    if box is None:
        fail.append("%s: no title text" % name)
        continue
    centre = (box[0] + box[2]) / 2
    if abs(centre - 400) > 12:
        fail.append("%s: title centred at %d" % (name, centre))
    widths[name] = (box[2] - box[0] + 1) / len(title)
    if name != "ending":
        # The coin display, its coin in the top-left corner and its count
        # beside it: "x 0" at every level's start but the first...
        if rgb(36, 36) != COIN:
            fail.append("%s: no coin display (%s)" % (name, rgb(36, 36)))
        count = white_box(rgb, 64, 4, 200, 60)
        if count is None:
            fail.append("%s: no coin count" % name)
        else:
            widths[name + " count"] = count[2] - count[0] + 1
if widths:
    per_letter = [w for n, w in widths.items() if not n.endswith("count")]
    if max(per_letter) - min(per_letter) > 4:
        fail.append("title widths per letter %s" % widths)
# The counts: "x" and one digit until the coins reach ten.
counts = [widths.get(n + " count") for n in ("level1", "level2", "level3", "level4", "level5")]
if None not in counts and max(counts) - min(counts) > 2:
    fail.append("coin counts of different lengths %s" % counts)

# The first level's greeting: the speech box's pointer stands on the box's
# top (an unbroken run of rows in the frame's colours up from it), and the
# hero stands over the pointer's tip, his boots above it.
FRAME = ((85, 53, 53), (222, 178, 120), (40, 20, 20))
rgb = xwd_screen.load(os.path.join(work, "level1.xwd"))
top = 570
while top > 0 and rgb(20, top - 1) in FRAME:
    top -= 1
pointer = []
for y in range(top - 1, top - 60, -1):
    xs = [x for x in range(8, 792) if rgb(x, y) in FRAME]
    if not xs:
        break
    pointer.append((y, min(xs), max(xs)))
if rgb(20, 570) != FRAME[0] or len(pointer) < 6:
    fail.append("level1: no pointer on the speech box (box top %d, %d rows over it)" % (top, len(pointer)))
else:
    tip_y, x1, x2 = pointer[-1]
    if not any(rgb(x, y) == (70, 44, 30) for x in range(x1 - 16, x2 + 16) for y in range(tip_y - 24, tip_y)):
        fail.append("level1: no hero over the pointer's tip at %d, %d" % (x1, tip_y))

# The ending: its coin in the middle, the count beside it and a line over it.
rgb = xwd_screen.load(os.path.join(work, "ending.xwd"))
if rgb(336 + 32, 160 + 34) != COIN:
    fail.append("ending: no coin (%s)" % (rgb(336 + 32, 160 + 34),))
if white_box(rgb, 400, 160, 560, 220) is None:
    fail.append("ending: no coin count")
# ...and the hero's cottage before the door, its window lit.
if not any(rgb(x, y) == (255, 220, 110) for x in range(580, 598) for y in range(438, 452)):
    fail.append("ending: no cottage (%s)" % (rgb(588, 444),))
# The --fps overlay over the title screen: one line of text at y 60 (the
# font's 14 pixels high at twice the size, with its shadow), nothing of a
# second line under it, clear of the title's logo at y 88.
rgb = xwd_screen.load(os.path.join(work, "title.xwd"))
if white_box(rgb, 0, 56, 800, 78) is None:
    fail.append("title: no --fps line")
if white_box(rgb, 0, 78, 800, 88) is not None:
    fail.append("title: the --fps overlay goes on below its first line (%s)" % (white_box(rgb, 0, 78, 800, 88),))
# The title screen, at the start and again after the ending: no display.
for name in ("title", "back"):
    rgb = xwd_screen.load(os.path.join(work, name + ".xwd"))
    if rgb(36, 36) == COIN:
        fail.append("%s: a coin display over the title screen" % name)
    if white_box(rgb, 200, 280, 600, 330) is None:
        fail.append("%s: no hint under the title" % name)
if fail:
    report()
start = float(steps[0][1])
took = float([s for s in steps if s[0] == "title"][0][1]) - start
ending = float([s for s in steps if s[0] == "ending"][0][1]) - start
# The frames drawn each second, from the engine's --fps lines.
fps = [int(l.split()[4]) for l in run.lines if l.startswith("FRAME STATS: ")]
print("bundled game play: ok, title to ending in %.1f s, title to title in %.1f s (%s); frames a second "
      "over the run: mean %.1f, lowest %d, highest %d over %d seconds" %
      (ending, took, ", ".join("%s %.1f" % (s[0], float(s[1]) - start) for s in steps[1:]),
       sum(fps) / max(1, len(fps)), min(fps or [0]), max(fps or [0]), len(fps)))
CHECK
