#!/usr/bin/env bash
# The three servers (module, statistics, turn-based) on loopback, sent what
# a strict server refuses and what none of them serves, as an attacker
# would, with raw sockets: one table of requests for every server. Requests
# that a proxy in front could read otherwise than the server (a blank before
# a header's colon, a folded header line, a Content-Length beside a
# Transfer-Encoding) and a body whose NUL byte would end its document get
# 400 and the reason; a path the server does not serve gets 404 (with the
# error document on the module and statistics servers). Bounded: each
# request has a timeout, the servers end with the script.
set -u
bin=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
out=$(mktemp -d)
pids=()
cleanup() {
	for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
	wait 2>/dev/null
	rm -rf "$out"
}
trap cleanup EXIT
fail() {
	echo "FAIL: $*"
	tail -n 5 "$out"/*.err
	exit 1
}
# A scratch game folder with the turn-based test games; $port is free.
. "$root/tests/tbs_module.sh"
module_port=$(free_port)
stats_port=$(free_port)
tbs_port=$port
mkdir -p "$out/store"
"$bin" --module=tbs_games --utility=module_server --path "$out/store" -p "$module_port" >/dev/null 2>"$out/module.err" &
pids+=($!)
"$bin" --module=tbs_games --utility=stats_server -p "$stats_port" >/dev/null 2>"$out/stats.err" &
pids+=($!)
"$bin" --module=tbs_games --utility=tbs_server --port "$tbs_port" >/dev/null 2>"$out/tbs.err" &
pids+=($!)
for url in "http://127.0.0.1:$module_port/get_summary" "http://127.0.0.1:$stats_port/?type=status" \
	"http://127.0.0.1:$tbs_port/tbs_monitor.html"; do
	wait_for_url "$url" || fail "no server at $url"
done

python3 - "$module_port" "$stats_port" "$tbs_port" <<'PY' || fail "see above"
import json, socket, sys

ports = {"module": int(sys.argv[1]), "stats": int(sys.argv[2]), "tbs": int(sys.argv[3])}


def exchange(port, raw):
    s = socket.create_connection(("127.0.0.1", port), timeout=10)
    s.sendall(raw)
    reply = b""
    while True:
        data = s.recv(65536)
        if not data:
            break
        reply += data
    s.close()
    head, _, body = reply.partition(b"\r\n\r\n")
    return head.split(b"\r\n"), body


def post(body, headers=b""):
    return b"POST / HTTP/1.1\r\nHost: x\r\n" + headers + b"Content-Length: %d\r\n\r\n" % len(body) + body


ERROR_PAGE = {"status": "error", "message": "Unknown path"}
# what | servers | request | status | text in the body, or the document the body is
CASES = [
    ("a blank before a header's colon", "module stats tbs", b"GET / HTTP/1.1\r\nHost : x\r\n\r\n", 400,
     b"'Host ' is no header name"),
    ("a folded header line", "module stats tbs", b"GET / HTTP/1.1\r\nHost: x\r\nX-Long: a\r\n b\r\n\r\n", 400,
     b"header line 4 begins with a blank: folded header lines are not taken"),
    ("Content-Length and Transfer-Encoding", "module stats tbs",
     post(b'{"type": "get_status"}', b"Transfer-Encoding: chunked\r\n"), 400,
     b"both Content-Length and Transfer-Encoding"),
    ("a NUL byte ending a document early", "module stats tbs", post(b'{"a":1}\0anything'), 400,
     b"a NUL byte at byte 8 of the body"),
    ("a path not served", "module stats", b"GET /nothing HTTP/1.1\r\nHost: x\r\n\r\n", 404, ERROR_PAGE),
    ("a path not served", "tbs", b"GET /nothing HTTP/1.1\r\nHost: x\r\n\r\n", 404, b""),
    ("a path going up", "module stats", b"GET /../stats-1.json HTTP/1.1\r\n\r\n", 404, ERROR_PAGE),
    ("the module summary", "module", b"GET /get_summary HTTP/1.1\r\nHost: x\r\n\r\n", 200,
     {"status": "ok", "summary": {}}),
    ("the statistics status", "stats", b"GET /?type=status HTTP/1.1\r\nHost: x\r\n\r\n", 200, {}),
    ("the editor's statistics download", "stats", b"GET /stats/a.cfg?module=m&level=a.cfg HTTP/1.1\r\n\r\n", 200,
     []),
    ("the monitor page", "tbs", b"GET /tbs_monitor.html HTTP/1.1\r\nHost: x\r\n\r\n", 200, b"<"),
]
failed = []
for what, servers, raw, status, expect in CASES:
    for server in servers.split():
        lines, body = exchange(ports[server], raw)
        got = int(lines[0].split(b" ")[1]) if lines and lines[0].startswith(b"HTTP/1.1 ") else 0
        if isinstance(expect, bytes):
            good = expect in body
        else:
            try:
                good = json.loads(body) == expect
            except ValueError:
                good = False
        if got != status or not good:
            failed.append("%s, %s server: %d %r" % (what, server, got, body[:200]))
# The monitor's replies may be read by a page of any origin; no other
# server's are.
lines, _ = exchange(ports["tbs"], b"GET /tbs_monitor?state=1 HTTP/1.1\r\n\r\n")
if b"Access-Control-Allow-Origin: *" not in lines:
    failed.append("the monitor's reply does not allow any origin: %r" % lines)
lines, _ = exchange(ports["stats"], b"GET /?type=status HTTP/1.1\r\n\r\n")
if any(line.lower().startswith(b"access-control") for line in lines):
    failed.append("the statistics server's reply allows other origins: %r" % lines)
for f in failed:
    print("FAIL:", f)
if not failed:
    print("server requests: %d cases on the module, statistics and turn-based servers" %
          sum(len(c[1].split()) for c in CASES))
sys.exit(1 if failed else 0)
PY
for pid in "${pids[@]}"; do kill -0 "$pid" 2>/dev/null || fail "a server died"; done
echo "PASS"
