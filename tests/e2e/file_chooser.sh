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
bin=$1 work=$2 typed=$3 how=$4
"$bin" --no-tests --utility=file_chooser "$work/tree/base" >"$work/out.$how" 2>"$work/err.$how" &
chooser=$!
win=""
for _ in $(seq 1 200); do
  win=$(xdotool search --name '^Tarnwick$' 2>/dev/null | head -n 1)
  [ -n "$win" ] && break
  sleep 0.05
done
[ -n "$win" ] || { echo "FAIL: no window"; kill "$chooser"; wait "$chooser"; exit 1; }
sleep 1
if [ "$how" = ok ]; then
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
for _ in $(seq 1 100); do
  kill -0 "$chooser" 2>/dev/null || break
  sleep 0.05
done
if kill -0 "$chooser" 2>/dev/null; then
  echo "FAIL: the chooser is still open ($how)"
  kill "$chooser"
fi
wait "$chooser"
CHOOSE

cd "$root" || exit 1
for how in ok escape; do
  bash "$here/../xvfb_run.sh" bash "$work/choose.sh" "$bin" "$work" "$typed" "$how" || exit 1
done

fail=0
check() {
  if ! grep -qxF "$2" "$work/out.$1"; then
    echo "FAIL: no line '$2' after $1:"; cat "$work/out.$1"; tail -n 20 "$work/err.$1"; fail=1
  fi
}
check ok "cancelled: false"
check ok "chosen_file: $work/tree/base/sub/c.png"
check escape "cancelled: true"
check escape "chosen_file: "
[ "$fail" = 0 ] && echo "file chooser: OK"
exit "$fail"
