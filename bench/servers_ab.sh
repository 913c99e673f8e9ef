#!/usr/bin/env bash
# The servers' cheap GETs under ab, each beside nginx (one worker, like the
# engine's one-threaded servers) serving a file of the same size in the same
# run: the module server's summary of 50 modules and a download, and the
# statistics server's status. nginx is skipped, and said to be, when it is
# not installed (scripts/setup.sh installs it).
#   bench/servers_ab.sh [BUILD_DIR=build] [REQUESTS=20000] [CONCURRENCY=100]
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$(cd "${1:-build}" && pwd)/tarnwick
requests=${2:-20000}
concurrency=${3:-100}
source "$root/tests/net_tools.sh"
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
	exit 1
}
command -v ab >/dev/null || fail "ab is not installed (apache2-utils, scripts/setup.sh)"
export HOME="$out/home"
mkdir -p "$HOME" "$out/www"

# The module server with 50 small modules.
mport=$(free_port)
"$bin" --utility=module_server --path "$out/store" -p "$mport" >/dev/null 2>"$out/module.err" &
pids+=($!)
wait_for_url "http://127.0.0.1:$mport/get_summary" || fail "the module server did not start"
python3 - "$out" <<'PY' || fail "could not make the packages"
import base64, hashlib, json, sys, zlib
for i in range(50):
    files = {"module.cfg": b'{"id": "m%d", "version": [1]}' % i, "data/level.cfg": b'{"id": "level"}\n' * 20}
    manifest, block = {}, b""
    for path in sorted(files):
        manifest[path] = {"begin": len(block), "size": len(files[path]), "md5": hashlib.md5(files[path]).hexdigest()}
        block += files[path]
    package = {"id": "m%d" % i, "version": [1], "name": "Module %d" % i, "manifest": manifest,
               "data": base64.b64encode(zlib.compress(block)).decode(), "data_size": len(block)}
    json.dump({"type": "upload_module", "module": package}, open("%s/m%d.body" % (sys.argv[1], i), "w"))
PY
for i in $(seq 0 49); do
	curl -s -m 10 -H 'Expect:' --data-binary "@$out/m$i.body" -o /dev/null "http://127.0.0.1:$mport/module_upload" ||
		fail "upload $i"
done

# The statistics server, in a folder that sees the engine's data and modules.
sport=$(free_port)
mkdir -p "$out/stats" && for d in modules data; do ln -s "$root/$d" "$out/stats/$d"; done
(cd "$out/stats" && exec "$bin" --utility=stats_server -p "$sport") >/dev/null 2>"$out/stats.err" &
pids+=($!)
wait_for_url "http://127.0.0.1:$sport/?type=status" || fail "the statistics server did not start"

# name | URL: each reply is also stored as a file nginx serves.
targets="get_summary|http://127.0.0.1:$mport/get_summary
download_module|http://127.0.0.1:$mport/download_module?module_id=m7
stats_status|http://127.0.0.1:$sport/?type=status"
while IFS='|' read -r name url; do
	curl -s -m 10 -o "$out/www/$name" "$url" || fail "GET $url"
done <<<"$targets"

# nginx's worker runs as another user: it must be able to read them.
chmod a+rx "$out" "$out/www" && chmod a+r "$out"/www/*
have_nginx=
if command -v nginx >/dev/null || [ -x /usr/sbin/nginx ]; then
	nginx=$(command -v nginx || echo /usr/sbin/nginx)
	nport=$(free_port)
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
		listen 127.0.0.1:$nport;
		root $out/www;
	}
}
EOF_NGINX
	"$nginx" -p "$out/nginx" -c "$out/nginx/nginx.conf" 2>"$out/nginx/start.err" &
	pids+=($!)
	wait_for_url "http://127.0.0.1:$nport/get_summary" && have_nginx=1
fi

load() { # url -> "rps p99 failed non2xx"
	timeout 300 ab -r -q -n "$requests" -c "$concurrency" -s 10 "$1" >"$out/ab" 2>&1
	awk '/^Complete requests:/{c=$3} /^Failed requests:/{f=$3} /^Non-2xx responses:/{n=$3}
	     /^Requests per second:/{r=$4} /^ *99%/{p=$2}
	     END{printf "%s %s %s %s\n", (r==""?0:r), (p==""?"-":p), (f==""?"-":f), (n==""?0:n)}' "$out/ab"
}
echo "ab -c $concurrency -n $requests, $(uptime | sed 's/.*load/load/')"
printf '%-16s %9s  %-22s %10s %7s %7s\n' "request" "bytes" "server" "req/s" "99% ms" "failed"
while IFS='|' read -r name url; do
	size=$(stat -c %s "$out/www/$name")
	read -r rps p99 failed non2xx <<<"$(load "$url")"
	printf '%-16s %9s  %-22s %10s %7s %7s\n' "$name" "$size" "tarnwick" "$rps" "$p99" "$failed/$non2xx"
	if [ -n "$have_nginx" ]; then
		read -r rps p99 failed non2xx <<<"$(load "http://127.0.0.1:$nport/$name")"
		printf '%-16s %9s  %-22s %10s %7s %7s\n' "" "" "nginx (1 worker)" "$rps" "$p99" "$failed/$non2xx"
	fi
done <<<"$targets"
[ -n "$have_nginx" ] || echo "nginx is not installed: run scripts/setup.sh for the comparison"
