#!/usr/bin/env bash
# The turn-based server utility on loopback, played by a Python client
# (tests/tbs_play.py) as its players, observers and many waiting clients
# would; the game is take-away from tests/data/tbs, in a module of its own.
set -u
bin=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
out=$(mktemp -d)
server=
cleanup() {
	[ -n "$server" ] && kill "$server" 2>/dev/null
	wait 2>/dev/null
	rm -rf "$out"
}
trap cleanup EXIT
fail() {
	echo "FAIL: $*"
	tail -n 30 "$out/err"
	exit 1
}
# 500 waiting requests take a descriptor each, on both sides.
ulimit -n 4096 2>/dev/null || ulimit -n "$(ulimit -Hn)"
. "$root/tests/tbs_module.sh"

# Options the utility refuses end it with the message and a failure status.
for bad in 0 65536 x; do
	timeout 10 "$bin" --module=tbs_games --utility=tbs_server --port "$bad" >/dev/null 2>"$out/bad"
	status=$?
	[ "$status" != 0 ] && [ "$status" != 124 ] || fail "--port $bad gave status $status"
	grep -q "tbs_server(): Port must lie in the range 1-65535." "$out/bad" || fail "--port $bad: no message"
done

"$bin" --module=tbs_games --utility=tbs_server --port "$port" >"$out/out" 2>"$out/err" &
server=$!
wait_for_line "$out/err" "tbs_server(): Listening on port $port" || fail "the server did not start"
python3 - "$port" <<'PY' || fail "the server does not answer"
import socket, sys, time
for _ in range(100):
    try:
        socket.create_connection(("127.0.0.1", int(sys.argv[1])), timeout=1).close()
        sys.exit(0)
    except OSError:
        time.sleep(0.05)
sys.exit(1)
PY
# Loopback only unless told otherwise.
ss -ltn | grep -q "127.0.0.1:$port " || fail "the server does not listen on loopback only"

timeout 120 python3 "$root/tests/tbs_play.py" "$port" "$server" || fail "the client run failed"
kill -0 "$server" 2>/dev/null || fail "the server died"
grep -q "BAD SESSION ID: 99" "$out/err" || fail "no BAD SESSION ID line"

# A changed game file drops the running games (the load run's game is open).
lobby() { curl -s -m 5 -d '{"type": "get_status", "last_seen": -1}' "http://127.0.0.1:$port/tbs"; }
lobby | grep -q '"game_info"' || fail "the load run's game is not listed"
cp modules/tbs_games/data/tbs/take_away.cfg "$out/take_away.cfg"
mv "$out/take_away.cfg" modules/tbs_games/data/tbs/take_away.cfg
wait_for_line "$out/err" "code modified" || fail "the changed game file was not noticed"
lobby | grep -q '"games": \[\]' || fail "the games were not dropped: $(lobby)"
kill -0 "$server" 2>/dev/null || fail "the server died after the change"
echo "tbs server: games dropped after a change of their type"

# The lobby forgets: a bound on games, and games over or idle dropped with
# their sessions (tests/tbs_lobby.py), on a server told to forget quickly;
# its load comes from one address, which may hold any number of games here.
kill "$server"
wait "$server" 2>/dev/null
for bad in "--max-games 0" "--idle-timeout x" "--finished-grace -1"; do
	# shellcheck disable=SC2086
	timeout 10 "$bin" --module=tbs_games --utility=tbs_server --port "$port" $bad >/dev/null 2>"$out/bad"
	status=$?
	[ "$status" != 0 ] && [ "$status" != 124 ] || fail "$bad gave status $status"
	grep -q "needs a whole number from 1 up" "$out/bad" || fail "$bad: no message"
done
port=$(free_port)
"$bin" --module=tbs_games --utility=tbs_server --port "$port" --max-games 2000 --finished-grace 1 --idle-timeout 3 \
	--max-games-per-client 100000 >"$out/out" 2>"$out/err" &
server=$!
wait_for_line "$out/err" "tbs_server(): Listening on port $port" || fail "the forgetting server did not start"
timeout 150 python3 "$root/tests/tbs_lobby.py" "$port" "$server" "$(command -v ab)" || fail "the lobby run failed"
kill -0 "$server" 2>/dev/null || fail "the server died"
grep -q "LOBBY FULL: 2000 GAMES" "$out/err" || fail "no LOBBY FULL line"
grep -q "DROPPING GAME .*: it is over" "$out/err" || fail "no DROPPING GAME line"

# One client cannot lock the lobby: 10,000 create_game requests from one
# address while a player at another is served (tests/tbs_flood.py), on a
# server with its default bounds whose unjoined games go after 2 s.
kill "$server"
wait "$server" 2>/dev/null
port=$(free_port)
"$bin" --module=tbs_games --utility=tbs_server --port "$port" --unjoined-timeout 2 >"$out/out" 2>"$out/err" &
server=$!
wait_for_line "$out/err" "tbs_server(): Listening on port $port" || fail "the flooded server did not start"
timeout 150 python3 "$root/tests/tbs_flood.py" "$port" "$(command -v ab)" || fail "the flood run failed"
kill -0 "$server" 2>/dev/null || fail "the server died"
grep -q "CLIENT 127.0.0.1 HOLDS 20 OPEN GAMES" "$out/err" || fail "no line for the flooding client"
grep -q "DROPPING GAME .*: nobody joined it within 2 s" "$out/err" || fail "no DROPPING GAME line for the unjoined games"
