#!/usr/bin/env bash
# Benchmarks that draw run with video started by the executable itself.
set -u
bin=$1
here=$(cd "$(dirname "$0")" && pwd)
cd "$here/../.." || exit 1
out=$(mktemp)
trap 'rm -f "$out"' EXIT
bash "$here/../xvfb_run.sh" "$bin" --benchmarks=texture_copy_ctor 2>"$out" || { cat "$out"; echo "FAIL: exit status"; exit 1; }
grep -Eq "^BENCH texture_copy_ctor: [0-9]+ iterations" "$out" || { cat "$out"; echo "FAIL: no BENCH line"; exit 1; }
echo "video benchmarks: ok"
