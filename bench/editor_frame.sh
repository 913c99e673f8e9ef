#!/usr/bin/env bash
# The level editor's frame time on a large level: a 200 x 100-tile level
# (its lower half ground) with 500 objects and the hero, opened in the
# editor with --fps under a private Xvfb and switched to editing (Ctrl+E,
# the game paused). Idle for SECONDS with the pointer over the level,
# then SECONDS painting with the pencil (the left button held, the pointer
# moving across the level), then SECONDS dragging a tile rectangle. Prints
# each phase's mean of the per-second "FRAME STATS" lines, whole seconds
# only, the first one of each phase left out.
#   bench/editor_frame.sh [BUILD_DIR=build] [SECONDS=6]
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build}
seconds=${2:-6}
. "$root/tests/e2e/lib/editor_session.sh"
cd "$root" || exit 1
editor_session_init "$build/tarnwick"
export seconds
export SDL_AUDIODRIVER=dummy

python3 - "$E2E_MODULE/data/level/e2e_big.cfg" <<'LEVEL'
import sys
w, h = 200, 100
rows = [",".join("g" if y >= h // 2 else "" for _ in range(w)) for y in range(h)]
objects = ["{_addr: '0x1000', type: 'e2e_hero', x: 100, y: 1568, is_human: true, label: 'hero', "
           "face_right: true}"]
for n in range(500):
    x, y = 64 + (n % 50) * 120, 96 + (n // 50) * 140
    objects.append("{_addr: '0x%x', type: 'e2e_marker', x: %d, y: %d, label: 'm%d'}" % (n + 1, x, y, n))
open(sys.argv[1], "w").write(
    "{id: 'e2e_big.cfg', dimensions: [0, 0, %d, %d], preloads: '', auto_move_camera: [0, 0], "
    "tile_map: [{x: 0, y: 0, zorder: 0, tiles: '%s'}], character: [%s]}\n"
    % (w * 32 - 1, h * 32 - 1, "\n".join(rows), ", ".join(objects)))
LEVEL

session() {
	E2E_SETTLE=3 editor_start "$work" --module=e2e --edit --level e2e_big.cfg --no-tests --fps || exit 1
	ed_ctrl e
	ed_rest 500 700
	mark() { echo "$1 $(grep -c '^FRAME STATS: ' "$work/err")" >>"$work/marks"; }
	# stroke NAME TOOL Y: with the tool (its number), the left button held
	# for SECONDS while the pointer sweeps the level around the height Y.
	stroke() {
		local y end x=200
		for y in 16 61 99; do
			ed_find_tool "$2" 986 1190 "$y" && break
		done
		xdotool mousemove 200 "$3" 2>/dev/null
		sleep 1
		mark "$1"
		xdotool mousedown 1 2>/dev/null
		end=$((SECONDS + seconds))
		while [ $SECONDS -lt "$end" ]; do
			x=$((x + 9))
			[ $x -gt 900 ] && x=200
			xdotool mousemove "$x" $(($3 + x % 80)) 2>/dev/null
			sleep 0.03
		done
		xdotool mouseup 1 2>/dev/null
		mark -
	}
	mark idle
	sleep "$seconds"
	mark -
	stroke pencil 3 560
	stroke rectangle 0 520
	# Saved, so that the end asks nothing.
	ed_save
	editor_end "$work"
}
editor_run session || exit 1

python3 - "$work" <<'FIGURES'
import os, re, sys
work = sys.argv[1]
stats = [l for l in open(os.path.join(work, "err"), errors="replace").read().splitlines()
         if l.startswith("FRAME STATS: ")]
marks = [l.split() for l in open(os.path.join(work, "marks")).read().splitlines()]
pattern = re.compile(r"FRAME STATS: (\d+) cycles, (\d+) frames; ms per second: (\d+) idle, (\d+) draw, "
                     r"(\d+) process, (\d+) flip")
for (name, first), (_, last) in zip(marks, marks[1:]):
    if name == "-":
        continue
    rows = [tuple(int(v) for v in pattern.match(l).groups()) for l in stats[int(first) + 1:int(last)]]
    if not rows:
        print("%s: no whole seconds measured" % name)
        continue
    n = len(rows)
    cycles, frames, idle, draw, proc, flip = (sum(r[i] for r in rows) for i in range(6))
    print("%s (%d s): %.1f cycles/s, %.1f frames/s; per cycle %.2f ms busy (%.2f ms idle of %.1f); "
          "per frame %.2f ms draw, %.2f ms flip; %.2f ms process per cycle"
          % (name, n, cycles / n, frames / n, (1000.0 * n - idle) / cycles, idle / cycles, 1000.0 * n / cycles,
             draw / max(frames, 1), flip / max(frames, 1), proc / cycles))
FIGURES
