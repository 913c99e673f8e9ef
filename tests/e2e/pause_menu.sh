#!/usr/bin/env bash
# The pause menu of the bundled game, driven with real keys and the mouse.
# First run, on level 1: Escape shows the menu over the frozen level (its
# frame in the screenshot), the music slider is dragged from its right end to
# the middle, Escape resumes and the hero walks right again, then Escape and
# Return end the game: exit status 0, "EXITING WITH VERIFIED SESSION" last,
# the new music volume in preferences.cfg. Second run: Escape and a click on
# "Return to Titlescreen" load the title level. Each button's label lies
# inside its button in the screenshot. Runs under its own Xvfb with
# a scratch HOME.
set -u
bin=$1
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home
mkdir -p "$HOME" "$work/title"

# At 800 x 600 the one-column menu is 312 wide at x 244; its labels and
# sliders are 16 high, so it is 484 high at y 58. Within it: the music
# slider's track from x 292 to 492 at y 118 to 134, the buttons 232 x 50 at
# x 284 from y 242 on, 70 apart.
cat > "$work/play.sh" <<'PLAY'
#!/usr/bin/env bash
set -u
bin=$1 work=$2 tests=$3
source "$tests/game_start.sh"
start_game "$work" --no-tests --level level1.cfg || exit 1
sleep 0.5
xdotool key --window "$win" Escape 2>/dev/null
sleep 0.5
xwd -root -silent >"$work/menu.xwd"
# The music volume starts at 1: the slider's button sits at the track's end.
xdotool mousemove --window "$win" 494 126 mousedown 1 2>/dev/null
sleep 0.1
xdotool mousemove --window "$win" 440 126 2>/dev/null
sleep 0.1
xdotool mousemove --window "$win" 392 126 2>/dev/null
sleep 0.1
xdotool mouseup 1 2>/dev/null
sleep 0.2
xwd -root -silent >"$work/dragged.xwd"
xdotool key --window "$win" Escape 2>/dev/null
sleep 0.3
quick_save
cp "$HOME/.tarnwick/save.cfg" "$work/before.cfg"
xdotool keydown --window "$win" Right 2>/dev/null
sleep 1
xdotool keyup --window "$win" Right 2>/dev/null
sleep 1
quick_save
cp "$HOME/.tarnwick/save.cfg" "$work/after.cfg"
exit_by_menu "$work" "$work/title"

# The second run: back to the title screen.
start_game "$work/title" --no-tests --level level1.cfg || exit 1
sleep 0.5
xdotool key --window "$win" Escape 2>/dev/null
sleep 0.5
xdotool mousemove --window "$win" 400 407 click 1 2>/dev/null
for _ in $(seq 1 100); do
  grep -q "CREATE OBJ: title_logo" "$work/title/err" && break
  sleep 0.05
done
end_game "$work/title"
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
fail, report = run.fail, run.report

menu = xwd_screen.load(os.path.join(work, "menu.xwd"))
SKY, RIM, EDGE, PANEL = (0x78, 0xaa, 0xeb), (12, 10, 16), (120, 110, 150), (36, 30, 44)
# The frame "empty_window" drawn upscaled: a 2-pixel dark rim, a 2-pixel
# light edge, then the dark panel, on all four sides; the level round it.
for name, probe in (("left", lambda i: menu(244 + i, 300)), ("right", lambda i: menu(555 - i, 300)),
                    ("top", lambda i: menu(400, 58 + i)), ("bottom", lambda i: menu(400, 541 - i))):
    seen = [probe(i) for i in range(0, 6)]
    if seen != [RIM, RIM, EDGE, EDGE, PANEL, PANEL] or probe(-1) == RIM:
        fail.append("%s side of the frame %s" % (name, seen))
# Each button's label, in the white of the font "door_label", lies inside
# its button: none of its ink in the panel beside the button's sides.
WHITE = (255, 255, 255)
for n, label in enumerate(("Resume", "Controls...", "Return to Titlescreen", "Exit Game")):
    top = 242 + 70 * n
    ink = [x for y in range(top, top + 50) for x in range(250, 550) if menu(x, y) == WHITE]
    if not ink:
        fail.append("no label on the button %r" % label)
    elif min(ink) < 284 + 4 or max(ink) > 284 + 231 - 4:
        fail.append("the label %r from x %d to %d, outside its button (x 284 to 515)" % (label, min(ink), max(ink)))
if menu(100, 300) != SKY or menu(700, 300) != SKY:
    fail.append("no frozen level beside the menu: %s %s" % (menu(100, 300), menu(700, 300)))

dragged = xwd_screen.load(os.path.join(work, "dragged.xwd"))
if [menu(x, 126) for x in range(284, 500)] == [dragged(x, 126) for x in range(284, 500)]:
    fail.append("the music slider did not move")

prefs = open(os.path.join(work, "home", ".tarnwick", "preferences.cfg")).read()
volume = re.search(r"\"music_volume\"\s*:\s*(-?\d+)", prefs)
if not volume or int(volume.group(1)) != 500:
    fail.append("music_volume %s in preferences.cfg" % (volume.group(1) if volume else None))

def hero_x(name):
    hero = game_run.hero_position(os.path.join(work, name))
    return hero[0] if hero else None

before, after = hero_x("before.cfg"), hero_x("after.cfg")
if before is None or after is None or after < before + 100:
    fail.append("after resuming the hero went from x %s to %s" % (before, after))

title = open(os.path.join(work, "title", "err")).read()
if "CREATE OBJ: title_logo" not in title.split("Return to", 1)[-1]:
    fail.append("no title level after \"Return to Titlescreen\"")
if title.count("SET STARTING CYCLES") < 2:
    fail.append("the title level did not start")
if fail:
    report()
print("pause menu: ok (music volume %s, hero from x %d to %d)" % (volume.group(1), before, after))
CHECK
