#!/usr/bin/env bash
# The module server utility on loopback, driven as its users would: curl
# for every request of the protocol (bodies built by Python from scratch
# module folders), Python's strict json module for every reply, a restart,
# ab for the summary under load and a 10 MB package downloaded against
# python3 -m http.server serving the same file. Bounded: every client has a
# timeout and the load runs are fixed in size.
set -u
source "$(dirname "$0")/../net_tools.sh"
bin=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
out=$(mktemp -d)
server=
pids=()
cleanup() {
	[ -n "$server" ] && kill "$server" 2>/dev/null
	for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
	wait 2>/dev/null
	rm -rf "$out"
}
trap cleanup EXIT
fail() {
	echo "FAIL: $*"
	[ -f "$out/err" ] && tail -n 20 "$out/err"
	exit 1
}
command -v curl >/dev/null || fail "curl is not installed (scripts/setup.sh)"
command -v ab >/dev/null || fail "ab is not installed (apache2-utils, scripts/setup.sh)"
export HOME="$out/home"
mkdir -p "$HOME"
port=$(free_port)
base="http://127.0.0.1:$port"
store="$out/store"

# Options the utility refuses end it with the message and a failure status.
while IFS='|' read -r opts message; do
	# shellcheck disable=SC2086
	timeout 10 "$bin" --utility=module_server $opts >/dev/null 2>"$out/bad"
	status=$?
	[ "$status" != 0 ] && [ "$status" != 124 ] || fail "'$opts' gave status $status"
	grep -qF "$message" "$out/bad" || fail "'$opts': no '$message' in $(tail -n 3 "$out/bad")"
done <<'EOF_OPTIONS'
--port x|module_server(): Port must lie in the range 1-65535.
-p 70000|module_server(): Port must lie in the range 1-65535.
--path|NEED ARGUMENT AFTER --path
--verbose|UNRECOGNIZED ARGUMENT: --verbose
EOF_OPTIONS

start_server() {
	"$bin" --utility=module_server --path "$store" -p "$port" >"$out/out" 2>>"$out/err" &
	server=$!
	wait_for_url "$base/get_summary" || fail "the server did not start"
}
stop_server() {
	kill "$server"
	wait "$server" 2>/dev/null
	server=
}

# A package of a module made on the spot: make_package ID VERSION [BIG_BYTES]
# writes the upload body to $out/ID.body (with the token in $out/token when
# there is one); the module has an icon, and BIG_BYTES of random data.
cat >"$out/make_package.py" <<'PY'
import base64, hashlib, json, os, sys, zlib
module_id, version = sys.argv[1], json.loads(sys.argv[2])
big = int(sys.argv[3]) if len(sys.argv) > 3 else 0
files = {
    "module.cfg": json.dumps({"id": module_id, "version": version, "name": "Module " + module_id,
                              "icon": "icon.png", "dependencies": []}).encode(),
    "data/level.cfg": b'{"id": "level"}\n',
    "images/icon.png": b"\x89PNG icon of " + module_id.encode(),
}
if big:
    files["data/big.bin"] = os.urandom(big)
manifest, block = {}, b""
for path in sorted(files):
    data = files[path]
    manifest[path] = {"begin": len(block), "size": len(data), "md5": hashlib.md5(data).hexdigest()}
    block += data
def b64(data):
    text = base64.b64encode(data).decode()
    return "\n".join(text[i:i + 64] for i in range(0, len(text), 64))
package = {"id": module_id, "version": version, "name": "Module " + module_id, "author": None,
           "description": None, "dependencies": [], "manifest": manifest, "data": b64(zlib.compress(block)),
           "data_size": len(block), "icon": b64(files["images/icon.png"])}
body = {"type": "upload_module", "module": package}
if os.path.exists(os.environ["OUT"] + "/token"):
    body["token"] = open(os.environ["OUT"] + "/token").read()
json.dump(package, open(os.environ["OUT"] + "/" + module_id + ".package", "w"))
json.dump(body, open(os.environ["OUT"] + "/" + module_id + ".body", "w"), indent=1)
PY
export OUT="$out"
make_package() { python3 "$out/make_package.py" "$@" || fail "could not make the package $1"; }

# req WHAT METHOD PATH [BODY_FILE] CHECK: the reply must be a 200 (or the
# status in WANT) with a strict JSON document r for which the Python
# expression CHECK holds.
req() {
	local what=$1 method=$2 path=$3 body=$4 check=$5
	local args=(-s -m 10 -o "$out/reply" -w '%{http_code}')
	[ "$method" = POST ] && args+=(-H 'Expect:' --data-binary "@$body")
	local code
	code=$(curl "${args[@]}" "$base$path")
	[ "$code" = "${WANT:-200}" ] || fail "$what: status $code"
	python3 - "$out/reply" "$check" <<'PY' || fail "$what: $(head -c 300 "$out/reply")"
import json, sys
r = json.load(open(sys.argv[1]))
sys.exit(0 if eval(sys.argv[2]) else 1)
PY
}
body() { printf '%s' "$1" >"$out/body.json"; echo "$out/body.json"; }

start_server
ss -ltn | grep -q "127.0.0.1:$port " || fail "the server does not listen on loopback only"
req "empty summary" GET /get_summary - 'r == {"status": "ok", "summary": {}}'

# Publish: the first upload answers the publisher token.
make_package m '[1, 0]'
req "first upload" POST /module_upload "$out/m.body" 'r["status"] == "ok" and len(r["token"]) == 32'
python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["token"], end="")' "$out/reply" >"$out/token"
icon=$(python3 -c 'import base64,hashlib,json,sys; print(hashlib.md5(base64.b64decode(json.load(open(sys.argv[1]))["icon"])).hexdigest())' "$out/m.package")
for f in module-data.json m.cfg ".glob/$icon"; do [ -f "$store/$f" ] || fail "no $f in the server folder"; done
grep -qsF "$(cat "$out/token")" "$store"/* "$out/err" && fail "the token is stored or logged in the clear"

# Re-publish: the same version is refused, a newer one without the token
# or with a wrong one too; with the token it is taken.
make_package m '[1, 0]'
req "same version" POST /module_upload "$out/m.body" \
	'"VERSION [1,0] IS NOT NEWER THAN EXISTING VERSION [1,0]" in r["message"]'
token=$(cat "$out/token")
rm "$out/token"
make_package m '[1, 1]'
req "no token" POST /module_upload "$out/m.body" 'r["status"] == "error" and "ANOTHER PUBLISHER" in r["message"]'
printf '0123456789abcdef0123456789abcdef' >"$out/token"
make_package m '[1, 1]'
req "wrong token" POST /module_upload "$out/m.body" 'r["status"] == "error" and "ANOTHER PUBLISHER" in r["message"]'
printf '%s' "$token" >"$out/token"
make_package m '[1, 1]'
req "newer version" POST /module_upload "$out/m.body" 'r == {"status": "ok"}'
req "empty id" POST /module_upload "$(body '{"type": "upload_module", "module": {"id": "", "version": [1]}}')" \
	'"ILLEGAL MODULE ID" in r["message"]'

# Rate and download.
req "rating 6" POST /rate_module "$(body '{"type": "rate", "module_id": "m", "rating": 6}')" \
	'"ILLEGAL RATING" in r["message"]'
req "rating 5" POST /rate_module "$(body '{"type": "rate", "module_id": "m", "rating": 5, "review": "good"}')" \
	'r == {"status": "ok"}'
req "rating again" POST /rate_module "$(body '{"type": "rate", "module_id": "m", "rating": 1}')" \
	'"ALREADY RATED" in r["message"]'
req "download" GET "/download_module?module_id=m" - \
	'r["status"] == "ok" and r["module"] == json.load(open("'"$out"'/m.package"))'
req "unknown module" GET "/download_module?module_id=nope" - 'r == {"status": "error", "message": "No such module"}'
req "unsafe module" GET "/download_module?module_id=../store/m" - 'r["message"] == "No such module"'
WANT=404 req "unknown path" GET "/nothing" - 'r == {"status": "error", "message": "Unknown path"}'
# A refusal tells the client why in its own words: no source location.
req "rating of nothing" POST /rate_module "$(body '{"type": "rate", "module_id": "nope", "rating": 3}')" \
	'r == {"status": "error", "message": "UNKNOWN MODULE ID: nope"}'
grep -q "ASSERTION FAILED: UNKNOWN MODULE ID: nope" "$out/err" || fail "the refusal is not in the server's log"
req "globs" POST /query_globs "$(body '{"type": "query_globs", "keys": ["'"$icon"'"]}')" \
	'__import__("base64").b64decode(r["'"$icon"'"]) == __import__("base64").b64decode(json.load(open("'"$out"'/m.package"))["icon"])'

# A restart keeps the rating and the download; the token still rules.
stop_server
start_server
req "summary after the restart" GET /get_summary - \
	'[r["summary"]["m"][k] for k in ("num_ratings", "sum_ratings", "num_downloads", "version")] == [1, 5, 1, [1, 1]] and r["summary"]["m"]["reviews"] == [{"review": "good"}] and r["summary"]["m"]["previous_versions"][0]["version"] == [1, 0]'
req "rating again after the restart" POST /rate_module "$(body '{"type": "rate", "module_id": "m", "rating": 1}')" \
	'"ALREADY RATED" in r["message"]'
make_package m '[2]'
req "upload after the restart" POST /module_upload "$out/m.body" 'r == {"status": "ok"}'
echo "module server: protocol, restart and ownership hold"

# Load: the summary of 50 published modules under ab.
rm -f "$out/token"
for i in $(seq 1 49); do
	make_package "load_$i" '[1]'
	curl -s -m 10 -H 'Expect:' --data-binary "@$out/load_$i.body" -o /dev/null "$base/module_upload" || fail "upload $i"
done
req "50 modules" GET /get_summary - 'len(r["summary"]) == 50'
timeout 60 ab -q -s 10 -n 10000 -c 100 "$base/get_summary" >"$out/ab" 2>&1 || fail "ab failed: $(tail -n 5 "$out/ab")"
rps=$(awk '/^Requests per second/ {print int($4)}' "$out/ab")
failed=$(awk '/^Failed requests/ {print $3}' "$out/ab")
non2xx=$(awk '/^Non-2xx responses/ {print $3}' "$out/ab")
echo "module server: get_summary with 50 modules, 10000 requests at -c 100: $rps requests/s, $failed failed"
[ "$failed" = 0 ] && [ -z "$non2xx" ] || fail "ab saw failures: $(grep -E 'Failed|Non-2xx|Complete' "$out/ab")"
[ "$rps" -ge 1000 ] || fail "only $rps requests/s"

# A 10 MB package, downloaded from the server and, as the same file, from
# python3 -m http.server; each the best of three.
rm -f "$out/token"
make_package big '[1]' 10000000
curl -s -m 30 -H 'Expect:' --data-binary "@$out/big.body" -o "$out/reply" "$base/module_upload"
grep -q '"token"' "$out/reply" || fail "the big upload: $(head -c 300 "$out/reply")"
best() {
	local t best=
	for _ in 1 2 3; do
		t=$(curl -s -m 20 -o "$out/download" -w '%{time_total}' "$1") || fail "download of $1"
		[ -z "$best" ] || python3 -c "import sys; sys.exit(0 if $t < $best else 1)" && best=$t
	done
	echo "$best"
}
server_time=$(best "$base/download_module?module_id=big")
python3 -c 'import json,sys; r=json.load(open(sys.argv[1])); sys.exit(0 if r["status"]=="ok" and r["module"]["id"]=="big" else 1)' \
	"$out/download" || fail "the big download is not the package"
size=$(stat -c %s "$out/download")
http_port=$(free_port)
(cd "$store" && exec python3 -m http.server -b 127.0.0.1 "$http_port" >/dev/null 2>&1) &
pids+=($!)
wait_for_url "http://127.0.0.1:$http_port/"
python_time=$(best "http://127.0.0.1:$http_port/big.cfg")
echo "module server: $size bytes of a 10 MB package in ${server_time}s; python3 -m http.server: ${python_time}s"
python3 -c "import sys; sys.exit(0 if $server_time < 1 else 1)" || fail "the download took ${server_time}s"

# Packages that would cost the server: each refused at once from what it
# claims, while another client is answered. make_crafted KIND writes
# $out/KIND.body: "overlap" lists 200 files over one 16 MiB range of zeros,
# "over_limit" unpacks to 300 MiB, "zeros" is a sound 200 MiB of zeros.
cat >"$out/make_crafted.py" <<'PY'
import base64, hashlib, json, os, sys, zlib
kind = sys.argv[1]
# "over_limit" claims its size: the data it carries are never unpacked.
size = {"overlap": 16 << 20, "over_limit": 300 << 20, "zeros": 200 << 20}[kind]
zeros = bytes(1 << 20 if kind == "over_limit" else size)
digest = hashlib.md5(zeros).hexdigest()
if kind == "overlap":
    manifest = {"data/f%03d" % i: {"begin": 0, "size": size, "md5": digest} for i in range(200)}
else:
    manifest = {"data/zeros": {"begin": 0, "size": size, "md5": digest}}
text = base64.b64encode(zlib.compress(zeros)).decode()
package = {"id": "crafted_" + kind, "version": [1], "manifest": manifest,
           "data": "\n".join(text[i:i + 64] for i in range(0, len(text), 64)), "data_size": size}
json.dump({"type": "upload_module", "module": package}, open(os.environ["OUT"] + "/" + kind + ".body", "w"))
PY
for kind in overlap over_limit zeros; do python3 "$out/make_crafted.py" "$kind" || fail "could not make $kind"; done
echo "module server: the crafted uploads take $(stat -c %s "$out/overlap.body") and $(stat -c %s "$out/zeros.body") bytes"
# One upload, and GETs of the summary while it goes on: how many were
# answered meanwhile, their median and their worst wait in ms, into
# $out/stall. (Unpacked on the serving thread, a large package would hold
# them all until it was checked.)
upload_beside() {
	python3 - "$base" "$out/$1.body" "$out/reply" >"$out/stall" <<'PY'
import subprocess, sys, time, urllib.request
base, body, reply = sys.argv[1:]
summary = lambda: urllib.request.urlopen(base + "/get_summary", timeout=10).read()
summary()
upload = subprocess.Popen(["curl", "-s", "-m", "60", "-H", "Expect:", "--data-binary", "@" + body, "-o", reply,
                           base + "/module_upload"])
waits = []
while upload.poll() is None:
    start = time.monotonic()
    summary()
    waits.append(time.monotonic() - start)
    time.sleep(0.01)
waits.sort()
print(len(waits), int(1000 * waits[len(waits) // 2]) if waits else 0, int(1000 * waits[-1]) if waits else 0)
PY
}
while IFS='|' read -r kind check; do
	start=$(date +%s%N)
	upload_beside "$kind"
	ms=$(( ($(date +%s%N) - start) / 1000000 ))
	python3 - "$out/reply" "$check" <<'PY' || fail "$kind: $(head -c 300 "$out/reply")"
import json, sys
r = json.load(open(sys.argv[1]))
sys.exit(0 if eval(sys.argv[2]) else 1)
PY
	read -r answered median worst <"$out/stall"
	echo "module server: $kind upload answered in $ms ms; $answered summaries meanwhile, waits: median $median ms, worst $worst ms"
	# The refusals come from the claims, at once; the sound package takes a
	# while to check, and others are served all along.
	[ "$kind" = zeros ] || [ "$ms" -lt 3000 ] || fail "the $kind upload took $ms ms to refuse"
	if [ "$kind" = zeros ]; then
		[ "$answered" -ge 10 ] && [ "$median" -lt 100 ] ||
			fail "beside the upload only $answered summaries, median wait $median ms"
	fi
done <<'EOF_CRAFTED'
overlap|r["status"] == "error" and r["message"].startswith("OVERLAPPING PATH INDEXES FOR data/f000 AND data/f001: 0,16777216 AND 0,16777216")
over_limit|r["status"] == "error" and r["message"] == "MODULE PACKAGE DATA SIZE 314572800 IS NOT A SIZE UP TO 268435456"
zeros|r["status"] == "ok" and len(r["token"]) == 32
EOF_CRAFTED
[ -f "$store/crafted_overlap.cfg" ] && fail "the overlapping package was stored"
[ -f "$store/crafted_zeros.cfg" ] || fail "the sound 200 MiB package was not stored"

# Downloads are counted in memory: at least the goal of 5000 a second, all
# of them in the summary at once and on disk within a second or so; a clean
# stop keeps them, and so does a kill -9 a second and a half later.
downloads() { python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["m"]["num_downloads"])' "$1"; }
curl -s -m 10 -o "$out/reply" "$base/get_summary"
python3 -c 'import json,sys; json.dump(json.load(open(sys.argv[1]))["summary"], open(sys.argv[2], "w"))' "$out/reply" "$out/sum"
before=$(downloads "$out/sum")
timeout 60 ab -q -s 10 -n 5000 -c 100 "$base/download_module?module_id=m" >"$out/ab" 2>&1 || fail "ab: $(tail -n 5 "$out/ab")"
rps=$(awk '/^Requests per second/ {print int($4)}' "$out/ab")
failed=$(awk '/^Failed requests/ {print $3}' "$out/ab")
echo "module server: download_module, 5000 requests at -c 100: $rps requests/s, $failed failed"
[ "$failed" = 0 ] || fail "ab saw failures: $(grep -E 'Failed|Non-2xx|Complete' "$out/ab")"
[ "$rps" -ge 1000 ] || fail "only $rps downloads/s"
[ "$rps" -ge 5000 ] || echo "NOTE: $rps downloads/s, under the goal of 5000"
curl -s -m 10 -o "$out/reply" "$base/get_summary"
python3 -c 'import json,sys; json.dump(json.load(open(sys.argv[1]))["summary"], open(sys.argv[2], "w"))' "$out/reply" "$out/sum"
[ "$(downloads "$out/sum")" = $((before + 5000)) ] || fail "the summary counts $(downloads "$out/sum") downloads, not $((before + 5000))"
sleep 1.5
[ "$(downloads "$store/module-data.json")" = $((before + 5000)) ] || fail "the counts are not on disk a second later"
for i in $(seq 1 20); do curl -s -m 10 -o /dev/null "$base/download_module?module_id=m"; done
kill -TERM "$server"
wait "$server" 2>/dev/null
server=
grep -q "module_server(): SIGTERM: writing the data" "$out/err" || fail "no line for SIGTERM"
[ "$(downloads "$store/module-data.json")" = $((before + 5020)) ] || fail "a clean stop lost downloads"
start_server
for i in $(seq 1 20); do curl -s -m 10 -o /dev/null "$base/download_module?module_id=m"; done
sleep 1.5
kill -9 "$server"
wait "$server" 2>/dev/null
server=
[ "$(downloads "$store/module-data.json")" = $((before + 5040)) ] || fail "a kill -9 lost more than the last second"
start_server
echo "module server: downloads counted in memory, on disk within a second, kept over a clean stop"

# A module on the server without a publisher token (its owners file lost)
# takes its first token only from an upload from this machine. An address
# of this machine that is not loopback stands for another machine.
rm -f "$store/module-owners.json"
stop_server
start_server
other=$(hostname -I 2>/dev/null | tr ' ' '\n' | grep -m 1 -E '^[0-9]+\.' || true)
rm -f "$out/token"
make_package m '[3]'
if [ -n "$other" ] && curl -s -m 2 --interface "$other" -o /dev/null "$base/get_summary"; then
	code=$(curl -s -m 10 --interface "$other" -H 'Expect:' --data-binary "@$out/m.body" -o "$out/reply" -w '%{http_code}' "$base/module_upload")
	[ "$code" = 200 ] && grep -q "ITS FIRST TOKEN GOES ONLY TO AN UPLOAD FROM THIS MACHINE" "$out/reply" ||
		fail "an unowned module was claimed from $other: $(head -c 300 "$out/reply")"
	[ -f "$store/module-owners.json" ] && grep -q '"m"' "$store/module-owners.json" && fail "the refused claim has an owner"
else
	echo "NOTE: no address of this machine besides loopback: the claim from elsewhere is not tried"
fi
req "claim from this machine" POST /module_upload "$out/m.body" 'r["status"] == "ok" and len(r["token"]) == 32'
echo "module server: an unowned module is claimed only from this machine"

kill -0 "$server" 2>/dev/null || fail "the server died"
