#!/usr/bin/env bash
# The key-binding dialog of the bundled game, with real keys and the mouse:
# Escape, "Controls...", a click on the jump key's button, J, "Back", then
# the game is left through the pause menu. preferences.cfg then holds
# "key_jump" 106 (J), and the next start jumps with J: the hero saved mid-jump
# stands higher than before. Runs under its own Xvfb with a scratch HOME.
set -u
bin=$1
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
work=$(mktemp -d)
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
export HOME=$work/home
mkdir -p "$HOME" "$work/again"

# At 800 x 600 the dialog is 400 x 480 at (200, 60); with labels 16 high
# the jump key's button is 70 x 60 at (285, 341) on the screen and "Back"
# 230 x 60 at (285, 421). The pause menu's "Controls..." is at (284, 312).
cat > "$work/play.sh" <<'PLAY'
#!/usr/bin/env bash
set -u
bin=$1 work=$2 tests=$3
source "$tests/game_start.sh"
start_game "$work" --no-tests --level level1.cfg || exit 1
sleep 0.5
xdotool key --window "$win" Escape 2>/dev/null
sleep 0.5
xdotool mousemove --window "$win" 400 337 click 1 2>/dev/null
sleep 0.5
xwd -root -silent >"$work/dialog.xwd"
xdotool mousemove --window "$win" 320 371 click 1 2>/dev/null
sleep 0.3
xdotool key --window "$win" j 2>/dev/null
sleep 0.3
xwd -root -silent >"$work/bound.xwd"
xdotool mousemove --window "$win" 400 451 click 1 2>/dev/null
sleep 0.5
# Back in the pause menu: Escape resumes, then Escape and Return leave.
xdotool key --window "$win" Escape 2>/dev/null
sleep 0.3
exit_by_menu "$work" "$work/again"

# The next start: J jumps.
start_game "$work/again" --no-tests --level level1.cfg || exit 1
sleep 1
quick_save
cp "$HOME/.tarnwick/save.cfg" "$work/standing.cfg"
xdotool keydown --window "$win" j 2>/dev/null
sleep 0.25
quick_save
xdotool keyup --window "$win" j 2>/dev/null
cp "$HOME/.tarnwick/save.cfg" "$work/jumping.cfg"
end_game "$work/again"
PLAY

cd "$root" || exit 1
bash "$here/../xvfb_run.sh" bash "$work/play.sh" "$bin" "$work" "$here/.." || exit 1

python3 - "$work" "$here/.." <<'CHECK'
import os, re, sys
work, tests = sys.argv[1], sys.argv[2]
sys.path.insert(0, tests)
import game_run  # noqa: E402
import xwd_screen  # noqa: E402
run = game_run.game_run(work)
fail = run.fail

dialog = xwd_screen.load(os.path.join(work, "dialog.xwd"))
bound = xwd_screen.load(os.path.join(work, "bound.xwd"))
# The jump key's caption changed from A to J; the rest of the dialog stayed.
inside = [(x, y) for x in range(290, 350) for y in range(346, 396)]
if all(dialog(x, y) == bound(x, y) for x, y in inside):
    fail.append("the jump key's button did not change")
# The arrow keys are named by arrows of the game's font: the up key's
# button, 70 x 60 at (365, 155), shows a white caption.
if not any(dialog(x, y) == (255, 255, 255) for x in range(370, 430) for y in range(160, 210)):
    fail.append("the up key's button shows no caption")
if dialog(500, 500) != bound(500, 500):
    fail.append("the dialog changed outside the jump key")

prefs = open(os.path.join(work, "home", ".tarnwick", "preferences.cfg")).read()
key = re.search(r"\"key_jump\"\s*:\s*(-?\d+)", prefs)
if not key or int(key.group(1)) != 106:
    fail.append("key_jump %s in preferences.cfg" % (key.group(1) if key else None))

standing = game_run.hero_position(os.path.join(work, "standing.cfg"))
jumping = game_run.hero_position(os.path.join(work, "jumping.cfg"))
if not standing or not jumping or jumping[1] > standing[1] - 10:
    fail.append("J did not make the hero jump: %s then %s" % (standing, jumping))
if fail:
    run.report()
print("controls dialog: J bound to jump, stored and used at the next start")
CHECK
