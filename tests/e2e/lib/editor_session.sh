# Sourced by the editor's end-to-end scripts (tests/e2e/editor_*.sh); not a
# test itself. Two halves:
#
# The script's own shell:
#   editor_session_init BIN     $bin, $tests (tests/), $root (the
#       repository), a scratch $work (removed at exit) and HOME=$work/home
#       holding the fixture module "e2e" (tests/data/e2e) at $E2E_MODULE.
#   editor_add_module NAME      tests/data/NAME as a further module.
#   editor_run FUNCTION ARGS... FUNCTION (with ARGS) under a private Xvfb
#       (tests/xvfb_run.sh, XVFB_SCREEN, by default 1280x1024x24, wide
#       enough for the editor window), in $E2E_CWD (by default $root). The
#       script's functions and exported variables reach it.
#
# Under the Xvfb (FUNCTION's shell):
#   editor_start DIR ARGS...    the engine with ARGS, its output in DIR/out
#       and DIR/err, once the editor has opened ("OPEN EDITOR: ") and its
#       window (titled $GAME_TITLE, by default "E2E") is there, plus a
#       settling pause: $game, $win. Fails, reporting, without a window.
#   ed_key, ed_type, ed_ctrl, ed_click, ed_drag, ed_rest   keys and the
#       mouse, each with a frame's pause around it.
#   ed_save                     Ctrl+S, until the level is written (its path
#       in DIR/saved_path).
#   ed_find_tool N X0 X1 Y      walks the palette row at Y from X0 to X1,
#       clicking until "CHANGE TOOL: N" is on standard error.
#   ed_wait_line PATTERN [COUNT] [SECONDS]   until DIR/err holds COUNT
#       lines matching PATTERN.
#   ed_shot FILE                the screen as XWD (read by tests/xwd_screen.py).
#   ed_wait_drawn X0 Y0 X1 Y1 lit|dark [SECONDS]   until that part of the
#       screen is drawn on, or black.
#   ed_menu_row N, ed_menu X N, ed_menu_at X Y N   the y of row N of the
#       menu shown, read off the screen; a click on the bar at X (or on the
#       point X, Y), then on row N of the menu it opens.
#   editor_end DIR              SIGTERM, as the window system ends it; the
#       exit status to DIR/status, or "still running ..." when the engine
#       has not ended 10 s later (it is then killed).

editor_session_init() {
	bin=$(realpath "$1")
	tests=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
	root=$(cd "$tests/.." && pwd)
	work=$(mktemp -d)
	# E2E_KEEP=1 keeps the scratch folder (its screens and output) to look at.
	if [ -n "${E2E_KEEP:-}" ]; then
		echo "scratch folder: $work"
	else
		trap 'rm -rf "$work"' EXIT
	fi
	export bin tests root work
	export HOME=$work/home
	export E2E_MODULE=$HOME/.tarnwick/dlc/e2e
	export E2E_CWD=${E2E_CWD:-$root}
	mkdir -p "$HOME/.tarnwick/dlc"
	cp -r "$tests/data/e2e" "$E2E_MODULE"
}

editor_add_module() {
	cp -r "$tests/data/$1" "$HOME/.tarnwick/dlc/$1"
}

editor_run() {
	local fn
	for fn in $(compgen -A function); do
		export -f "${fn?}"
	done
	(cd "$E2E_CWD" && XVFB_SCREEN=${XVFB_SCREEN:-1280x1024x24} bash "$tests/xvfb_run.sh" bash -c '"$@"' editor_run "$@")
}

editor_start() {
	local dir=$1
	shift
	mkdir -p "$dir"
	ed_dir=$dir
	"$bin" "$@" >"$dir/out" 2>"$dir/err" &
	game=$!
	win=""
	for _ in $(seq 1 300); do
		grep -q "^OPEN EDITOR: " "$dir/err" 2>/dev/null &&
			win=$(xdotool search --name "^${GAME_TITLE:-E2E}\$" 2>/dev/null | head -n 1)
		[ -n "$win" ] && break
		kill -0 "$game" 2>/dev/null || break
		sleep 0.05
	done
	if [ -z "$win" ]; then
		echo "FAIL: no editor window"
		kill "$game" 2>/dev/null
		wait "$game"
		tail -n 20 "$dir/err"
		return 1
	fi
	sleep "${E2E_SETTLE:-1.5}"
	# The pointer's events go where the pointer is: the window, at the
	# screen's top-left corner, focused.
	xdotool windowfocus "$win" 2>/dev/null
	return 0
}

ed_key() {
	xdotool key --window "$win" "$@" 2>/dev/null
	sleep 0.3
}

ed_type() {
	xdotool type --window "$win" --delay 60 "$1" 2>/dev/null
	sleep 0.3
}

# Ctrl held around the key: the engine reads the modifiers as they are when
# it handles the key, which may be after a quick release was queued.
ed_ctrl() {
	xdotool keydown --window "$win" ctrl 2>/dev/null
	sleep 0.1
	xdotool key --window "$win" "$1" 2>/dev/null
	sleep 0.1
	xdotool keyup --window "$win" ctrl 2>/dev/null
	sleep 0.5
}

# Ctrl+S, and until the level is written: its "WRITE_LEVEL: " line is out
# and the file is in place (written to a temporary file beside it and
# renamed over it). The path goes to $ed_dir/saved_path.
ed_save() {
	local before path
	before=$(grep -c "^WRITE_LEVEL: " "$ed_dir/err")
	ed_ctrl s
	ed_wait_line "^WRITE_LEVEL: " $((before + 1)) 10 || return 1
	path=$(grep "^WRITE_LEVEL: " "$ed_dir/err" | tail -n 1 | sed 's/^WRITE_LEVEL: //')
	echo "$path" >"$ed_dir/saved_path"
	for _ in $(seq 1 100); do
		[ -e "$path" ] && ! ls "$(dirname "$path")"/.*.tmp* >/dev/null 2>&1 && return 0
		sleep 0.05
	done
	return 1
}

# ed_click X Y [BUTTON]: the pointer moves there and waits a frame, so the
# editor sees what is under it, then clicks.
ed_click() {
	xdotool mousemove --window "$win" "$1" "$2" 2>/dev/null
	sleep 0.15
	xdotool click "${3:-1}" 2>/dev/null
	sleep 0.3
}

# ed_drag X0 Y0 X1 Y1 ...: the left button pressed at the first point, the
# pointer moved through the others, a pause at each, and released.
ed_drag() {
	xdotool mousemove --window "$win" "$1" "$2" 2>/dev/null
	sleep 0.3
	xdotool mousedown 1 2>/dev/null
	shift 2
	while [ $# -ge 2 ]; do
		sleep 0.3
		xdotool mousemove --window "$win" "$1" "$2" 2>/dev/null
		shift 2
	done
	sleep 0.3
	xdotool mouseup 1 2>/dev/null
	sleep 0.4
}

# The pointer off every panel (nothing hovered), and a frame drawn.
ed_rest() {
	xdotool mousemove --window "$win" "${1:-600}" "${2:-600}" 2>/dev/null
	sleep 0.6
}

# The buttons are as large as their icons (or their names, in a game without
# the editor's icons), so a row is walked until it is hit.
ed_find_tool() {
	local n=$1 x
	for x in $(seq "$2" "${5:-6}" "$3"); do
		ed_click "$x" "$4"
		grep -q "^CHANGE TOOL: $n$" "$ed_dir/err" && return 0
	done
	return 1
}

ed_wait_line() {
	local tries=$((${3:-5} * 20))
	for _ in $(seq 1 "$tries"); do
		[ "$(grep -c -- "$1" "$ed_dir/err")" -ge "${2:-1}" ] && return 0
		sleep 0.05
	done
	return 1
}

ed_shot() {
	xwd -root -silent >"$1"
}

# ed_wait_drawn X0 Y0 X1 Y1 lit|dark [SECONDS]: until the screen's rectangle
# holds a drawn (not black) pixel, or none; false when it does not come.
ed_wait_drawn() {
	local end=$((SECONDS + ${6:-6}))
	while :; do
		ed_shot "$ed_dir/wait.xwd"
		python3 - "$ed_dir/wait.xwd" "$tests" "$@" <<'DRAWN' && return 0
import sys
sys.path.insert(0, sys.argv[2])
import xwd_screen
rgb = xwd_screen.load(sys.argv[1])
x0, y0, x1, y1 = (int(v) for v in sys.argv[3:7])
drawn = any(rgb(x, y) != (0, 0, 0) for x in range(x0, x1, 2) for y in range(y0, y1, 2))
sys.exit(0 if drawn == (sys.argv[7] == "lit") else 1)
DRAWN
		[ $SECONDS -lt "$end" ] || return 1
		sleep 0.2
	done
}

# ed_menu_row N: the y of the middle of row N (from 0) of the menu shown.
# The menu pops up at the pointer, over what is below it; its rows are read
# off the screen as the runs of lines, from the pointer down, holding white
# text in the 150 columns right of the pointer.
ed_menu_row() {
	local at
	at=$(xdotool getmouselocation 2>/dev/null | sed -n 's/^x:\([0-9]*\) y:\([0-9]*\) .*/\1 \2/p')
	ed_shot "$ed_dir/menu.xwd"
	python3 - "$ed_dir/menu.xwd" "$1" "$tests" $at <<'ROWS'
import sys
sys.path.insert(0, sys.argv[3])
import xwd_screen
rgb = xwd_screen.load(sys.argv[1])
n, x0, y0 = int(sys.argv[2]), int(sys.argv[4]), int(sys.argv[5])
# Lines holding text; the letters' own gaps (a few lines) do not end a row.
lines = [y for y in range(y0, 1000) if any(min(rgb(x, y)) > 200 for x in range(x0, x0 + 150))]
rows = []
for y in lines:
    if rows and y - rows[-1][1] <= 4:
        rows[-1][1] = y
    else:
        rows.append([y, y])
print((rows[n][0] + rows[n][1]) // 2 if n < len(rows) else -1)
ROWS
}

# ed_menu BUTTON_X N: opens the bar's menu under BUTTON_X and clicks its row
# N; false when the menu has no such row.
ed_menu() {
	ed_menu_at "$1" 22 "$2"
}

# ed_menu_at X Y N: a click at (X, Y) that pops a menu up, then one on its
# row N; false when the menu has no such row.
ed_menu_at() {
	local y=-1
	ed_click "$1" "$2"
	# A loaded machine may take a few frames to draw it.
	for _ in 1 2 3 4; do
		y=$(ed_menu_row "$3")
		[ "$y" -ge 0 ] && break
		sleep 0.3
	done
	[ "$y" -ge 0 ] || return 1
	ed_click $(($1 + 20)) "$y"
}

editor_end() {
	local dir=$1
	kill -TERM "$game" 2>/dev/null
	for _ in $(seq 1 200); do
		kill -0 "$game" 2>/dev/null || break
		sleep 0.05
	done
	if kill -0 "$game" 2>/dev/null; then
		echo "still running 10 s after SIGTERM" >"$dir/status"
		ed_shot "$dir/hung.xwd"
		kill -KILL "$game" 2>/dev/null
		wait "$game" 2>/dev/null
	else
		wait "$game"
		echo $? >"$dir/status"
	fi
}
