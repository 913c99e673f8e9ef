#!/usr/bin/env bash
# The module utilities as an author and a player use them, against the real
# module server and a statistics server (the real one when the executable
# has it, else a small loopback stand-in that speaks its definitions
# protocol), each on a free loopback port: publish, list, install and load,
# the publisher tokens kept per server, and the arguments refused. Bounded:
# every run has a timeout.
set -u
source "$(dirname "$0")/../net_tools.sh"
bin=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
root=$(pwd)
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
	[ -f "$out/err" ] && tail -n 20 "$out/err"
	exit 1
}
export HOME="$out/home"
mkdir -p "$HOME"
wait_port() {
	for _ in $(seq 100); do
		python3 -c 'import socket,sys; socket.create_connection(("127.0.0.1", int(sys.argv[1])), 1)' "$1" 2>/dev/null \
			&& return 0
		sleep 0.1
	done
	fail "nothing listens on $1"
}
tokens="$HOME/.tarnwick/publisher-tokens.json"

# A game folder of its own: the default module's description, the
# difficulty table, and the module to publish, with an icon and statistics
# no statistics definitions yet.
game="$out/game"
mkdir -p "$game/data" "$game/modules/tarnwick" "$game/modules/foo-bar/images" "$game/modules/foo-bar/data/level"
cp "$root/data/difficulty.cfg" "$game/data/" && cp "$root/modules/tarnwick/module.cfg" "$game/modules/tarnwick/" ||
	fail "no game files"
printf '{id: "foo-bar", version: [1, 0], name: "Foo Bar", min_engine_version: 1.0, icon: "icon.png"}' \
	>"$game/modules/foo-bar/module.cfg"
printf '\x89PNG the icon' >"$game/modules/foo-bar/images/icon.png"
printf '{id: "start"}' >"$game/modules/foo-bar/data/level/start.cfg"
cd "$game" || fail "no game folder"
run() { timeout 40 "$bin" --utility="$@"; }

# The module server.
mport=$(free_port)
"$bin" --utility=module_server --path "$out/store" -p "$mport" >/dev/null 2>"$out/module_server.err" &
pids+=($!)
wait_port "$mport"

# Arguments refused before anything is sent: utility and arguments | message.
while IFS='|' read -r args message; do
	# shellcheck disable=SC2086
	run $args >/dev/null 2>"$out/bad"
	status=$?
	[ "$status" = 1 ] || fail "'$args' gave status $status"
	grep -qF -- "$message" "$out/bad" || fail "'$args': no '$message' in $(tail -n 3 "$out/bad")"
done <<'EOF_ARGS'
publish_module foo.bar|ILLEGAL ARGUMENT: foo.bar
publish_module ../x|ILLEGAL ARGUMENT: ../x
publish_module foo bar|UNRECOGNIZED ARGUMENT: bar
publish_module|MUST SPECIFY MODULE ID
publish_module -p|NEED ARGUMENT AFTER -p
publish_module --server a\r\nb foo|ILLEGAL SERVER
install_module -x|UNRECOGNIZED ARGUMENT: '-x'
install_module ../../etc|ILLEGAL ARGUMENT: ../../etc
list_modules --server|NEED ARGUMENT AFTER --server
list_modules foo|UNRECOGNIZED ARGUMENT: foo
publish_module_stats foo-bar|NO STATISTICS SERVER
publish_module_stats --server 127.0.0.1:1 nostats|DID NOT FIND STATS FILE DEFINITION AT modules/nostats/stats-server.json
EOF_ARGS
[ -e "$tokens" ] && fail "a refused run stored tokens"

# Publish: the package goes up and its token is kept, for the user only,
# under this server and module id; it is never printed.
run publish_module --server 127.0.0.1 -p "$mport" foo-bar >"$out/pub.out" 2>"$out/err" || fail "publish_module"
grep -q "^COMPRESSED " "$out/err" || fail "no COMPRESSED line"
grep -q "^UPLOAD COMPLETE " "$out/pub.out" || fail "no UPLOAD COMPLETE line: $(cat "$out/pub.out")"
[ "$(stat -c %a "$tokens")" = 600 ] || fail "the token file is open to others"
mtoken=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["module_server"]["127.0.0.1:'"$mport"'"]["foo-bar"])' \
	"$tokens") || fail "no token under the server and id: $(cat "$tokens")"
[ ${#mtoken} = 32 ] || fail "token '$mtoken'"
grep -qF "$mtoken" "$out/pub.out" "$out/err" && fail "the token was printed"

# A newer version goes up with the kept token; without it the server refuses.
sed -i 's/\[1, 0\]/[1, 1]/' modules/foo-bar/module.cfg
run publish_module --server 127.0.0.1 -p "$mport" foo-bar >"$out/pub2.out" 2>"$out/err" || fail "second publish_module"
sed -i 's/\[1, 1\]/[1, 2]/' modules/foo-bar/module.cfg
mv "$tokens" "$out/kept.json"
run publish_module --server 127.0.0.1 -p "$mport" foo-bar >"$out/pub3.out" 2>"$out/err" && fail "published without the token"
grep -q "ANOTHER PUBLISHER" "$out/pub3.out" "$out/err" || fail "the refusal is not named"
mv "$out/kept.json" "$tokens"
echo "module utilities: publish_module foo-bar, twice, with its token"

# List.
run list_modules --server "127.0.0.1:$mport" >"$out/list.out" 2>"$out/err" || fail "list_modules"
head -n 1 "$out/list.out" | grep -qx "RESPONSE:" || fail "no RESPONSE: line"
tail -n +3 "$out/list.out" | python3 -c 'import json,sys; r=json.load(sys.stdin); sys.exit(0 if r["summary"]["foo-bar"]["version"]==[1,1] else 1)' ||
	fail "the summary: $(head -c 300 "$out/list.out")"
timeout 40 "$bin" --module-server-host=127.0.0.1 "--module-server-port=$mport" --utility=list_modules \
	>"$out/list2.out" 2>"$out/err" || fail "list_modules at the configured module server"
grep -q '"foo-bar"' "$out/list2.out" || fail "the configured module server's summary"
dead=$(free_port)
run list_modules --server "http://127.0.0.1:$dead/x?y" >"$out/list.out" 2>"$out/err" && fail "a dead server listed"
grep -q "^ERROR: " "$out/err" || fail "no ERROR line for a dead server"

# Install into the downloaded-modules folder, then the module loads from
# there (the game folder's own copy is gone).
rm -rf modules/foo-bar
run install_module --server 127.0.0.1 -p "$mport" foo-bar >"$out/ins.out" 2>"$out/err" || fail "install_module"
grep -q "^CREATING FILE AT .*/dlc/foo-bar/module.cfg" "$out/err" || fail "no CREATING FILE AT line"
timeout 20 "$bin" --module=foo-bar --help >/dev/null 2>"$out/err" || fail "the installed module does not load"
grep -q "LOOKING IN '.*dlc/foo-bar/module.cfg': 1" "$out/err" || fail "the module was not found in dlc"
run install_module --server 127.0.0.1 -p "$mport" nothing >/dev/null 2>"$out/err" && fail "installed a missing module"
grep -qF 'COULD NOT DOWNLOAD MODULE: "No such module"' "$out/err" || fail "missing module: $(tail -n 2 "$out/err")"
[ -e "$HOME/.tarnwick/dlc/nothing" ] && fail "a failed install wrote a folder"
echo "module utilities: list_modules, install_module and the module loads"

# A large package installs a piece at a time, in little memory and with one
# sync; folders that killed installations left are removed. The package:
# 300 small files and 100 MiB of zeros, uploaded as a publisher would.
python3 - "$out/zeros.body" <<'PY' || fail "could not make the zeros package"
import base64, hashlib, json, sys, zlib
files = {"module.cfg": b'{id: "zeros", version: [1], min_engine_version: 1.0}'}
for i in range(300):
    files["data/small/f%03d.cfg" % i] = b'{"n": %d}' % i
files["data/zeros.bin"] = bytes(100 << 20)
manifest, block = {}, bytearray()
for path in sorted(files):
    data = files[path]
    manifest[path] = {"begin": len(block), "size": len(data), "md5": hashlib.md5(data).hexdigest()}
    block += data
text = base64.b64encode(zlib.compress(bytes(block))).decode()
package = {"id": "zeros", "version": [1], "manifest": manifest, "data_size": len(block),
           "data": "\n".join(text[i:i + 64] for i in range(0, len(text), 64))}
json.dump({"type": "upload_module", "module": package}, open(sys.argv[1], "w"))
PY
curl -s -m 60 -H 'Expect:' --data-binary "@$out/zeros.body" -o "$out/reply" "http://127.0.0.1:$mport/module_upload"
grep -q '"token"' "$out/reply" || fail "the zeros upload: $(head -c 300 "$out/reply")"
dlc="$HOME/.tarnwick/dlc"
mkdir -p "$dlc/.zeros.install-123/data" "$dlc/.other.install-999999999-7" "$dlc/.keep.install-$$-1"
strace -f -c -e trace=fsync,fdatasync,syncfs,sync -o "$out/syncs" /usr/bin/time -v -o "$out/time" \
	"$bin" --utility=install_module --server 127.0.0.1 -p "$mport" zeros >"$out/ins.out" 2>"$out/err" ||
	fail "install_module zeros: $(tail -n 3 "$out/err")"
[ "$(stat -c %s "$dlc/zeros/data/zeros.bin")" = $((100 << 20)) ] || fail "the zeros did not install"
[ "$(find "$dlc/zeros" -type f | wc -l)" = 302 ] || fail "not every file installed"
rss=$(awk -F': ' '/Maximum resident set size/ {print int($2 / 1024)}' "$out/time")
syncs=$(awk '$NF == "syncfs" {print $4}' "$out/syncs")
fsyncs=$(awk '$NF == "fsync" || $NF == "fdatasync" {n += $4} END {print n + 0}' "$out/syncs")
echo "module utilities: 302 files, 100 MiB installed at a peak of $rss MB, with ${syncs:-0} syncfs and $fsyncs fsync calls"
[ "$rss" -lt 80 ] || fail "installing 100 MiB took $rss MB"
[ "${syncs:-0}" = 1 ] && [ "$fsyncs" -lt 10 ] || fail "$fsyncs fsync and ${syncs:-0} syncfs calls: $(cat "$out/syncs")"
[ -e "$dlc/.zeros.install-123" ] || [ -e "$dlc/.other.install-999999999-7" ] && fail "left-over staging folders stayed"
[ -d "$dlc/.keep.install-$$-1" ] || fail "the staging folder of a live process was removed"
grep -q "REMOVING .*/.zeros.install-123, LEFT BY AN INSTALLATION THAT DID NOT END" "$out/err" || fail "no REMOVING line"
rm -rf "$dlc/zeros" "$dlc/.keep.install-$$-1"


# The statistics definitions go to the statistics server, with its own
# token; the module server's token never goes there.
mkdir -p modules/foo-bar &&
	printf '[{"name": "die", "tables": [{"name": "deaths", "key": "level", "value": "(value or 0) + 1"}]}]' \
		>modules/foo-bar/stats-server.json
sport=$(free_port)
# The statistics server's files are those of its working folder, where the
# engine finds its own data and modules too.
mkdir -p "$out/stats" && for d in modules data; do ln -s "$root/$d" "$out/stats/$d"; done
timeout 2 "$bin" --utility=stats_server -p >/dev/null 2>"$out/probe"
if grep -q "specified without port" "$out/probe"; then
	(cd "$out/stats" && exec "$bin" --utility=stats_server -p "$sport") >/dev/null 2>"$out/stats.err" &
	kind="the statistics server"
else
	cat >"$out/stand_in.py" <<'PY'
# Answers "upload_table_definitions" as the statistics server does: the
# first upload of a module gets a token, later ones must carry it.
import http.server, json, secrets, sys
owners = {}
class handler(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        body = json.loads(self.rfile.read(int(self.headers["Content-Length"])))
        open(sys.argv[2], "a").write(json.dumps(body) + "\n")
        reply = {"status": "error", "message": "Unknown message type"}
        if body.get("type") == "upload_table_definitions":
            m = body["module"]
            if m not in owners:
                owners[m] = secrets.token_hex(16)
                reply = {"status": "ok", "token": owners[m]}
            elif body.get("token") == owners[m]:
                reply = {"status": "ok"}
            else:
                reply = {"status": "error", "message": "NEED ITS PUBLISHER TOKEN"}
        data = json.dumps(reply).encode()
        self.send_response(200)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)
    def log_message(self, *args):
        pass
http.server.HTTPServer(("127.0.0.1", int(sys.argv[1])), handler).serve_forever()
PY
	python3 "$out/stand_in.py" "$sport" "$out/stats.requests" &
	kind="a stand-in of the statistics server"
fi
pids+=($!)
wait_port "$sport"
run publish_module_stats --server "127.0.0.1:$sport" foo-bar >"$out/stats.out" 2>"$out/err" ||
	fail "publish_module_stats: $(cat "$out/stats.out")"
grep -q "^UPLOAD COMPLETE " "$out/stats.out" || fail "no UPLOAD COMPLETE for the definitions"
stoken=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["stats_server"]["127.0.0.1:'"$sport"'"]["foo-bar"])' \
	"$tokens") || fail "no statistics token: $(sed 's/[0-9a-f]\{32\}/T/g' "$tokens")"
[ "$stoken" != "$mtoken" ] || fail "one token for both servers"
run publish_module_stats --server "127.0.0.1:$sport" foo-bar >"$out/stats2.out" 2>"$out/err" ||
	fail "a second definitions upload with the token: $(cat "$out/stats2.out")"
if [ -f "$out/stats.requests" ]; then
	grep -qF "$mtoken" "$out/stats.requests" && fail "the module server's token went to the statistics server"
	[ "$(grep -c "$stoken" "$out/stats.requests")" = 1 ] || fail "the second upload did not carry the token"
fi
# The module server does not take definitions.
run publish_module_stats --server "127.0.0.1:$mport" foo-bar >"$out/wrong.out" 2>"$out/err" &&
	fail "the module server took definitions"
grep -q "Unknown message type" "$out/wrong.out" "$out/err" || fail "the module server's answer: $(cat "$out/wrong.out")"
echo "module utilities: publish_module_stats to $kind, with its own token"

# Every failure of a utility is one line, "ERROR: " and what failed and
# why, with the server's bytes escaped, and status 1; a refusal is never
# "COMPLETE". A stand-in answers each case's reply (status line, then the
# body) to whatever it is asked.
cat >"$out/canned.py" <<'PY'
import http.server, sys
class handler(http.server.BaseHTTPRequestHandler):
    def answer(self):
        if self.command == "POST":
            self.rfile.read(int(self.headers["Content-Length"]))
        status, body = open(sys.argv[2], "rb").read().split(b"\n", 1)
        self.wfile.write(b"HTTP/1.1 " + status + b"\r\nContent-Length: %d\r\nConnection: close\r\n\r\n" % len(body) + body)
    do_GET = do_POST = answer
    def log_message(self, *args):
        pass
http.server.HTTPServer(("127.0.0.1", int(sys.argv[1])), handler).serve_forever()
PY
cport=$(free_port)
python3 "$out/canned.py" "$cport" "$out/canned" &
pids+=($!)
wait_port "$cport"
python3 - "$out" <<'PY' || fail "could not make the crafted packages"
import base64, hashlib, json, sys, zlib
def package(manifest, block, size):
    return {"status": "ok", "module": {"id": "m", "version": [1], "manifest": manifest, "data_size": size,
            "data": base64.b64encode(zlib.compress(block)).decode()}}
block = b"module.cfg!payload"
entry = lambda begin, size: {"begin": begin, "size": size, "md5": hashlib.md5(block[begin:begin + size]).hexdigest()}
json.dump(package({"a": entry(0, 11), "b": entry(4, 11)}, block, 18), open(sys.argv[1] + "/overlap.json", "w"))
json.dump(package({"a": entry(0, 18)}, block, 18), open(sys.argv[1] + "/sound.json", "w"))
PY
mkdir -p modules/foo-bar && printf '{id: "foo-bar", version: [9]}' >modules/foo-bar/module.cfg
# engine options | utility and arguments | reply status line | reply body (printf form) | text of the ERROR line
while IFS='|' read -r options args status reply message; do
	{ printf "$status\n"; printf "$reply"; } >"$out/canned"
	what="$options $args against '$status'"
	# shellcheck disable=SC2086
	timeout 40 "$bin" $options --utility=$args >"$out/case.out" 2>"$out/case.err"
	got=$?
	[ "$got" = 1 ] || fail "$what: status $got"
	[ "$(grep -c '^ERROR: ' "$out/case.err")" = 1 ] || fail "$what: $(grep -c '^ERROR: ' "$out/case.err") ERROR lines"
	grep '^ERROR: ' "$out/case.err" | grep -qF -- "ERROR: $message" || fail "$what: '$(grep '^ERROR: ' "$out/case.err")'"
	grep -q "COMPLETE" "$out/case.out" && fail "$what: said COMPLETE"
	LC_ALL=C grep -q $'[\x01-\x08\x0b-\x1f\x7f\x80-\xff]' "$out/case.out" "$out/case.err" && fail "$what: raw bytes"
	[ "$(cat "$out/case.out" "$out/case.err" | tr -dc '\000' | wc -c)" = 0 ] || fail "$what: a NUL reached the terminal"
	grep -q "ASSERTION FAILED\|src/net/" "$out/case.err" && fail "$what: an assertion's location reached the user"
done <<EOF_CANNED
|list_modules --server 127.0.0.1:$cport|200 OK|ok|COULD NOT LIST MODULES: MALFORMED REPLY
|list_modules --server 127.0.0.1:$cport|200 OK|{"status": "ok"}|COULD NOT LIST MODULES: MALFORMED REPLY: NO "summary" MAP
|list_modules --server 127.0.0.1:$cport|500 Broken\033[2J\377|oops|COULD NOT LIST MODULES FROM 127.0.0.1:$cport: HTTP 500 Broken\x1B[2J\xFF
|list_modules --server 127.0.0.1:$dead|200 OK|-|COULD NOT LIST MODULES FROM 127.0.0.1:$dead: Error establishing connection
|install_module --server 127.0.0.1 -p $cport m|200 OK|{"status": "error", "message": "No such module"}|COULD NOT DOWNLOAD MODULE: "No such module"
|install_module --server 127.0.0.1 -p $cport m|200 OK|{"status": "error", "message": "bad \377\033 news"}|COULD NOT DOWNLOAD MODULE: "bad \xFF
|install_module --server 127.0.0.1 -p $cport m|200 OK|$(cat "$out/overlap.json")|OVERLAPPING PATH INDEXES FOR
--max-package-size=10|install_module --server 127.0.0.1 -p $cport m|200 OK|$(cat "$out/sound.json")|MODULE PACKAGE UNPACKS TO 18 BYTES, OVER THE LIMIT OF 10 BYTES
|publish_module --server 127.0.0.1 -p $cport foo-bar|200 OK|{"status": "error", "message": "MODULE foo-bar BELONGS TO ANOTHER PUBLISHER"}|UPLOAD REFUSED: "MODULE foo-bar BELONGS TO ANOTHER PUBLISHER"
|publish_module --server 127.0.0.1 -p $cport foo-bar|200 OK|nonsense\000here|UPLOAD REFUSED: MALFORMED REPLY
|publish_module_stats --server 127.0.0.1:$cport foo-bar|200 OK|{"status": "error", "message": "THE FIRST STATS DEFINITIONS OF foo-bar ARE TAKEN ONLY FROM THIS MACHINE"}|UPLOAD REFUSED: "THE FIRST STATS
EOF_CANNED
[ -e "$HOME/.tarnwick/dlc/m" ] && fail "a refused package was installed"
echo "module utilities: every failure is one escaped ERROR line and status 1"
