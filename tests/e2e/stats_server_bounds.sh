#!/usr/bin/env bash
# The statistics server utility on loopback against what one hostile client
# and an operator's restart do (tests/stats_bounds.py): starts with a data
# file that is missing or cannot be read, an upload whose formula fails, a
# flood of versions, a clean restart after it, and a full table.
set -u
bin=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
export HOME="$out/home"
mkdir -p "$HOME" "$out/srv"
# The server's files are those of its working folder; the engine finds its
# modules and data there too.
for d in modules data; do ln -s "$root/$d" "$out/srv/$d"; done
if ! timeout 600 python3 "$root/tests/stats_bounds.py" "$bin" "$out/srv"; then
	grep -v "handle_incoming_data time" "$out/srv/err" | tail -n 20
	exit 1
fi
echo "PASS"
