#!/usr/bin/env bash
# The test-only formula command: a value printed as formula text, or the
# error with its caret and a non-zero exit; built-in functions through it.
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
# A formula that doubles a string for ever ends in its error, with the
# default limits.
"$eval_bin" "def dbl(s, n) if(n = 0, s, dbl(s + s, n - 1)); size(dbl('x', 40))" >"$out/stdout" 2>"$out/stderr"
[ $? -eq 1 ] || fail "a runaway string did not end in an error"
grep -q "a string of 33554432 would pass the value size limit of 16777216" "$out/stderr" || fail "runaway string message"
# Values whose rows are shared are cheap to make, but not their text or
# their flattening, nor a comprehension over two long lists: each ends in
# its error, with the default limits, in a few seconds and under a memory
# cap that the whole value would pass many times over (the text alone took
# 11 GB before it was checked as it grew). Each line: the formula, "|", the
# message (split at the last "|").
while read -r line; do
	formula=${line%|*} message=${line##*|}
	start=$SECONDS
	(ulimit -v 3000000; exec "$eval_bin" "$formula") >"$out/stdout" 2>"$out/stderr"
	rc=$?
	[ "$rc" -eq 1 ] || fail "'$formula' exited with $rc, expected 1"
	grep -qE "$message" "$out/stderr" || fail "'$formula' did not report '$message': $(head -c 300 "$out/stderr")"
	[ $((SECONDS - start)) -le 10 ] || fail "'$formula' took $((SECONDS - start)) s"
done <<'CASES'
size(str([[1]*100000]*100000))|a string of 1[0-9]{7} would pass the value size limit of 16777216
[[1]*100000]*100000|a string of 1[0-9]{7} would pass the value size limit of 16777216
size(flatten([[1]*100000]*100000))|a list of 16777217 would pass the value size limit of 16777216
size('${[[1]*100000]*100000}')|a string of 1[0-9]{7} would pass the value size limit of 16777216
size([x | x <- range(100000), y <- range(100000)])|a list of 10000000000 would pass the value size limit of 16777216
size([x | x <- range(100000), y <- range(100000), x != y])|a list of 16777217 would pass the value size limit of 16777216
CASES
# Built-in functions.
check "regex_match('key=val', '([a-z]+)=([a-z]+)')" "['key','val']"
check "regex_replace('a1b22', '[0-9]+', '#')" "'a#b#'"
check "split('a, b,,c ')" "['a','b','c']"
check "eval('2 * 3')" "6"
check "query_cache(create_cache(2), 'k', 7)" "7"
check "map([2,3,4], value+index)" "[2,4,6]"
check "filter(items, i, i < items[0]) where items = [4,10,2,9,1]" "[2,1]"
check "fold(['a', 'b', 'c'], b + a)" "'cba'"
check "switch(3, 1, 'a', 3, 'b', 'c')" "'b'"
check "sort([3, 1, 2], a > b)" "[3,2,1]"
check "range(10, 0, 4)" "[9,5,1]"
check "zip({'a': 1, 'b': 2}, {'b': 10, 'c': 20}, a + b)" "{'a': 1,'b': 12,'c': 20}"
check "[sin(30), sqrt(2), angle(0, 0, 3, 4), mod(-5, 20)]" "[0.499999,1.414213,53.130104,15]"
check "decompress(compress('hello'))" "'hello'"
check "float_array([0.7]).floats" "[0.699999]"

# A script's bad pattern or bad file name: exit status 1 (not a signal),
# the message on standard error.
check_error() {
	"$eval_bin" "$1" >"$out/stdout" 2>"$out/stderr"
	local rc=$?
	[ "$rc" -eq 1 ] || fail "'$1' exited with $rc, expected 1"
	grep -qF "$2" "$out/stderr" || fail "'$1' did not report '$2'"
}
check_error "regex_match('abc', '(')" "regular expression '(' is not valid"
check_error "regex_match('$(printf 'a%.0s' $(seq 40))b', '(a*)*(a*)*(a*)*c')" "could not be matched"
check_error "get_document('/etc/passwd')" "DOCUMENT NAME BEGINS WITH / /etc/passwd"
check_error "get_files_in_dir('data/../..')" "DIRECTORY NAME CONTAINS ADJACENT PERIODS data/../.."
check_error "mod(1, 0)" "divide by zero error"
check_error "sqrt(-1)" "sqrt(-1) gives a result that is not a number"
check_error "range(-2147483647 - 1, 2147483647)" "range would hold 4294967295 elements"
check_error "decompress('x')" "decompress() requires compressed data"
check_error "sort([1.5, 'a'])" "expected decimal"

got=$("$eval_bin" "eval('1 +')" 2>"$out/stderr") || fail "a bad eval text exited non-zero"
[ "$got" = "null" ] || fail "a bad eval text gave '$got'"
grep -q "^ERROR IN EVAL$" "$out/stderr" || fail "a bad eval text was not reported"
echo "formula_eval: ok"
