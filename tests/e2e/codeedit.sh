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
. "$3/game_start.sh"
GAME_TITLE=E2E open_window "$work" --module=e2e --no-tests --utility=codeedit data/objects/e2e_obj.cfg || exit 1
for _ in $(seq 1 100); do
  grep -q "^CHECKING FOR PROTOTYPES: " "$work/err" 2>/dev/null && break
  sleep 0.05
done
sleep 1
xdotool getwindowgeometry "$win" | sed -n 's/.*Geometry: //p' >"$work/geometry"
# No key twice in a row: SDL takes a release and a press of the same key
# queued together for a key repeat and drops the press, which a loaded
# machine makes likely. A blank first: one lost while the window comes up
# leaves a comment still, a document that parses (one that does not is not
# saved by the first Ctrl+S).
xdotool type --window "$win" --delay 60 ' /*typed */' 2>/dev/null
sleep 0.3
quick_save
xdotool key --window "$win" Escape 2>/dev/null
wait_exit "$work" "$work/spare"
RUN

cd "$root" || exit 1
bash "$here/../xvfb_run.sh" bash "$work/run.sh" "$bin" "$work" "$here/.." || exit 1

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
# The keys typed stand before the document's own text (the first of them
# may be lost while a loaded machine brings the window up).
before = open(original).read()
if not text.endswith(before) or "typed " not in text[:len(text) - len(before)]:
    fail.append("saved document: %r" % text[:60])
if fail:
    print("FAIL: " + "; ".join(fail))
    print("last lines of the engine's output:\n  " + "\n  ".join(err.splitlines()[-10:]))
    sys.exit(1)
print("codeedit: ok")
CHECK
