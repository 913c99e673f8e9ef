#!/usr/bin/env bash
# The HTTP server base with real clients on loopback: curl for the request
# table, raw sockets for what curl will not send, 200 idle connections, and
# ab for load, measured against python3 -m http.server and (when installed)
# nginx in the same run. Every server here listens on 127.0.0.1 and ends by
# itself; the whole script is bounded in requests and time.
set -u
source "$(dirname "$0")/../net_tools.sh"
driver="$(dirname "$1")/tests/web_server_driver"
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
	[ -f "$out/server.err" ] && tail -20 "$out/server.err"
	exit 1
}
command -v curl >/dev/null || fail "curl is not installed (scripts/setup.sh)"
command -v ab >/dev/null || fail "ab is not installed (apache2-utils, scripts/setup.sh)"


"$driver" "$out/port" --max-body=1000 --idle-ms=2000 --request-ms=4000 --lifetime-s=150 2>"$out/server.err" &
pids+=($!)
for _ in $(seq 100); do [ -s "$out/port" ] && break; sleep 0.05; done
[ -s "$out/port" ] || fail "the server did not start"
port=$(cat "$out/port")
base="http://127.0.0.1:$port"

# The request table: method and target, body file (or -), status, body start.
printf '{"a": [1, 2], b: "x"}' >"$out/good.json"
printf '{"a": ' >"$out/bad.json"
printf '[%s1]' "$(printf ' %.0s' $(seq 997))" >"$out/fits.json"
printf '[%s1]' "$(printf ' %.0s' $(seq 998))" >"$out/over.json"
while IFS='|' read -r what method target body status expect; do
	args=(-s -o "$out/body" -w '%{http_code}' --max-time 10)
	case $method in
	POST) args+=(--data-binary "@$out/$body" -H 'Expect:' -H 'Content-Type: application/json') ;;
	HEAD) args+=(-I) ;;
	esac
	got=$(curl "${args[@]}" "$base$target")
	[ "$got" = "$status" ] || fail "$what: status $got, expected $status"
	[ -z "$expect" ] || grep -qF -- "$expect" "$out/body" || fail "$what: body '$(head -c 200 "$out/body")'"
done <<'EOF_CASES'
GET without a query|GET|/echo|-|200|GET /echo
GET with a query|GET|/echo?state=5&x=1|-|200|GET /echo state=5 x=1
GET with an empty query|GET|/echo?|-|200|GET /echo
GET of no page|GET|/nothing|-|404|
POST document|POST|/|good.json|200|{"a":[1,2],"b":"x"}
POST of exactly the limit|POST|/|fits.json|200|[1]
POST over the limit|POST|/|over.json|413|the body passes the limit of 1000 bytes
POST no document|POST|/|bad.json|400|ERROR PARSING JSON
HEAD|HEAD|/echo|-|400|
a failing handler|GET|/throw|-|500|the request failed on the server
EOF_CASES
grep -q "^ERROR PARSING JSON$" "$out/server.err" || fail "no ERROR PARSING JSON line"
grep -q "REQUEST HANDLER FAILED: the driver's failing handler" "$out/server.err" || fail "handler failure not logged"
curl -s -D "$out/head" -o /dev/null "$base/echo" || fail "curl GET"
grep -q "^Server: Tolvik/1.0" "$out/head" || fail "no Server header"
grep -qi "^Access-Control-Allow-Origin" "$out/head" && fail "a plain reply allows any origin"

# What curl will not send: a request in many small writes, a request line
# without its CRLF, an unknown method; and 200 connections that say nothing
# while a new client is answered.
python3 - "$port" <<'EOF_PY' || fail "raw socket cases"
import socket, sys, time
port = int(sys.argv[1])

def exchange(pieces, half_close=False, gap=0.0):
    s = socket.create_connection(("127.0.0.1", port), timeout=10)
    for p in pieces:
        s.sendall(p)
        time.sleep(gap)
    if half_close:
        s.shutdown(socket.SHUT_WR)
    reply = b""
    while True:
        data = s.recv(65536)
        if not data:
            break
        reply += data
    s.close()
    return reply

def check(what, reply, status, text=b""):
    line = reply.split(b"\r\n", 1)[0]
    if line != status or text not in reply:
        sys.exit("%s: got %r" % (what, reply[:200]))

body = b'{"split": [1, 2, 3]}'
req = b"POST / HTTP/1.1\r\nContent-Length: %d\r\n\r\n%s" % (len(body), body)
# what | pieces | gap between them | status line | text in the reply
cases = [
    ("POST in small writes", [req[i:i + 4] for i in range(0, len(req), 4)], 0.005, b"HTTP/1.1 200 OK",
     b'{"split":[1,2,3]}'),
    ("unknown method", [b"BREW /pot HTTP/1.1\r\n\r\n"], 0, b"HTTP/1.1 400 Bad Request", b"unknown method"),
    ("no blank after the colon", [b"POST / HTTP/1.1\r\nContent-Length:2\r\n\r\n{}"], 0, b"HTTP/1.1 200 OK", b"{}"),
    ("a tab after the colon", [b"POST / HTTP/1.1\r\nContent-Length:\t2\r\n\r\n{}"], 0, b"HTTP/1.1 200 OK", b"{}"),
    ("two different Content-Lengths", [b"POST / HTTP/1.1\r\nContent-Length: 2\r\nContent-Length: 9\r\n\r\n{}"], 0,
     b"HTTP/1.1 400 Bad Request", b"two different Content-Length headers"),
    ("HTTP/2.0", [b"GET /echo HTTP/2.0\r\n\r\n"], 0, b"HTTP/1.1 505 HTTP Version Not Supported",
     b"only HTTP/1.0 and HTTP/1.1"),
    ("HTTP/0.9", [b"GET /echo\r\n\r\n"], 0, b"HTTP/1.1 400 Bad Request", b"does not end in HTTP/1.0"),
]
for what, pieces, gap, status, text in cases:
    check(what, exchange(pieces, gap=gap), status, text)
check("request line without CRLF", exchange([b"GET /echo HTTP/1.1"], half_close=True),
      b"HTTP/1.1 400 Bad Request", b"ended before it was complete")

# A body that trickles in, a byte every 1.5 s (within the idle time of 2 s),
# is cut off at the request time limit of 4 s; another client is served
# at once meanwhile.
import threading
trickled = {}
def trickle():
    start = time.time()
    trickled["reply"] = exchange([b"POST / HTTP/1.1\r\nContent-Length: 20\r\n\r\n"] + [b" "] * 3, gap=1.5)
    trickled["seconds"] = time.time() - start
slow = threading.Thread(target=trickle)
slow.start()
time.sleep(1.0)
start = time.time()
check("a client beside a trickling one", exchange([b"GET /echo?beside=1 HTTP/1.1\r\n\r\n"]),
      b"HTTP/1.1 200 OK", b"beside=1")
if time.time() - start > 0.5:
    sys.exit("a client beside a trickling one waited %.2f s" % (time.time() - start))
slow.join()
check("a trickled body", trickled["reply"], b"HTTP/1.1 408 Request Timeout", b"did not arrive in time")
if not 3.5 < trickled["seconds"] < 7.5:
    sys.exit("the trickled body ended after %.2f s" % trickled["seconds"])

idle = [socket.create_connection(("127.0.0.1", port), timeout=10) for _ in range(200)]
for s in idle[::2]:
    s.sendall(b"GET /echo HTTP/1.1\r\nX-Slow: ")
start = time.time()
check("a client beside 200 idle ones", exchange([b"GET /echo?busy=1 HTTP/1.1\r\n\r\n"]),
      b"HTTP/1.1 200 OK", b"busy=1")
if time.time() - start > 1.0:
    sys.exit("a client beside 200 idle connections waited %.2f s" % (time.time() - start))
# The idle ones are closed by the server's time limit (2 s here).
time.sleep(2.5)
for s in idle:
    s.settimeout(3)
    try:
        while s.recv(65536):
            pass
    except OSError as e:
        sys.exit("an idle connection was not closed: %s" % e)
    s.close()
EOF_PY

# Load: keep-alive-free GETs. The floor is checked; the figures of every
# server are printed for comparison.
load() { # name url concurrency [count] -> "rps p99 failed non2xx complete"
	timeout 90 ab -r -q -n "${4:-10000}" -c "$3" -s 10 "$2" >"$out/ab.$1.$3" 2>&1
	awk '/^Complete requests:/{c=$3} /^Failed requests:/{f=$3} /^Non-2xx responses:/{n=$3}
	     /^Requests per second:/{r=$4} /^ *99%/{p=$2}
	     END{printf "%s %s %s %s %s\n", (r==""?0:r), (p==""?"-":p), (f==""?"-":f), (n==""?0:n), (c==""?0:c)}' \
		"$out/ab.$1.$3"
}
report() { printf '%-22s -c %-4s %10s req/s  99%% %4s ms  failed %s  non-2xx %s\n' "$1" "$2" $3; }
# Python's server takes only a few connections at once (its listen queue is
# 5): more than that stalls it, so it is measured at -c 10, and briefly.

read -r rps p99 failed non2xx complete <<<"$(load tarnwick "$base/echo" 32)"
report "tarnwick web_server" 32 "$rps $p99 $failed $non2xx"
[ "$complete" = 10000 ] && [ "$failed" = 0 ] && [ "$non2xx" = 0 ] ||
	{ cat "$out/ab.tarnwick.32"; fail "failed requests under load"; }
awk -v r="$rps" 'BEGIN{exit !(r >= 1000)}' || fail "$rps requests per second at -c 32, under the floor of 1000"

read -r rps p99 failed non2xx complete <<<"$(load tarnwick "$base/echo" 100)"
report "tarnwick web_server" 100 "$rps $p99 $failed $non2xx"
[ "$complete" = 10000 ] && [ "$failed" = 0 ] && [ "$non2xx" = 0 ] ||
	{ cat "$out/ab.tarnwick.100"; fail "failed requests at -c 100"; }
awk -v r="$rps" 'BEGIN{exit !(r >= 10000)}' || echo "NOTE: $rps requests per second at -c 100, under the goal of 10000"

mkdir -p "$out/www"
echo "GET /echo" >"$out/www/echo"
py_port=$(free_port)
python3 -m http.server "$py_port" --bind 127.0.0.1 --directory "$out/www" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do curl -s -o /dev/null "http://127.0.0.1:$py_port/echo" && break; sleep 0.05; done
report "python3 -m http.server" 10 "$(load python "http://127.0.0.1:$py_port/echo" 10 2000 | cut -d' ' -f1-4)"
report "tarnwick web_server" 10 "$(load tarnwick "$base/echo" 10 2000 | cut -d' ' -f1-4)"

if command -v nginx >/dev/null; then
	ng_port=$(free_port)
	mkdir -p "$out/nginx"
	cat >"$out/nginx/nginx.conf" <<EOF_NGINX
worker_processes 1;
daemon off;
pid $out/nginx/nginx.pid;
error_log $out/nginx/error.log;
events { worker_connections 1024; }
http {
	access_log off;
	client_body_temp_path $out/nginx/body;
	proxy_temp_path $out/nginx/proxy;
	fastcgi_temp_path $out/nginx/fastcgi;
	uwsgi_temp_path $out/nginx/uwsgi;
	scgi_temp_path $out/nginx/scgi;
	server {
		listen 127.0.0.1:$ng_port;
		location / { return 200 "GET /echo\\n"; }
	}
}
EOF_NGINX
	nginx -p "$out/nginx" -c "$out/nginx/nginx.conf" 2>"$out/nginx/start.err" &
	pids+=($!)
	for _ in $(seq 100); do curl -s -o /dev/null "http://127.0.0.1:$ng_port/echo" && break; sleep 0.05; done
	report "nginx (1 worker)" 100 "$(load nginx "http://127.0.0.1:$ng_port/echo" 100 | cut -d' ' -f1-4)"
fi

# The server is still there after all of it, and ends when asked.
[ "$(curl -s --max-time 5 "$base/quit")" = "bye" ] || fail "the server did not answer at the end"
wait "${pids[0]}" || fail "the server exited non-zero"
grep -q "CRASH REPORT\|Segmentation\|terminate called" "$out/server.err" && fail "the server crashed"
echo "PASS"
