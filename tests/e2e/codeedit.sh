#!/usr/bin/env bash
# The "codeedit" utility under its own Xvfb, on the fixture module "e2e"
# (tests/data/e2e, put into the scratch HOME's module folder): it opens a
# 600 x 600 window, writes "CREATE DIALOG", shows the object document given;
# text typed and Ctrl+S write the document back to the module, and Escape
# ends the run with status 0.
set -u
bin=$1
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home
mkdir -p "$HOME/.tarnwick/dlc"
cp -r "$here/../data/e2e" "$HOME/.tarnwick/dlc/e2e"

cat >"$work/run.sh" <<'RUN'
#!/usr/bin/env bash
set -u
bin=$1 work=$2
"$bin" --module=e2e --no-tests --utility=codeedit data/objects/e2e_obj.cfg >"$work/out" 2>"$work/err" &
game=$!
win=""
for _ in $(seq 1 400); do
  grep -q "^CREATE DIALOG$" "$work/err" 2>/dev/null && win=$(xdotool search --name '.' 2>/dev/null | head -n 1)
  [ -n "$win" ] && break
  kill -0 "$game" 2>/dev/null || break
  sleep 0.05
done
[ -n "$win" ] || { echo "FAIL: no window"; kill "$game" 2>/dev/null; tail -n 20 "$work/err"; exit 1; }
sleep 1
xdotool getwindowgeometry "$win" | sed -n 's/.*Geometry: //p' >"$work/geometry"
xdotool type --window "$win" --delay 60 '//typed ' 2>/dev/null
sleep 0.3
xdotool keydown --window "$win" ctrl 2>/dev/null
xdotool key --window "$win" s 2>/dev/null
xdotool keyup --window "$win" ctrl 2>/dev/null
sleep 0.5
xdotool key --window "$win" Escape 2>/dev/null
for _ in $(seq 1 100); do
  kill -0 "$game" 2>/dev/null || break
  sleep 0.05
done
if kill -0 "$game" 2>/dev/null; then
  echo "still running after Escape" >"$work/status"
  kill -TERM "$game"
  wait "$game"
else
  wait "$game"
  echo $? >"$work/status"
fi
RUN

cd "$root" || exit 1
bash "$here/../xvfb_run.sh" bash "$work/run.sh" "$bin" "$work" || exit 1

python3 - "$work" "$HOME/.tarnwick/dlc/e2e/data/objects/e2e_obj.cfg" "$here/../data/e2e/data/objects/e2e_obj.cfg" <<'CHECK'
import os, sys
work, saved, original = sys.argv[1:4]
fail = []
err = open(os.path.join(work, "err")).read()
status = open(os.path.join(work, "status")).read().strip()
if status != "0":
    fail.append("exit status " + status)
if "CREATE DIALOG\n" not in err:
    fail.append("no CREATE DIALOG line")
geometry = open(os.path.join(work, "geometry")).read().strip()
if geometry != "600x600":
    fail.append("window %s, not 600x600" % geometry)
text = open(saved).read()
if text != "//typed " + open(original).read():
    fail.append("saved document: %r" % text[:60])
if fail:
    print("FAIL: " + "; ".join(fail))
    print("last lines of the engine's output:\n  " + "\n  ".join(err.splitlines()[-10:]))
    sys.exit(1)
print("codeedit: ok")
CHECK
