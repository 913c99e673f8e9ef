#!/usr/bin/env bash
# A lock-step game whose peer is killed, twenty times over: two copies of the
# engine play the bundled game's two-player level on loopback, seated by the
# rendezvous stand-in (tests/rendezvous_standin.py, on a loopback address of
# its own); once both have compared a few dozen cycles, one copy is killed
# (the second one, then the first, in turn). Every time the survivor waits
# for the dead peer's controls ("DELAYING AND WAITING"), gives up after its
# second ("ERROR: REMOTE HOST TIMED OUT. GAME ABORTED."), ends the networked
# game and plays on. A survivor that had no need of those controls for three
# seconds is sent down the same wait by its check for silent peers: in every
# fourth round the survivor is held up (stopped) for four seconds right
# after the kill, as a busy machine can hold it, and must still take the
# time-out path. ROUNDS sets the number of kills (20).
set -u
bin=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
rounds=${ROUNDS:-20}
out=$(mktemp -d)
trap '[ -n "${KEEP:-}" ] || rm -rf "$out"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
source "$here/../game_start.sh"
copy_game "$root" "$out/game"
cd "$out/game" || exit 1

cat >"$out/play.sh" <<'PLAY'
# One Xvfb for every round; in each, a fresh stand-in and two fresh copies,
# each copy with its own home. A round's verdict goes to OUT/round-N.
set -u
windows() { xdotool search --name '^Tarnwick$' 2>/dev/null | sort; }
start_copy() {
	local dir=$OUT/$1
	mkdir -p "$dir/home"
	HOME="$dir/home" "$BIN" --no-tests --host "$HOST" --level meadow_for_two.cfg >"$dir/out" 2>"$dir/err" &
	echo $! >"$dir/pid"
}
matches() { grep -c '^CHECKSUM MATCH' "$1" 2>/dev/null; }
for round in $(seq 1 "$ROUNDS"); do
	rm -rf "$OUT/a" "$OUT/b"
	mkdir -p "$OUT/a" "$OUT/b"
	python3 "$ROOT/tests/rendezvous_standin.py" 17002 17001 2 "$HOST" >"$OUT/standin" 2>&1 &
	standin=$!
	for _ in $(seq 50); do
		grep -q LISTENING "$OUT/standin" && break
		sleep 0.1
	done
	start_copy a
	sleep 0.3
	start_copy b
	for _ in $(seq 300); do
		[ "$(matches "$OUT/a/err")" -gt 40 ] && [ "$(matches "$OUT/b/err")" -gt 40 ] && break
		sleep 0.1
	done
	if [ $((round % 2)) = 1 ]; then dead=b survivor=a; else dead=a survivor=b; fi
	# What the survivor had written before the kill is not its answer to it.
	before=$(wc -l <"$OUT/$survivor/err")
	kill -KILL "$(cat "$OUT/$dead/pid")"
	if [ $((round % 4)) = 0 ]; then
		kill -STOP "$(cat "$OUT/$survivor/pid")"
		sleep 4
		kill -CONT "$(cat "$OUT/$survivor/pid")"
	fi
	for _ in $(seq 100); do
		grep -q "NETWORK GAME ENDED" "$OUT/$survivor/err" && break
		sleep 0.1
	done
	sleep 0.5
	alive=dead
	kill -0 "$(cat "$OUT/$survivor/pid")" 2>/dev/null && alive=alive
	kill -TERM "$(cat "$OUT/$survivor/pid")" 2>/dev/null
	kill "$standin" 2>/dev/null
	wait
	{
		echo "survivor $survivor $alive"
		echo "matches $(matches "$OUT/a/err") $(matches "$OUT/b/err")"
		tail -n +"$((before + 1))" "$OUT/$survivor/err" | grep -v '^CHECKSUM\|^GET \|^SET ' | head -n 40
	} >"$OUT/round-$round"
done
PLAY

for _ in 1 2 3; do
	host=127.$((RANDOM % 250 + 1)).$((RANDOM % 250 + 1)).$((RANDOM % 250 + 2))
	python3 -c "import socket,sys; s=socket.socket(); s.bind((sys.argv[1], 17002))" "$host" 2>/dev/null && break
done
OUT="$out" BIN="$bin" HOST="$host" ROOT="$root" ROUNDS="$rounds" \
	timeout $((rounds * 30 + 30)) bash "$root/tests/xvfb_run.sh" bash "$out/play.sh" >"$out/play.log" 2>&1

bad=0
for round in $(seq 1 "$rounds"); do
	f=$out/round-$round
	why=""
	if [ ! -f "$f" ]; then
		why="the round did not run"
	elif ! grep -q "^matches [1-9][0-9]* [1-9][0-9]*$" "$f"; then
		why="the copies did not play together: $(grep '^matches' "$f")"
	elif ! grep -q "^DELAYING AND WAITING$" "$f"; then
		why="the survivor never waited for the dead peer's controls"
	elif ! grep -q "^ERROR: REMOTE HOST TIMED OUT. GAME ABORTED.$" "$f"; then
		why="the wait did not time out"
	elif ! grep -q "NETWORK GAME ENDED: meadow_for_two.cfg" "$f"; then
		why="the networked game did not end"
	elif ! grep -q "^survivor . alive$" "$f"; then
		why="the survivor did not live on"
	elif grep -q "terminate called\|ASSERT FAIL" "$f"; then
		why="the survivor aborted"
	fi
	if [ -n "$why" ]; then
		bad=$((bad + 1))
		echo "round $round: $why"
		[ -f "$f" ] && sed 's/^/    /' "$f" | head -n 25
	fi
done
[ "$bad" = 0 ] || fail "$bad of $rounds rounds did not take the time-out path"
echo "multiplayer peer loss: the survivor waited and timed out in all $rounds rounds"
