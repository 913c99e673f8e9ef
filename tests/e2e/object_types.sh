#!/usr/bin/env bash
# The object type utilities and the player type's load benchmark, run by the
# executable itself on the bundled game's documents.
set -u
bin=$1
here=$(cd "$(dirname "$0")" && pwd)
cd "$here/../.." || exit 1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
fail() { cat "$out"/* 2>/dev/null | tail -20; echo "FAIL: $*"; exit 1; }
run() { bash "$here/../xvfb_run.sh" "$bin" "$@"; }

run --utility=object_definition tarnwick_playable >"$out/def" 2>"$out/def.err" || fail "object_definition exited non-zero"
head -2 "$out/def" | tr '\n' '|' | grep -qx 'OBJECT tarnwick_playable|---|' || fail "no OBJECT header"
grep -q '"id": "tarnwick_playable"' "$out/def" || fail "the merged document was not printed"

run --utility=test_all_objects 2>"$out/all.err" || fail "test_all_objects exited non-zero"
grep -q "^CREATE OBJ: tarnwick_playable$" "$out/all.err" || fail "test_all_objects loaded nothing"

run --benchmarks=custom_object_type_tarnwick_load 2>"$out/bench" || fail "benchmark exited non-zero"
grep -Eq "^BENCH custom_object_type_tarnwick_load: [0-9]+ iterations" "$out/bench" || fail "no BENCH line"
echo "object types: ok"
