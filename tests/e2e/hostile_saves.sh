#!/usr/bin/env bash
# Saved games that cannot be read, loaded with "--level save.cfg": empty,
# truncated, random bytes, nested far too deep, a link to /dev/zero, a FIFO
# and a number too large for the reader. Each run reports the reader's message, goes on from the title screen
# and, ended with SIGTERM, exits 0 with the preferences written; none ends
# in the C++ runtime's terminate.
#
# Then levels saved from the editor in the way: SIGTERM with unsaved edits
# keeps them in a recovery copy beside the level and ends the run at once,
# the level file untouched; a read-only level file is written only once the
# author says yes to the question, and is refused with the reason when the
# author says no (Escape). Every run has a time limit.
set -u
bin=$1
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
. "$here/lib/editor_session.sh"
editor_session_init "$bin"

cat > "$work/run.sh" <<'RUN'
#!/usr/bin/env bash
set -u
bin=$1 work=$2 tests=$3
source "$tests/game_start.sh"
failures=0
check() {
  local name=$1 expected=$2 case=$work/$1
  mkdir -p "$case"
  export HOME=$case/home
  mkdir -p "$HOME/.tarnwick"
  make_save "$name" "$HOME/.tarnwick/save.cfg"
  start_game "$case" --no-tests --level save.cfg || { failures=$((failures + 1)); return; }
  # The title screen runs after the report.
  for _ in $(seq 1 200); do
    [ "$(grep -c "SET STARTING CYCLES" "$case/err")" -ge 1 ] && grep -q "^GOING ON FROM titlescreen.cfg" "$case/err" && break
    sleep 0.05
  done
  ( sleep 20; kill -KILL "$game" 2>/dev/null ) &
  local watchdog=$!
  end_game "$case"
  kill "$watchdog" 2>/dev/null
  local status why=""
  status=$(cat "$case/status")
  [ "$status" = 0 ] || why="exit status $status"
  grep -q "^ERROR LOADING LEVEL save.cfg: .*$expected" "$case/err" || why="$why; no message '$expected'"
  grep -q "^GOING ON FROM titlescreen.cfg" "$case/err" || why="$why; did not go on from the title"
  grep -q "^WRITE PREFS: " "$case/out" "$case/err" || why="$why; no preferences written"
  grep -q "terminate called" "$case/err" && why="$why; terminated"
  if [ -n "$why" ]; then
    echo "FAIL: $name:$why"
    tail -n 20 "$case/err"
    failures=$((failures + 1))
  else
    echo "$name: $(grep -m 1 "^ERROR LOADING LEVEL" "$case/err" | cut -c 1-160)"
  fi
}
make_save() {
  case $1 in
    empty) : >"$2" ;;
    truncated) printf '{"id": "save.cfg", "character": [{"type": "frog", "x": 1' >"$2" ;;
    random) head -c 4096 /dev/urandom >"$2" ;;
    nested) python3 -c 'import sys; sys.stdout.write("[" * 100000)' >"$2" ;;
    zero_link) ln -s /dev/zero "$2" ;;
    fifo) mkfifo "$2" ;;
    wrapped) printf '{"id": "save.cfg", "dimensions": [0, 0, 799,\n -99999999999999999999]}' >"$2" ;;
  esac
}
check empty "save.cfg"
check truncated "line 1 col"
check random "save.cfg"
check nested "Document nested too deeply"
check zero_link "save.cfg"
check fifo "save.cfg"
# A save is read without positions: the number is not to be had as
# written, and the message says it may have been more than the int the
# reader stopped at.
check wrapped "Coordinate out of range: dimensions is -2147483648 or less, beyond +/-16777216"
exit $failures
RUN

(cd "$root" && timeout 300 bash "$here/../xvfb_run.sh" bash "$work/run.sh" "$bin" "$work" "$here/..") || exit 1

# editor_case NAME ANSWER: the fixture level copied as hostile_NAME.cfg (made
# read-only unless ANSWER is "-"), tiles painted on it in the editor, then
# Ctrl+S answered with ANSWER (a key) when the file is read-only, then
# SIGTERM. What the run left is checked below.
editor_case() {
	local name=$1 answer=$2 dir=$work/editor_$1 level=$E2E_MODULE/data/level/hostile_$1.cfg
	mkdir -p "$dir"
	sed "s/\"e2e\.cfg\"/\"hostile_$name.cfg\"/" "$E2E_MODULE/data/level/e2e.cfg" >"$level"
	cp "$level" "$dir/original.cfg"
	[ "$answer" = - ] || chmod 0444 "$level"
	echo "$level" >"$dir/level_path"
	editor_start "$dir" --module=e2e --edit --level "hostile_$name.cfg" --no-tests || return 0
	ed_drag 300 300 360 330 400 340
	if [ "$answer" != - ]; then
		ed_ctrl s
		ed_wait_line "^LEVEL FILE IS READ-ONLY: " 1 10 && sleep 0.5 && ed_key "$answer"
		sleep 1
	fi
	local at
	at=$(date +%s%N)
	editor_end "$dir"
	echo $((($(date +%s%N) - at) / 1000000)) >"$dir/quit_ms"
}
editors() {
	editor_case sigterm -
	editor_case refused Escape
	editor_case confirmed Return
}
editor_run editors || exit 1

python3 - "$work" <<'CHECK' || exit 1
import os, stat, sys
work = sys.argv[1]
failures = []

def case(name):
    d = os.path.join(work, "editor_" + name)
    read = lambda f: open(os.path.join(d, f)).read() if os.path.exists(os.path.join(d, f)) else ""
    level = read("level_path").strip()
    return d, read, level, open(level).read() if level and os.path.exists(level) else ""

# name: (level file changed, read-only after, recovery copy kept, lines in the output)
expected = {
    "sigterm": (False, False, True, ["UNSAVED EDITS OF "]),
    "refused": (False, True, True, ["LEVEL FILE IS READ-ONLY: ", "The level was not saved: ",
                                    " is read-only (its permissions allow no writing)"]),
    "confirmed": (True, True, False, ["LEVEL FILE IS READ-ONLY: ", "WRITE_LEVEL: "]),
}
for name, (changed, read_only, recovered, lines) in expected.items():
    d, read, level, text = case(name)
    why = []
    status, err = read("status").strip(), read("err")
    if status != "0":
        why.append("exit status %s" % status)
    if read("quit_ms") and int(read("quit_ms")) > 5000:
        why.append("the quit took %s ms" % read("quit_ms").strip())
    if (text != read("original.cfg")) != changed:
        why.append("the level file %s" % ("is unchanged" if changed else "was written"))
    if level and os.path.exists(level) and (not os.stat(level).st_mode & stat.S_IWUSR) != read_only:
        why.append("the level file is %sread-only" % ("not " if read_only else ""))
    recovery = level + ".recovery"
    if os.path.exists(recovery) != recovered:
        why.append("%s recovery copy" % ("no" if recovered else "a"))
    elif recovered and open(recovery).read() == read("original.cfg"):
        why.append("the recovery copy lacks the edits")
    if recovered and ("KEPT IN " + os.path.normpath(recovery)) not in err.replace("//", "/"):
        why.append("the recovery copy's place is not said")
    for line in lines:
        if line not in err:
            why.append("no %r" % line)
    if why:
        failures.append(name + ": " + "; ".join(why))
        print("\n".join(l for l in err.splitlines() if l.strip())[-1500:])
    else:
        print("editor %s: ok" % name)
if failures:
    print("FAIL: " + "\n".join(failures))
    sys.exit(1)
CHECK
echo "hostile_saves: ok"
