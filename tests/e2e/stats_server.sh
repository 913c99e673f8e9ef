#!/usr/bin/env bash
# The statistics server utility on loopback, driven as its users would:
# curl for definitions, a table of uploads (a defined module, one without
# definitions, one too long, a failing formula), queries and the status
# (replies read by Python's strict json module); the game itself, played
# with the keys on a fixture module under its own Xvfb, uploading a load,
# an achievement and a quit; the level editor's "Refresh stats" fetching
# those rows back through a slow proxy while the editor goes on drawing;
# SIGTERM and a restart that answers the same rows; the module's publisher
# token; ab for 2 KB uploads under load; and the server's memory before
# and after 100 uploads of 1 MB, and after a restart. Bounded: every
# client has a timeout, the load runs are fixed in size.
set -u
source "$(dirname "$0")/../net_tools.sh"
bin=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
out=$(mktemp -d)
server=
cleanup() {
	[ -n "$server" ] && kill "$server" 2>/dev/null
	wait 2>/dev/null
	[ -n "${KEEP_OUT:-}" ] && echo "kept $out" || rm -rf "$out"
}
trap cleanup EXIT
fail() {
	echo "FAIL: $*"
	[ -f "$out/err" ] && grep -v "handle_incoming_data time" "$out/err" | tail -n 20
	exit 1
}
command -v curl >/dev/null || fail "curl is not installed (scripts/setup.sh)"
command -v ab >/dev/null || fail "ab is not installed (apache2-utils, scripts/setup.sh)"
export HOME="$out/home"
mkdir -p "$HOME" "$out/srv" "$out/game"
port=$(free_port)
base="http://127.0.0.1:$port"
srv="$out/srv"
# The server's files are those of its working folder; the engine finds its
# modules and data there too.
for d in modules data; do ln -s "$root/$d" "$srv/$d"; done

# Options the utility refuses end it with the message and a failure status.
while IFS='|' read -r opts message; do
	# shellcheck disable=SC2086
	(cd "$srv" && timeout 10 "$bin" --utility=stats_server $opts >/dev/null 2>"$out/bad")
	status=$?
	[ "$status" != 0 ] && [ "$status" != 124 ] || fail "'$opts' gave status $status"
	grep -qxF "$message" "$out/bad" || fail "'$opts': no line '$message' in $(tail -n 3 "$out/bad")"
done <<'EOF_OPTIONS'
-p|ERROR: -p specified without port
--port|ERROR: --port specified without port
--file|ERROR: --file specified without filename
--file modules|stats_server(): not started: COULD NOT READ modules: IT IS A FOLDER
-p 0|ERROR: PORT MUST LIE IN THE RANGE 1-65535: '0'
--max-rows 0|ERROR: --max-rows NEEDS A WHOLE NUMBER FROM 1 TO 1000000000: '0'
--max-levels|ERROR: --max-levels specified without a number
--max-upload-size 99999999999|ERROR: --max-upload-size NEEDS A WHOLE NUMBER FROM 1 TO 16777216: '99999999999'
--verbose|ERROR: UNRECOGNIZED ARGUMENT: '--verbose'
EOF_OPTIONS
[ "$(ls -A "$srv" | tr '\n' ' ')" = "data modules " ] || fail "a refused start left files: $(ls -A "$srv")"

start_server() {
	(cd "$srv" && exec "$bin" --utility=stats_server -p "$port") >"$out/out" 2>>"$out/err" &
	server=$!
	wait_for_url "$base/?type=status" || fail "the server did not start"
}
stop_server() {
	kill -TERM "$server"
	wait "$server"
	local status=$?
	server=
	[ "$status" = 0 ] || fail "SIGTERM ended the server with status $status"
}

# req WHAT METHOD PATH BODY CHECK: the reply must be a 200 with a strict JSON
# document r (its text t) for which the Python expression CHECK holds. A
# BODY of @FILE sends the file.
req() {
	req_status 200 "$@"
}
# req_status CODE WHAT ...: the same for a reply of status CODE; for any
# other than 200 CHECK sees the text t alone.
req_status() {
	local want=$1 what=$2 method=$3 path=$4 body=$5 check=$6
	local args=(-s -m 30 -o "$out/reply" -w '%{http_code}')
	[ "$method" = POST ] && args+=(-H 'Expect:' --data-binary "$body")
	local code
	code=$(curl "${args[@]}" "$base$path")
	[ "$code" = "$want" ] || fail "$what: status $code"
	python3 - "$out/reply" "$check" "$want" <<'PY' || fail "$what: $(head -c 300 "$out/reply")"
import json, sys
t = open(sys.argv[1], errors="replace").read()
r = json.loads(t) if sys.argv[3] == "200" else None
sys.exit(0 if eval(sys.argv[2]) else 1)
PY
}

mv=$(python3 -c 'import json,re,sys; t=open(sys.argv[1]).read(); print(".".join(re.search(r"version: \[([0-9, ]*)\]", t).group(1).replace(" ", "").split(",")))' \
	"$root/modules/tarnwick/module.cfg")
definitions='[{"name": "quit", "tables": [{"name": "quits", "global_scope": true}, {"name": "where", "key": "[x, y]"}]},
	{"name": "boom", "tables": [{"name": "t", "key": "[zero][5]"}]},
	{"name": "lost", "tables": [{"name": "t", "key": "[sample.x / 32, sample.y / 32]"}]},
	{"name": "big", "tables": [{"name": "t", "key": "size([x] * 2000000)"}]}]'
define() {
	printf '{"type": "upload_table_definitions", "module": "tarnwick", "definition": %s%s}' "$definitions" \
		"${1:+, \"token\": \"$1\"}"
}
# upload USER SAMPLES [MODULE]
upload() {
	printf '{"type": "stats", "version": "e2e", "module": "%s", "module_version": "%s", "user_id": %s,
		"levels": [{"level": "level1.cfg", "stats": [%s]}]}' "${3:-tarnwick}" "$mv" "$1" "$2"
}
query="/?version=&module=tarnwick&module_version=$mv&level=level1.cfg"
# The fixture module's tables, one per kind of record the game makes.
probe_definitions='[{"name": "load", "tables": [{"name": "loads", "global_scope": true}]},
	{"name": "achievement", "tables": [{"name": "which", "key": "achievement"}]},
	{"name": "quit", "tables": [{"name": "where", "key": "[x / 32, y / 32]"}]}]'
probe_query="/?version=&module=stats_probe&module_version=1.0.0&level=trail.cfg"

start_server
ss -ltn | grep -q "127.0.0.1:$port " || fail "the server does not listen on loopback only"
req "no modules" GET "/?type=status" - 'r == {}'
req "definitions" POST / "$(define)" 'r["status"] == "ok" and len(r["token"]) == 32'
token=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["token"])' "$out/reply")
req "status" GET "/?type=status" - 'r == {"tarnwick": "OK"}'
req "probe definitions" POST / \
	"{\"type\": \"upload_table_definitions\", \"module\": \"stats_probe\", \"definition\": $probe_definitions}" \
	'r["status"] == "ok"'

# Uploads as the server takes or refuses them: WHAT|STATUS|BODY (a
# variable's name)|CHECK of the reply|CHECK of the status document after
# it, as r ("-": none).
defined=$(upload 1 '{"type": "quit", "x": 10, "y": 20}')
undefined=$(upload 1 '{"type": "quit", "x": 10, "y": 20}' elsewhere)
lost=$(upload 1 '{"type": "lost", "x": 64, "y": 96}')
boom=$(upload 1 '{"type": "boom", "zero": 0}')
python3 - "$out/oversized.json" "$mv" <<'PY'
import json, sys
samples = [{"type": "quit", "x": i, "y": i} for i in range(100000)]
json.dump({"type": "stats", "version": "e2e", "module": "tarnwick", "module_version": sys.argv[2], "user_id": 1,
           "levels": [{"level": "level1.cfg", "stats": samples}]}, open(sys.argv[1], "w"))
PY
oversized="@$out/oversized.json"
while IFS='|' read -r what code body check status; do
	req_status "$code" "$what" POST /cgi-bin/upload-tarnwick "${!body}" "$check"
	[ "$status" = - ] || req "status after: $what" GET "/?type=status" - "$status"
done <<'EOF_UPLOADS'
defined module|200|defined|t == "{ \"status\": \"ok\" }"|r == {"stats_probe": "OK", "tarnwick": "OK"}
module without definitions|400|undefined|"NO STATISTICS TABLES ARE DEFINED FOR MODULE elsewhere" in json.loads(t)["message"]|"elsewhere" not in r
upload over the size limit|413|oversized|"passes the limit of 2097152 bytes" in t|-
formula reading a name it does not see|400|lost|json.loads(t)["message"].startswith("THE UPLOAD IS REFUSED, NOTHING OF IT KEPT: level level1.cfg, sample 1: TABLE t: KEY FORMULA")|r["tarnwick"].startswith('TABLE t: KEY FORMULA [sample.x / 32, sample.y / 32] reads "sample", which the sample does not have')
formula that fails|400|boom|"TABLE t: KEY FORMULA [zero][5] " in json.loads(t)["message"]|r["tarnwick"].startswith("TABLE t: KEY FORMULA [zero][5] ")
EOF_UPLOADS
grep -q "^ERROR IN MODULE PROCESSING FOR tarnwick$" "$out/err" || fail "no processing error for the module"

# The game uploads its statistics to the server when it ends: the fixture
# module's level, where the hero walks right, with the keys, until an
# achievement is attained, and then quits through the pause menu.
source "$root/tests/game_start.sh"
copy_game "$root" "$out/game" "$root/tests/data/modules/stats_probe"
cp "$root/tests/data/modules/stats_probe/achievements.cfg" "$out/game/data/achievements.cfg"
cat >"$out/play.sh" <<'PLAY'
#!/usr/bin/env bash
set -u
bin=$1 work=$2 tests=$3 port=$4
source "$tests/game_start.sh"
GAME_TITLE="Statistics probe" start_game "$work" --no-tests --module=stats_probe --level trail.cfg --stats-upload-host=127.0.0.1 \
	"--stats-upload-port=$port" || exit 1
xdotool keydown --window "$win" Right 2>/dev/null
for _ in $(seq 1 100); do
	grep -q "MILESTONE REACHED" "$work/err" && break
	sleep 0.1
done
xdotool keyup --window "$win" Right 2>/dev/null
sleep 0.5
exit_by_menu "$work" "$work/spare"
PLAY
mkdir -p "$out/run"
(cd "$out/game" && bash "$root/tests/xvfb_run.sh" bash "$out/play.sh" "$bin" "$out/run" "$root/tests" "$port") \
	>"$out/play.log" 2>&1 || fail "the game run failed: $(tail -n 5 "$out/play.log")"
[ "$(cat "$out/run/status" 2>/dev/null)" = 0 ] || fail "the game ended with $(cat "$out/run/status" 2>/dev/null)"
grep -q "MILESTONE REACHED" "$out/run/err" || fail "the hero did not reach the milestone"
grep -q "^UPLOAD COMPLETE$" "$out/run/err" || fail "the game did not upload: $(grep UPLOAD "$out/run/err")"
req "the game's records" GET "$probe_query" - \
	'[x["type"] for x in r] == ["achievement", "load", "quit"] and all(x["total"] == 1 for x in r) and r[0]["tables"] == [{"name": "which", "entries": [{"key": "stats_probe_milestone", "value": 1}]}] and len(r[2]["tables"][0]["entries"]) == 1 and r[2]["tables"][0]["entries"][0]["key"][0] >= 10'
cp "$out/reply" "$out/probe-rows"
req "the game's records over all levels" GET "/?version=&module=stats_probe&module_version=1.0.0&level=" - \
	'r == [{"type": "achievement", "total": 1, "tables": []}, {"type": "load", "total": 1, "tables": [{"name": "loads", "entries": [{"key": None, "value": 1}]}]}, {"type": "quit", "total": 1, "tables": []}]'

# The level editor's "Refresh stats" fetches the level's rows back, through
# a proxy that holds the answer for 3 s: meanwhile the editor shows
# "Downloading..." and goes on (the hero walks with the keys meanwhile).
proxy_port=$(free_port)
python3 - "$proxy_port" "$port" >"$out/proxy.log" 2>&1 <<'PY' &
import socket, sys, time
listener = socket.socket()
listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
listener.bind(("127.0.0.1", int(sys.argv[1])))
listener.listen(4)
listener.settimeout(60)
client, _ = listener.accept()
client.settimeout(10)
request = b""
while b"\r\n\r\n" not in request:
    request += client.recv(65536)
print(request.split(b"\r\n")[0].decode(), flush=True)
time.sleep(3)
upstream = socket.create_connection(("127.0.0.1", int(sys.argv[2])), timeout=10)
upstream.sendall(request)
while True:
    part = upstream.recv(65536)
    if not part:
        break
    client.sendall(part)
client.close()
PY
proxy=$!
cat >"$out/edit.sh" <<'EDIT'
#!/usr/bin/env bash
set -u
source "$tests/e2e/lib/editor_session.sh"
GAME_TITLE="Statistics probe" editor_start "$work" --no-tests --module=stats_probe --edit --level trail.cfg \
	--stats-download-host=127.0.0.1 "--stats-download-port=$proxy_port" || exit 1
# The menu bar's fifth button, "Statistics", found on the screen.
ed_shot "$work/bar.xwd"
x=$(python3 - "$work/bar.xwd" "$tests" <<'BAR'
import sys
sys.path.insert(0, sys.argv[2])
import xwd_screen
rgb = xwd_screen.load(sys.argv[1])
columns = [x for x in range(0, 700) if any(min(rgb(x, y)) > 200 for y in range(12, 34))]
words = []
for x in columns:
    if words and x - words[-1][1] <= 6:
        words[-1][1] = x
    else:
        words.append([x, x])
print(words[4][0] + 4 if len(words) > 5 else -1)
BAR
)
[ "$x" -ge 0 ] || { echo "no Statistics button on the bar" >"$work/fault"; exit 0; }
ed_menu "$x" 1 || { echo "no Refresh stats row" >"$work/fault"; exit 0; }
ed_rest 600 600
sleep 0.5
ed_shot "$work/during1.xwd"
xdotool keydown --window "$win" Right 2>/dev/null
sleep 1
xdotool keyup --window "$win" Right 2>/dev/null
ed_shot "$work/during2.xwd"
ed_wait_line "DOWNLOAD COMPLETE" 1 10
sleep 1
ed_shot "$work/after.xwd"
editor_end "$work"
EDIT
export tests="$root/tests" work="$out/edit" proxy_port bin
mkdir -p "$out/edit"
(cd "$out/game" && XVFB_SCREEN=1280x1024x24 bash "$root/tests/xvfb_run.sh" bash "$out/edit.sh") >"$out/edit.log" 2>&1 ||
	fail "the editor run failed: $(tail -n 5 "$out/edit.log")"
wait "$proxy"
[ ! -s "$out/edit/fault" ] || fail "the editor run: $(cat "$out/edit/fault")"
grep -q "^GET /stats/trail.cfg?module=stats_probe&module_version=1.0.0&level=trail.cfg HTTP/1.1$" "$out/proxy.log" ||
	fail "the download asked for: $(cat "$out/proxy.log")"
python3 - "$out/edit" "$root/tests" "$HOME/.stats_probe/stats/trail.cfg" "$out/probe-rows" <<'SHOTS' || fail "the editor's refresh: see above"
import json, os, sys
sys.path.insert(0, sys.argv[2])
import xwd_screen
work = sys.argv[1]
# White text pixels where "Downloading..." stands; a column white from top
# to bottom is a grid line, not text.
def white(name):
    rgb = xwd_screen.load(os.path.join(work, name + ".xwd"))
    columns = [[min(rgb(x, y)) > 230 for y in range(58, 78)] for x in range(5, 140)]
    return sum(sum(c) for c in columns if not all(c))
def view(name):
    rgb = xwd_screen.load(os.path.join(work, name + ".xwd"))
    return [rgb(x, y) for x in range(200, 900, 7) for y in range(300, 700, 7)]
fail = []
if white("during1") < 20 or white("during2") < 20:
    fail.append("no Downloading... while the download ran (%d, %d white pixels)" % (white("during1"), white("during2")))
if white("after") >= 20:
    fail.append("Downloading... still shown after the download (%d white pixels)" % white("after"))
if view("during1") == view("during2"):
    fail.append("the editor showed the same frame while the download ran (the hero did not walk)")
got = json.load(open(sys.argv[3])) if os.path.exists(sys.argv[3]) else None
if got != json.load(open(sys.argv[4])):
    fail.append("the downloaded statistics are not the rows the game uploaded: %r" % (got,))
for f in fail:
    print("FAIL:", f)
sys.exit(1 if fail else 0)
SHOTS
echo "stats server: the game's load, achievement and quit records, and the editor's refresh of them"

# The server's own value limit (a million elements) holds module formulas.
req_status 400 "too big a list" POST / "$(upload 1 '{"type": "big", "x": 0}')" '"too long" in t'
req "status after the list" GET "/?type=status" - '"list repeated 2000000 times is too long" in r["tarnwick"]'
req_status 400 "type not a text" POST / '{"type": 5}' 'json.loads(t)["status"] == "error"'
req_status 400 "user id a text" POST / "$(upload '"me"' '{"type": "quit"}')" '"user_id" in json.loads(t)["message"]'
req "rows" GET "$query" - \
	'[x["type"] for x in r] == ["quit"] and r[0]["total"] == 1 and {t["name"]: len(t["entries"]) for t in r[0]["tables"]} == {"quits": 1, "where": 1} and {"key": [10, 20], "value": 1} in r[0]["tables"][1]["entries"]'
cp "$out/reply" "$out/rows-before"
grep -qsF "$token" "$srv"/* "$out/err" && fail "the token is stored or logged in the clear"

# SIGTERM writes the data; the restarted server answers the same rows.
stop_server
grep -q "^WROTE STATS IN [0-9]*us ([0-9]* bytes)$" "$out/err" || fail "no data written at SIGTERM"
[ -f "$srv/stats-1.json" ] || fail "no stats-1.json"
start_server
req "rows after the restart" GET "$query" - "t == open('$out/rows-before').read()"
req "the game's rows after the restart" GET "$probe_query" - "t == open('$out/probe-rows').read()"

# Later definitions need the token.
req "definitions without the token" POST / "$(define)" 'r["status"] == "error" and "ANOTHER PUBLISHER" in r["message"]'
req "definitions with a wrong token" POST / "$(define 0123456789abcdef0123456789abcdef)" 'r["status"] == "error"'
req "definitions with the token" POST / "$(define "$token")" 't == "{ \"status\": \"ok\" }"'
echo "stats server: definitions, uploads, queries, failures, restart and token hold"

# Load: 2 KB uploads with the definitions loaded, 20000 of them at -c 20.
python3 - "$out/load.json" "$mv" <<'PY'
import json, sys
samples = []
doc = {"type": "stats", "version": "load", "module": "tarnwick", "module_version": sys.argv[2], "user_id": 5,
       "levels": [{"level": "level1.cfg", "stats": samples}]}
text = json.dumps(doc, indent=1)
while len(text) < 2048:
    samples.append({"type": "quit", "x": len(samples) % 7, "y": len(samples)})
    text = json.dumps(doc, indent=1)
open(sys.argv[1], "w").write(text)
print(len(text), len(doc["levels"][0]["stats"]), file=open(sys.argv[1] + ".size", "w"))
PY
read -r bytes samples <"$out/load.json.size"
n=20000
timeout 120 ab -q -s 10 -n $n -c 20 -p "$out/load.json" -T application/json "$base/cgi-bin/upload-tarnwick" \
	>"$out/ab" 2>&1 || fail "ab failed: $(tail -n 5 "$out/ab")"
rps=$(awk '/^Requests per second/ {print int($4)}' "$out/ab")
failed=$(awk '/^Failed requests/ {print $3}' "$out/ab")
p99=$(awk '/^  99%/ {print $2}' "$out/ab")
echo "stats server: $n uploads of $bytes bytes ($samples samples) at -c 20: $rps uploads/s, 99% within ${p99} ms, $failed failed; load $(cut -d' ' -f1-3 /proc/loadavg)"
[ "$failed" = 0 ] || fail "ab saw failures: $(grep -E 'Failed|Non-2xx|Complete' "$out/ab")"
[ "$rps" -ge 500 ] || fail "only $rps uploads/s"
req "every sample counted" GET "/?version=load&module=tarnwick&module_version=$mv&level=" - \
	"r[0]['total'] == $n * $samples"
# A larger data set for the write: 100000 rows of "where" in 200 uploads.
python3 - "$port" "$mv" <<'PY' || fail "the large data set did not go in"
import http.client, json, sys
port, mv = int(sys.argv[1]), sys.argv[2]
for u in range(200):
    samples = [{"type": "quit", "x": u, "y": i} for i in range(500)]
    body = json.dumps({"type": "stats", "version": "rows", "module": "tarnwick", "module_version": mv, "user_id": u,
                       "levels": [{"level": "level1.cfg", "stats": samples}]})
    c = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
    c.request("POST", "/", body)
    r = c.getresponse()
    if r.status != 200 or json.loads(r.read())["status"] != "ok":
        sys.exit(1)
PY
# Memory: 100 uploads of 1 MB, each of new rows, stay within the module's
# row limit.
rss() { awk '/^VmRSS/ {print int($2 / 1024)}' "/proc/$server/status"; }
before=$(rss)
python3 - "$port" "$mv" <<'PY' || fail "the 1 MB uploads did not go in"
import http.client, json, sys
port, mv = int(sys.argv[1]), sys.argv[2]
for u in range(100):
    samples, size = [], 200
    while size < 1000000:
        samples.append({"type": "quit", "x": 100000 + u, "y": len(samples)})
        size += len(json.dumps(samples[-1])) + 2
    body = json.dumps({"type": "stats", "version": "rss", "module": "tarnwick", "module_version": mv, "user_id": u,
                       "levels": [{"level": "level%d.cfg" % (u % 50), "stats": samples}]})
    c = http.client.HTTPConnection("127.0.0.1", port, timeout=60)
    c.request("POST", "/", body)
    r = c.getresponse()
    if r.status != 200 or json.loads(r.read())["status"] != "ok":
        sys.exit(1)
PY
after=$(rss)
echo "stats server: RSS $before MB before 100 uploads of 1 MB, $after MB after; load $(cut -d' ' -f1-3 /proc/loadavg)"
[ "$after" -lt 1000 ] || fail "the server grew to $after MB"
stop_server
snapshot=$(grep -o "STATS SNAPSHOT TAKEN IN [0-9]*us" "$out/err" | tail -n 1)
wrote=$(grep -o "WROTE STATS IN [0-9]*us ([0-9]* bytes)" "$out/err" | tail -n 1)
echo "stats server: the data write at the end: $snapshot on the server's thread; $wrote in all"
# What a restart reads back stays within the same bounds.
start_server
restarted=$(rss)
echo "stats server: RSS $restarted MB after the restart; load $(cut -d' ' -f1-3 /proc/loadavg)"
[ "$restarted" -lt 1000 ] || fail "the restarted server holds $restarted MB"
stop_server
