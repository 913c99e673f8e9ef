#!/usr/bin/env bash
# The tbs_server utility with its test bots and its monitor, on loopback:
# the bundled smoke bot on the default port, a bot that plays take-away to
# its end beside one that fails half way, a bot that cannot be made, the
# monitor's files and long poll, debug sessions only with --debug, and the
# bots starting again (not added to) after a game file changes.
set -u
bin=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
out=$(mktemp -d)
server=
stop_server() {
	[ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
	server=
}
trap 'stop_server; rm -rf "$out"' EXIT
fail() {
	echo "FAIL: $*"
	[ -f "$out/err" ] && grep -v handle_incoming "$out/err" | tail -n 30
	exit 1
}
. "$root/tests/tbs_module.sh"

# Starts the server with the arguments; its standard error goes to $out/err.
start_server() {
	"$bin" --module=tbs_games --utility=tbs_server "$@" >"$out/out" 2>"$out/err" &
	server=$!
	wait_for_line "$out/err" "tbs_server(): Listening on port" || fail "the server did not start: $*"
}
post() { curl -s -m 5 -d "$1" "http://127.0.0.1:$2/tbs"; }
# The monitor's current state, asked for as one that is behind.
monitor() { curl -s -m 5 "http://127.0.0.1:$1/tbs_monitor?state=-1"; }

# The smoke bot on the default port.
start_server --bot smoke
grep -q "^MONITOR URL: http://localhost:23457/tbs_monitor.html$" "$out/err" || fail "no monitor URL for 23457"
grep -q "^tbs_server(): Listening on port 23457$" "$out/err" || fail "not on port 23457"
grep -q "^CREATE BOT$" "$out/err" || fail "no CREATE BOT"
for _ in $(seq 50); do
	[ "$(grep -c '^SET STATE: ' "$out/err")" = 3 ] && break
	sleep 0.1
done
[ "$(grep -c '^SET STATE: ' "$out/err")" = 3 ] || fail "the smoke bot did not answer its three steps"
grep -q '"success": 0' "$out/err" && fail "a smoke validation failed"
[ "$(monitor 23457 | grep -c '"success": 1')" = 3 ] || fail "the monitor does not show the smoke bot's state"
stop_server

# A bot that plays take-away to the end, beside one that fails half way.
start_server --port "$port" --bot take_away_bot --bot failing_bot
for _ in $(seq 80); do
	[ "$(grep -c '^BOT SEND REQUEST$' "$out/err")" = 8 ] && grep -q '"winner": 1' "$out/err" && break
	sleep 0.1
done
grep -q "NO REQUEST TO SEND: 5 IN" "$out/err" || fail "the failing bot did not stop at its second step"
[ "$(grep -c '^BOT SEND REQUEST$' "$out/err")" = 8 ] || fail "the bots did not send 6 + 2 requests"
grep -q '"success": 0' "$out/err" && fail "a take-away validation failed"
grep -q '"winner": 1' "$out/err" || fail "the take-away game did not end"
post '{"type": "get_status", "last_seen": -1}' "$port" | grep -q '"lobby"' || fail "the server stopped with the bot"

# The monitor: its two files, a long poll that waits until the next second, and
# nothing else.
curl -s -m 5 -D "$out/head" -o "$out/page" "http://127.0.0.1:$port/tbs_monitor.html"
grep -qi "^content-type: text/html" "$out/head" && grep -q "tbs_monitor.js" "$out/page" || fail "no monitor page"
curl -s -m 5 -D "$out/head" -o /dev/null "http://127.0.0.1:$port/tbs_monitor.js"
grep -qi "^content-type: text/javascript" "$out/head" || fail "no monitor script"
current=$(monitor "$port" | python3 -c 'import json, sys; print(json.load(sys.stdin)["state"])')
started=$(date +%s%N)
reply=$(curl -s -m 5 "http://127.0.0.1:$port/tbs_monitor?state=$current")
waited=$((($(date +%s%N) - started) / 1000000))
[ "$reply" = '{ "new_data": false }' ] || fail "an up-to-date poll got: $reply"
[ "$waited" -le 1500 ] || fail "an up-to-date poll waited $waited ms"
for url in /tbs_monitor /../CMakeLists.txt /data/tbs/tbs_monitor.html /favicon.ico; do
	code=$(curl -s -m 5 -o "$out/page" -w '%{http_code}' "http://127.0.0.1:$port$url")
	[ "$code" = 404 ] && [ ! -s "$out/page" ] || fail "GET $url was not refused with 404: $code $(head -c 100 "$out/page")"
done
grep -q "^UNSUPPORTED GET REQUEST$" "$out/err" || fail "no UNSUPPORTED GET REQUEST line"

# "debug_session" picks a session only with --debug (and from this machine).
post '{"type": "request_updates", "debug_session": true}' "$port" | grep -q '"unknown_message"' ||
	fail "debug_session was honoured without --debug"
stop_server
start_server --port "$port" --debug
post '{"type": "request_updates", "debug_session": true}' "$port" | grep -q '"invalid_session"' ||
	fail "debug_session was not honoured with --debug"
stop_server

# A bot that cannot be made: the later ones are not made, the monitor says why.
start_server --port "$port" --bot nosuch --bot smoke
sleep 0.5
grep -q "^CREATE BOT$" "$out/err" && fail "a bot after the missing one was made"
monitor "$port" | grep -q '"error"' || fail "the monitor does not show the missing bot"
stop_server

# A changed game file drops the games and starts the bots again, once each.
start_server --port "$port" --bot smoke
wait_for_line "$out/err" '"invalid_session"' || fail "the smoke bot did not finish"
cp modules/tbs_games/data/tbs/take_away.cfg "$out/t.cfg" && mv "$out/t.cfg" modules/tbs_games/data/tbs/take_away.cfg
wait_for_line "$out/err" "code modified" || fail "the change was not noticed"
for _ in $(seq 50); do
	[ "$(grep -c '^SET STATE: ' "$out/err")" = 6 ] && break
	sleep 0.1
done
[ "$(grep -c '^CREATE BOT$' "$out/err")" = 2 ] || fail "the bots were not made again exactly once"
[ "$(grep -c '^SET STATE: ' "$out/err")" = 6 ] || fail "the bot made again did not run its steps"
sleep 0.5
[ "$(grep -c '^BOT SEND REQUEST$' "$out/err")" = 6 ] || fail "more requests than two runs of the bot"
stop_server
echo "tbs bots: ok"
