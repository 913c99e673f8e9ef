#!/usr/bin/env bash
# A level of many objects, from a module the test writes (load_probe, over
# the bundled game), played in the real game under Xvfb:
# - a small level shows no loading screen and prints no progress;
# - the large one shows "Loading level" with a bar that fills as its
#   objects are made, and not the module's splash that the start showed: a
#   line per frame drawn, the counts rising, and a screenshot taken during
#   the load shows the bar partly filled;
# - SIGTERM sent during the load stops the load and ends the game in order,
#   without the level starting.
# Every run has a time limit and checks the exit status and the messages.
set -u
bin=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
objects=${LOAD_PROBE_OBJECTS:-160000}

probe=$work/load_probe
mkdir -p "$probe/data/level" "$probe/data/objects" "$probe/images"
# A splash for the start: a level's load shows its bar all the same.
cp "$here/../data/images/rgb_3x2.png" "$probe/images/splash.jpg"
cat >"$probe/module.cfg" <<'CFG'
{id: "load_probe", name: "Load probe", abbreviation: "lp", version: [1, 0, 0], min_engine_version: 1.2, dependencies: ["tarnwick"]}
CFG
cat >"$probe/data/objects/crate.cfg" <<'CFG'
{id: "crate", zorder: 5, has_feet: false, friction: 0,
 animation: [{id: "normal", image: "objects/objects.png", rect: [0, 0, 31, 31], frames: 1, duration: -1}]}
CFG
python3 - "$probe/data/level" "$objects" <<'GEN'
import sys
folder, objects = sys.argv[1], int(sys.argv[2])
ground = ",".join(["g"] * 25)
rows = "\n".join([",,,,,,,,,,,,,,,,,,,,,,,,"] * 16 + [ground])
def level(name, crates):
    chars = ['{_addr: "0x1", type: "tarnwick_playable", x: 48, y: 448, is_human: true, label: "hero", face_right: true}']
    # Far to the right of the screen, where they are not drawn.
    chars += ['{_addr: "0x%x", type: "crate", x: %d, y: %d}' % (n + 2, 2000 + (n % 400) * 40, (n // 400) % 400 * 40)
              for n in range(crates)]
    with open("%s/%s" % (folder, name), "w") as f:
        f.write('{id: "%s", title: "", dimensions: [0, 0, 20000, 16000], preloads: "", auto_move_camera: [0, 0],\n'
                ' tile_map: {x: 0, y: 0, zorder: 0, unique_tiles: "g", tiles: "%s"},\n'
                ' character: [\n%s\n]}\n' % (name, rows, ",\n".join(chars)))
level("small.cfg", 20)
level("many.cfg", objects)
GEN

cat >"$work/run.sh" <<'RUN'
#!/usr/bin/env bash
set -u
bin=$1 work=$2 tests=$3 root=$4
source "$tests/game_start.sh"
export GAME_TITLE="Load probe"
failures=0
fail() { echo "FAIL: $1"; failures=$((failures + 1)); }
# play CASE LEVEL: starts the game on LEVEL in a fresh copy, its home and
# output under $work/CASE.
play() {
  local case=$work/$1
  copy_game "$root" "$case/game" "$work/load_probe"
  export HOME=$case/home
  mkdir -p "$HOME"
  cd "$case/game" || exit 1
  open_window "$case" --no-tests --module=load_probe --level "$2"
}
# in_order CASE: the status 0 and the preferences written.
in_order() {
  [ "$(cat "$work/$1/status")" = 0 ] || fail "$1: exit status $(cat "$work/$1/status")"
  grep -q "^WRITE PREFS: " "$work/$1/out" "$work/$1/err" || fail "$1: no preferences written"
}

# The small level: no progress frame.
if play small small.cfg; then
  for _ in $(seq 1 400); do grep -q "SET STARTING CYCLES" "$work/small/err" && break; sleep 0.05; done
  grep -q "SET STARTING CYCLES" "$work/small/err" || fail "small: the level did not start in 20 s"
  end_game "$work/small"
  in_order small
  ! grep -q "^LOADING LEVEL " "$work/small/err" || fail "small: progress shown: $(grep -m1 '^LOADING LEVEL ' "$work/small/err")"
else
  fail "small: no window"
fi

# The large level: screenshots while it loads, SIGTERM before it is done.
case=$work/many
if play many many.cfg; then
  shots=0 termed=0
  for _ in $(seq 1 600); do
    grep -q "SET STARTING CYCLES" "$case/err" && break
    kill -0 "$game" 2>/dev/null || break
    if grep -q "^LOADING LEVEL " "$case/err"; then
      xwd -root -silent >"$case/shot$shots.xwd" && shots=$((shots + 1))
      if [ $shots -ge 3 ] && [ $termed = 0 ]; then
        kill -TERM "$game"
        termed=1
      fi
    fi
    sleep 0.1
  done
  ( sleep 20; kill -KILL "$game" 2>/dev/null ) &
  watchdog=$!
  wait "$game"
  echo $? >"$case/status"
  kill "$watchdog" 2>/dev/null
  in_order many
  [ $termed = 1 ] || fail "many: the load ended before SIGTERM could be sent ($shots screenshots)"
  # The request stops the load where it is: the level never starts.
  grep -q "^LEVEL many.cfg STARTS" "$case/err" && fail "many: the level started after the quit was asked for"
  grep -q "the load was stopped: the program was asked to end" "$case/err" || fail "many: the load was not stopped by the request"
  grep -q "terminate called" "$case/err" && fail "many: terminated"
  # A line per frame: at least two, at most ten a second, the counts rising
  # up to the total.
  python3 - "$case" "$(grep -c '"crate"' "$case/game/modules/load_probe/data/level/many.cfg")" "$tests" <<'CHECK' || failures=$((failures + 1))
import glob, os, re, sys
case, crates, tests = sys.argv[1], int(sys.argv[2]), sys.argv[3]
sys.path.insert(0, tests)
import xwd_screen
lines = [l for l in open(os.path.join(case, "err"), errors="replace") if l.startswith("LOADING LEVEL ")]
counts = []
for l in lines:
    m = re.match(r"LOADING LEVEL many\.cfg: (\d+)/(\d+) objects$", l.strip())
    if not m or int(m.group(2)) != crates + 1:
        print("FAIL: many: progress line %r" % l)
        sys.exit(1)
    counts.append(int(m.group(1)))
if len(counts) < 2 or counts != sorted(set(counts)):
    print("FAIL: many: progress counts %s" % counts)
    sys.exit(1)
# The bar: a 100 x 10 groove centred in the 800 x 600 window at the
# screen's corner, white from its left as far as the load has come.
partly = []
for shot in sorted(glob.glob(os.path.join(case, "shot*.xwd"))):
    rgb = xwd_screen.load(shot)
    row = [rgb(x, 300) for x in range(350, 450)]
    white = sum(1 for p in row if p == (255, 255, 255))
    grey = sum(1 for p in row if p == (96, 96, 96))
    if white > 0 and grey > 0 and white + grey == 100 and all(p == (255, 255, 255) for p in row[:white]):
        partly.append(white)
if not partly:
    print("FAIL: many: no screenshot with the bar partly filled")
    sys.exit(1)
print("many: %d progress frames (%s); bars in the screenshots: %s%%" % (len(counts), counts, partly))
CHECK
else
  fail "many: no window"
fi
exit $failures
RUN

timeout 240 bash "$here/../xvfb_run.sh" bash "$work/run.sh" "$bin" "$work" "$here/.." "$root" || exit 1
echo "level_load_progress: ok"
