#!/usr/bin/env bash
# The file chooser of the "file_chooser" utility over a tree made here, with
# the mouse and keys: a click into the path editor, the tree's "sub" typed
# as a path relative to the working directory and Enter, a click on its
# first file, "OK". The utility then prints the file's absolute path and
# "cancelled: false"; a second run left with Escape prints
# "cancelled: true". Runs under its own Xvfb with a scratch HOME.
set -u
bin=$1
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home
mkdir -p "$HOME" "$work/tree/base/sub" "$work/tree/base/x"
touch "$work/tree/base/A.PNG" "$work/tree/base/b.txt" "$work/tree/base/sub/c.png" "$work/tree/base/sub/d.txt"
typed=$(python3 -c 'import os, sys; print(os.path.relpath(sys.argv[1], sys.argv[2]))' "$work/tree/base/sub" "$root")

# At 800 x 600 the dialog is 640 x 480 at (80, 60): the path editor's row
# from y 360 at x 110, the file list's rows of 17 pixels from (352, 188),
# "OK" at (110, 533).
cat > "$work/choose.sh" <<'CHOOSE'
#!/usr/bin/env bash
set -u
bin=$1 work=$2 typed=$3 tests=$4
source "$tests/game_start.sh"
open_window "$work" --no-tests --utility=file_chooser "$work/../tree/base" || exit 1
sleep 1
if [ -n "$typed" ]; then
  xdotool mousemove --window "$win" 200 374 click 1 2>/dev/null
  sleep 0.2
  xdotool type --window "$win" --delay 120 "$typed" 2>/dev/null
  xdotool key --window "$win" Return 2>/dev/null
  sleep 0.3
  xdotool mousemove --window "$win" 380 196 click 1 2>/dev/null
  sleep 0.3
  xdotool mousemove --window "$win" 127 544 click 1 2>/dev/null
else
  xdotool key --window "$win" Escape 2>/dev/null
fi
wait_exit "$work" "$work/spare"
CHOOSE

cd "$root" || exit 1
mkdir -p "$work/ok" "$work/escape"
bash "$here/../xvfb_run.sh" bash "$work/choose.sh" "$bin" "$work/ok" "$typed" "$here/.." || exit 1
bash "$here/../xvfb_run.sh" bash "$work/choose.sh" "$bin" "$work/escape" "" "$here/.." || exit 1

fail=0
check() {
  if ! grep -qxF "$2" "$work/$1/out"; then
    echo "FAIL: no line '$2' after $1:"; cat "$work/$1/out"; tail -n 20 "$work/$1/err"; fail=1
  fi
}
check ok "cancelled: false"
check ok "chosen_file: $work/tree/base/sub/c.png"
check escape "cancelled: true"
check escape "chosen_file: "
for how in ok escape; do
  [ "$(cat "$work/$how/status")" = 0 ] || { echo "FAIL: status $(cat "$work/$how/status") after $how"; fail=1; }
done
[ "$fail" = 0 ] && echo "file chooser: OK"
exit "$fail"
