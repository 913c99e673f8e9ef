#!/usr/bin/env bash
# Saved games that cannot be read, loaded with "--level save.cfg": empty,
# truncated, random bytes, nested far too deep, a link to /dev/zero and a
# FIFO. Each run reports the reader's message, goes on from the title screen
# and, ended with SIGTERM, exits 0 with the preferences written; none ends
# in the C++ runtime's terminate. Every run has a time limit.
set -u
bin=$1
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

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
  esac
}
check empty "save.cfg"
check truncated "line 1 col"
check random "save.cfg"
check nested "Document nested too deeply"
check zero_link "save.cfg"
check fifo "save.cfg"
exit $failures
RUN

cd "$root" || exit 1
timeout 300 bash "$here/../xvfb_run.sh" bash "$work/run.sh" "$bin" "$work" "$here/.." || exit 1
echo "hostile_saves: ok"
