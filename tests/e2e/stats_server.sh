#!/usr/bin/env bash
# The statistics server utility on loopback, driven as its users would:
# curl for definitions, uploads, queries and the status (replies read by
# Python's strict json module), the game itself uploading its statistics
# to it at exit (under its own Xvfb), SIGTERM and a restart that answers
# the same rows, the module's publisher token, and ab for 2 KB uploads
# under load. Bounded: every client has a timeout, the load run is fixed
# in size.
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
--file missing.json|COULD NOT OPEN missing.json
-p 0|ERROR: PORT MUST LIE IN THE RANGE 1-65535: '0'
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
# document r (its text t) for which the Python expression CHECK holds.
req() {
	local what=$1 method=$2 path=$3 body=$4 check=$5
	local args=(-s -m 10 -o "$out/reply" -w '%{http_code}')
	[ "$method" = POST ] && args+=(-H 'Expect:' --data-binary "$body")
	local code
	code=$(curl "${args[@]}" "$base$path")
	[ "$code" = 200 ] || fail "$what: status $code"
	python3 - "$out/reply" "$check" <<'PY' || fail "$what: $(head -c 300 "$out/reply")"
import json, sys
t = open(sys.argv[1]).read()
r = json.loads(t)
sys.exit(0 if eval(sys.argv[2]) else 1)
PY
}

mv=$(python3 -c 'import json,re,sys; t=open(sys.argv[1]).read(); print(".".join(re.search(r"version: \[([0-9, ]*)\]", t).group(1).replace(" ", "").split(",")))' \
	"$root/modules/tarnwick/module.cfg")
definitions='[{"name": "quit", "tables": [{"name": "quits", "global_scope": true}, {"name": "where", "key": "[x, y]"}]},
	{"name": "boom", "tables": [{"name": "t", "key": "[zero][5]"}]},
	{"name": "big", "tables": [{"name": "t", "key": "size([x] * 2000000)"}]}]'
define() {
	printf '{"type": "upload_table_definitions", "module": "tarnwick", "definition": %s%s}' "$definitions" \
		"${1:+, \"token\": \"$1\"}"
}
upload() {
	printf '{"type": "stats", "version": "e2e", "module": "tarnwick", "module_version": "%s", "user_id": %s,
		"levels": [{"level": "level1.cfg", "stats": [%s]}]}' "$mv" "$1" "$2"
}
query="/?version=&module=tarnwick&module_version=$mv&level=level1.cfg"

start_server
ss -ltn | grep -q "127.0.0.1:$port " || fail "the server does not listen on loopback only"
req "no modules" GET "/?type=status" - 'r == {}'
req "definitions" POST / "$(define)" 'r["status"] == "ok" and len(r["token"]) == 32'
token=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["token"])' "$out/reply")
req "status" GET "/?type=status" - 'r == {"tarnwick": "OK"}'
req "an upload" POST /cgi-bin/upload-tarnwick "$(upload 1 '{"type": "quit", "x": 10, "y": 20}')" \
	't == "{ \"status\": \"ok\" }"'

# The game uploads its statistics to the server when it ends: a quit on
# level 1 through the pause menu.
cat >"$out/play.sh" <<'PLAY'
#!/usr/bin/env bash
set -u
bin=$1 work=$2 tests=$3 port=$4
source "$tests/game_start.sh"
start_game "$work" --no-tests --level level1.cfg --stats-upload-host=127.0.0.1 "--stats-upload-port=$port" || exit 1
sleep 0.5
exit_by_menu "$work" "$work/spare"
PLAY
(cd "$root" && bash "$root/tests/xvfb_run.sh" bash "$out/play.sh" "$bin" "$out/game" "$root/tests" "$port") \
	>"$out/play.log" 2>&1 || fail "the game run failed: $(tail -n 5 "$out/play.log")"
[ "$(cat "$out/game/status" 2>/dev/null)" = 0 ] || fail "the game ended with $(cat "$out/game/status" 2>/dev/null)"
grep -q "^UPLOAD COMPLETE$" "$out/game/err" || fail "the game did not upload: $(grep UPLOAD "$out/game/err")"
req "rows" GET "$query" - \
	'[x["type"] for x in r] == ["quit"] and r[0]["total"] == 2 and {t["name"]: len(t["entries"]) for t in r[0]["tables"]} == {"quits": 1, "where": 2} and {"key": [10, 20], "value": 1} in r[0]["tables"][1]["entries"]'
cp "$out/reply" "$out/rows-before"

# A failing module formula: the sample is left out, the upload answered,
# the failure shown in the status and the server goes on.
req "failing sample" POST / "$(upload 1 '{"type": "boom", "zero": 0}')" 'r == {"status": "ok"}'
grep -q "^ERROR IN MODULE PROCESSING FOR tarnwick$" "$out/err" || fail "no processing error for the module"
req "status after the failure" GET "/?type=status" - 'r["tarnwick"] != "OK" and len(r["tarnwick"]) > 0'
# The server's own value limit (a million elements) holds module formulas.
req "too big a list" POST / "$(upload 1 '{"type": "big", "x": 0}')" 'r == {"status": "ok"}'
req "status after the list" GET "/?type=status" - '"list repeated 2000000 times is too long" in r["tarnwick"]'
req "type not a text" POST / '{"type": 5}' 'r["status"] == "error"'
req "user id a text" POST / "$(upload '"me"' '{"type": "quit"}')" 'r["status"] == "error" and "user_id" in r["message"]'
req "rows unchanged" GET "$query" - "t == open('$out/rows-before').read()"
grep -qsF "$token" "$srv"/* "$out/err" && fail "the token is stored or logged in the clear"

# SIGTERM writes the data; the restarted server answers the same rows.
stop_server
grep -q "^WROTE STATS IN [0-9]*us$" "$out/err" || fail "no data written at SIGTERM"
[ -f "$srv/stats-1.json" ] || fail "no stats-1.json"
start_server
req "rows after the restart" GET "$query" - "t == open('$out/rows-before').read()"

# Later definitions need the token.
req "definitions without the token" POST / "$(define)" 'r["status"] == "error" and "ANOTHER PUBLISHER" in r["message"]'
req "definitions with a wrong token" POST / "$(define 0123456789abcdef0123456789abcdef)" 'r["status"] == "error"'
req "definitions with the token" POST / "$(define "$token")" 't == "{ \"status\": \"ok\" }"'
echo "stats server: definitions, engine upload, queries, failures, restart and token hold"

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
    if r.status != 200 or json.loads(r.read()) != {"status": "ok"}:
        sys.exit(1)
PY
stop_server
made=$(grep -o "STATS TEXT MADE IN [0-9]*us ([0-9]* bytes)" "$out/err" | tail -n 1)
wrote=$(grep -o "WROTE STATS IN [0-9]*us" "$out/err" | tail -n 1)
echo "stats server: the data write after the load: $made on the server's thread; $wrote in all"
