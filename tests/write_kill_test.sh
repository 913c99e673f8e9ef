#!/usr/bin/env bash
# Kills writers with SIGKILL in the middle of 200 MB writes and checks what
# they leave: the target is always the old or the complete new content, and
# the next write to the target removes the temporary files of the killed
# writers. Not part of CTest (it takes minutes):
#   tests/write_kill_test.sh [build dir=build] [runs=20]
set -u
build=${1:-build}
runs=${2:-20}
tool="$build/tests/write_file_tool"
[ -x "$tool" ] || { echo "no $tool: build the write_file_tool target first" >&2; exit 2; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

size=$((200 * 1024 * 1024))
target="$dir/big.dat"
"$tool" "$target" 3 2>/dev/null || fail "first write"
left=0
for run in $(seq "$runs"); do
  "$tool" "$target" "$size" 2>/dev/null &
  pid=$!
  # Once the temporary file is there, somewhere before the rename.
  while kill -0 "$pid" 2>/dev/null && ! ls -A "$dir" | grep -q '^\.big\.dat\.tmp'; do
    sleep 0.01
  done
  sleep "0.0$((RANDOM % 10))"
  kill -9 "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  got=$(stat -c %s "$target")
  [ "$got" -eq 3 ] || [ "$got" -eq "$size" ] || fail "run $run left a target of $got bytes"
  if ls -A "$dir" | grep -q '^\.big\.dat\.tmp'; then
    left=$((left + 1))
  fi
  # The next write removes what the killed one left.
  "$tool" "$target" 3 2>/dev/null || fail "write after run $run"
  [ "$(cat "$target")" = "012" ] || fail "write after run $run: wrong content"
  stray=$(ls -A "$dir" | grep -v '^big\.dat$')
  [ -z "$stray" ] || fail "run $run: left behind after the next write: $stray"
done
echo "write kill test: ok ($runs runs, $left killed during the write, none left a temporary file behind)"
