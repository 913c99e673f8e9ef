#!/usr/bin/env bash
# Text, evaluation and document built-ins through the test-only formula
# command: values print as formula text; a script's bad pattern or bad file
# name is an error with exit status 1, never a crash.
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
check "regex_match('key=val', '([a-z]+)=([a-z]+)')" "['key','val']"
check "regex_replace('a1b22', '[0-9]+', '#')" "'a#b#'"
check "split('a, b,,c ')" "['a','b','c']"
check "eval('2 * 3')" "6"
check "query_cache(create_cache(2), 'k', 7)" "7"

# An error: exit status 1 (not a signal), the message on standard error.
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

got=$("$eval_bin" "eval('1 +')" 2>"$out/stderr") || fail "a bad eval text exited non-zero"
[ "$got" = "null" ] || fail "a bad eval text gave '$got'"
grep -q "^ERROR IN EVAL$" "$out/stderr" || fail "a bad eval text was not reported"
echo "script_functions: ok"
