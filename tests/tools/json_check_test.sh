#!/usr/bin/env bash
# The json_check command: prints a document as JSON, or its parse error with
# a non-zero status.
set -u
tool=$1
data=$2
fail() { echo "FAIL: $*"; exit 1; }

out=$("$tool" "$data/level.cfg" 2>/dev/null) || fail "level.cfg was rejected"
expected='{
	"character": [
		{
			"face_right": true,
			"label": "say \"hi\"",
			"type": "frog",
			"x": -12,
			"y": 40
		}
	],
	"dimensions": [0,0,800,600],
	"gravity": 1.25,
	"id": "cave.cfg",
	"title": ~Into the cave~
}'
[ "$out" = "$expected" ] || fail "level.cfg printed as: $out"

out=$("$tool" --plain "$data/broken.cfg" 2>/dev/null) && fail "broken.cfg was accepted"
[ "$out" = "PARSE ERROR: $data/broken.cfg: line 3 col 13: Unexpected characters, when expecting a ','" ] \
  || fail "broken.cfg error: $out"

out=$("$tool" "$data/no_such.cfg" 2>/dev/null) && fail "a missing file was accepted"
[ "$out" = "PARSE ERROR: $data/no_such.cfg: Could not find file $data/no_such.cfg" ] || fail "missing file: $out"

out=$("$tool" "$data/bad_eval.cfg" 2>/dev/null)
status=$?
[ $status -eq 1 ] || fail "a failing @eval ended with status $status"
case "$out" in *"type error"*) ;; *) fail "a failing @eval printed: $out" ;; esac

"$tool" >/dev/null 2>&1 && fail "no arguments accepted"
echo "json_check: ok"
