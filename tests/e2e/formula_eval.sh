#!/usr/bin/env bash
# The test-only formula command: a value printed as formula text, or the
# error with its caret and a non-zero exit.
set -u
eval_bin="$(dirname "$1")/tests/formula_eval"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

check() {
	local got
	got=$("$eval_bin" "$1" 2>/dev/null) || fail "'$1' exited non-zero"
	[ "$got" = "$2" ] || fail "'$1' gave '$got', expected '$2'"
}
check '[x*10+y | x <- [1,2], y <- [3,4]]' '[13,23,14,24]'
check 'f(5) where f = def(x,y=2) x*y' '10'
check "{'a': 1}" "{'a': 1}"
check '5 / 0' '5000000.0'

if "$eval_bin" '(1 + 2' >"$out/stdout" 2>"$out/stderr"; then fail "bad formula exited 0"; fi
[ -s "$out/stdout" ] && fail "bad formula printed a value"
grep -q "UNMATCHED BRACKET: (" "$out/stderr" || fail "no bracket error"
grep -q "^(1 + 2$" "$out/stderr" || fail "no error line"
"$eval_bin" >/dev/null 2>&1 && fail "no argument exited 0"
echo "formula_eval: ok"
