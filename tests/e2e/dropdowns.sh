#!/usr/bin/env bash
# The list box and the combo box of the "dropdowns" utility, with the mouse
# and keys: a click opens the list box and a click on its second row
# chooses "green"; in the combo box "zz" typed and Return confirm a text
# that is no item (index -1), then a click on its button and on its third
# row choose "c". The utility prints every handler call and, after Escape,
# the selections. Runs under its own Xvfb with a scratch HOME.
set -u
bin=$1
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home
mkdir -p "$HOME"

# The list box is 200 x 30 at (50, 60), its list's rows 17 pixels high from
# y 92; the combo box 150 x 28 at (350, 60), its button square from x 472,
# its rows from y 90.
cat > "$work/drive.sh" <<'DRIVE'
#!/usr/bin/env bash
set -u
bin=$1 work=$2 tests=$3
source "$tests/game_start.sh"
open_window "$work" --no-tests --utility=dropdowns || exit 1
sleep 1
click() {
  xdotool mousemove --window "$win" "$1" "$2" click 1 2>/dev/null
  sleep 0.3
}
click 100 75
click 100 117
click 380 74
xdotool type --window "$win" --delay 120 "zz" 2>/dev/null
xdotool key --window "$win" Return 2>/dev/null
sleep 0.3
click 486 74
click 380 132
# Off the widgets, so that Escape reaches the dialog.
click 600 400
xdotool key --window "$win" Escape 2>/dev/null
wait_exit "$work" "$work/spare"
DRIVE

cd "$root" || exit 1
bash "$here/../xvfb_run.sh" bash "$work/drive.sh" "$bin" "$work" "$here/.." || exit 1

want=$(printf '%s\n' "list select 1 green" "combo change z" "combo change zz" "combo select -1 zz" \
  "combo change c" "combo select 2 c" "list selection: 1" "combo selection: 2 c")
if [ "$(cat "$work/out")" != "$want" ]; then
  echo "FAIL: the handler calls were:"; cat "$work/out"; echo "not:"; echo "$want"; tail -n 20 "$work/err"
  exit 1
fi
[ "$(cat "$work/status")" = 0 ] || { echo "FAIL: status $(cat "$work/status")"; exit 1; }
echo "dropdowns: OK"
