#!/usr/bin/env bash
# Kills the statistics server with SIGKILL in the middle of the data write
# that SIGTERM starts, 20 times over a data set of 60000 rows, and checks
# after every restart that each upload it acknowledged is counted, exactly
# once, and that the files it leaves read back. Real clients on loopback
# (curl, Python's http.client); every wait is bounded.
set -u
source "$(dirname "$0")/../net_tools.sh"
bin=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
root=$(cd "$(dirname "$0")/../.." && pwd)
out=$(mktemp -d)
server=
cleanup() {
	[ -n "$server" ] && kill -9 "$server" 2>/dev/null
	wait 2>/dev/null
	[ -n "${KEEP_OUT:-}" ] && echo "kept $out" || rm -rf "$out"
}
trap cleanup EXIT
log="$out/err"
fail() {
	echo "FAIL: $*"
	[ -f "$log" ] && tail -n 20 "$log"
	exit 1
}
command -v curl >/dev/null || fail "curl is not installed (scripts/setup.sh)"
export HOME="$out/home"
srv="$out/srv"
mkdir -p "$HOME" "$srv"
# The engine finds its modules and data in the server's working folder.
for d in modules data; do ln -s "$root/$d" "$srv/$d"; done
port=$(free_port)
base="http://127.0.0.1:$port"

start_server() {
	log=$1
	(cd "$srv" && exec "$bin" --utility=stats_server -p "$port" --max-rows 1000000) >/dev/null 2>"$log" &
	server=$!
	wait_for_url "$base/?type=status" || fail "the server did not start"
}

# check ACKED: the rows of batches 1..ACKED, each once, over the base set.
check() {
	python3 - "$port" "$1" <<'PY' || fail "after $1 acknowledged batches: see above"
import http.client, json, sys
port, acked = int(sys.argv[1]), int(sys.argv[2])
def query(level):
    c = http.client.HTTPConnection("127.0.0.1", port, timeout=30)
    c.request("GET", "/?version=&module=m&module_version=1&level=" + level)
    return json.loads(c.getresponse().read())
whole, level = query(""), query("a.cfg")
total = whole[0]["total"] if whole else 0
where = [t for t in level[0]["tables"] if t["name"] == "where"] if level else []
rows = {tuple(e["key"]): e["value"] for e in where[0]["entries"]} if where else {}
fail = []
if total != 60000 + 10 * acked:
    fail.append("%d samples counted, not %d" % (total, 60000 + 10 * acked))
for b in range(1, acked + 1):
    for y in range(10):
        if rows.get((1000 + b, y)) != 1:
            fail.append("batch %d row %d: %r" % (b, y, rows.get((1000 + b, y))))
if len(rows) != 60000 + 10 * acked:
    fail.append("%d rows, not %d" % (len(rows), 60000 + 10 * acked))
for f in fail[:5]:
    print("FAIL:", f)
sys.exit(1 if fail else 0)
PY
}

start_server "$out/err.0"
definitions='[{"name": "quit", "tables": [{"name": "n", "global_scope": true}, {"name": "where", "key": "[x, y]"}]}]'
curl -s -m 10 -o "$out/reply" -H 'Expect:' --data-binary \
	"{\"type\": \"upload_table_definitions\", \"module\": \"m\", \"definition\": $definitions}" "$base/" &&
	grep -q '"ok"' "$out/reply" || fail "definitions: $(cat "$out/reply")"
python3 - "$port" <<'PY' || fail "the base data set did not go in"
import http.client, json, sys
for u in range(120):
    samples = [{"type": "quit", "x": u, "y": i} for i in range(500)]
    body = json.dumps({"type": "stats", "version": "", "module": "m", "module_version": "1", "user_id": u,
                       "levels": [{"level": "a.cfg", "stats": samples}]})
    c = http.client.HTTPConnection("127.0.0.1", int(sys.argv[1]), timeout=30)
    c.request("POST", "/", body)
    r = c.getresponse()
    if r.status != 200 or json.loads(r.read()) != {"status": "ok"}:
        sys.exit(1)
PY
kill -TERM "$server"
wait "$server"
server=
write_us=$(sed -n 's/^WROTE STATS IN \([0-9]*\)us.*/\1/p' "$out/err.0" | tail -n 1)
[ -n "$write_us" ] || fail "no data write at SIGTERM: $(tail -n 3 "$out/err.0")"
write_ms=$((write_us / 1000 + 1))

mid_write=0
for run in $(seq 1 20); do
	start_server "$out/err.$run"
	check $((run - 1))
	body="{\"type\": \"stats\", \"version\": \"\", \"module\": \"m\", \"module_version\": \"1\", \"user_id\": 1,
		\"levels\": [{\"level\": \"a.cfg\", \"stats\": [$(for y in $(seq 0 9); do
		printf '{"type": "quit", "x": %d, "y": %d}%s' $((1000 + run)) "$y" "$([ "$y" = 9 ] || echo ,)"
	done)]}]}"
	[ "$(curl -s -m 10 -H 'Expect:' --data-binary "$body" "$base/")" = '{ "status": "ok" }' ] ||
		fail "batch $run was not acknowledged"
	kill -TERM "$server"
	for _ in $(seq 1 500); do
		grep -q "^WRITING DATA" "$out/err.$run" && break
		sleep 0.01
	done
	grep -q "^WRITING DATA" "$out/err.$run" || fail "run $run: SIGTERM started no write"
	sleep "$(awk -v r=$RANDOM -v ms=$write_ms 'BEGIN { printf "%.3f", (r % ms) / 1000 }')"
	kill -9 "$server" 2>/dev/null
	wait "$server" 2>/dev/null
	server=
	# A write that ended before the kill says how long one takes now: the
	# first, timed while the machine may be busy, can be many times longer,
	# and kills spread over that would mostly come after the write.
	done_us=$(sed -n 's/^WROTE STATS IN \([0-9]*\)us.*/\1/p' "$out/err.$run" | tail -n 1)
	if [ -n "$done_us" ]; then
		[ $((done_us / 1000 + 1)) -lt "$write_ms" ] && write_ms=$((done_us / 1000 + 1))
	else
		mid_write=$((mid_write + 1))
	fi
done
start_server "$out/err.last"
check 20
grep -h "TORN UPLOAD\|READING AN OLDER" "$out"/err.* >"$out/notes"
echo "stats server crash: 20 kills after SIGTERM within its ${write_ms} ms write (the shortest seen, the first $((write_us / 1000 + 1)) ms; $mid_write before it ended), every acknowledged upload counted once after each; $(wc -l <"$out/notes") torn journal lines or unread documents; load $(cut -d' ' -f1-3 /proc/loadavg)"
[ "$mid_write" -ge 5 ] || fail "only $mid_write of the kills came during the write"
