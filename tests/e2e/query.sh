#!/usr/bin/env bash
# The document query utility over a copy of tests/data/query: reports,
# rewrites that change only the changed values, and every failure (a
# document that fails the formula or does not parse, a target that is not
# there, a formula that does not compile, a wrong command line) stopping
# every write and ending the run with exit status 1. Links that loop back
# into the folder are walked once.
set -u
bin=$1
fixture=$PWD/tests/data/query
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
export HOME="$work/home"
docs=$work/docs
# A fresh copy of the fixture; without its broken document unless asked.
fresh() {
  rm -rf "$docs"
  cp -r "$fixture" "$docs"
  [ "${1:-}" = with_broken ] || rm "$docs/broken.cfg"
}
query() {
  "$bin" --utility=query "$@" >"$work/out" 2>"$work/err"
  status=$?
}
unchanged() { diff -r -x broken.cfg "$fixture" "$docs" >/dev/null || fail "$1: files changed"; }
failed() {
  [ "$status" = 1 ] || fail "$1 exited $status, not 1"
  grep -q "^WROTE\|APPLYING" "$work/err" && fail "$1 wrote"
  unchanged "$1"
}

# Reports: matching paths as JSON strings; files not ending in .cfg are not
# read.
fresh
query "$docs" "if(speed > 2, filename)"
[ "$status" = 0 ] || fail "report exited $status"
[ "$(cat "$work/out")" = "\"$docs/creatures.cfg\"" ] || fail "report printed: $(cat "$work/out")"
grep -q "notes.txt" "$work/err" && fail "a file that is not a document was read"
grep -qx "ALL FILES PROCESSED OKAY. APPLYING MODIFICATIONS TO 0 FILES" "$work/err" || fail "no summary for a report"
grep -q "^WROTE" "$work/err" && fail "a report wrote a file"
unchanged "report"

# Three links to the folder itself and one back up from a subfolder: each
# document is still read once, and the run ends.
ln -s . "$docs/loop1"; ln -s . "$docs/loop2"; ln -s . "$docs/loop3"; ln -s .. "$docs/deep/up"
"$bin" --utility=query "$docs" "filename" >"$work/out" 2>"$work/err" &
pid=$!
for _ in $(seq 200); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
  kill -KILL "$pid"
  fail "a folder that links to itself kept the query running for 20 s"
fi
wait "$pid" || fail "the query over linked folders exited non-zero"
[ "$(cat "$work/out")" = "\"$docs/deep/shelf.cfg\"
\"$docs/creatures.cfg\"" ] || fail "linked folders: $(head -c 300 "$work/out")"
rm "$docs/loop1" "$docs/loop2" "$docs/loop3" "$docs/deep/up"

# Rewrites: two documents, each changed in one value only.
query "$docs" "[if(speed != null, set(speed, speed + 1)), if(width != null, [set(width, width * 2), set(depth, 1)]), if(colour != null, set(colour.g, 0))]"
[ "$status" = 0 ] || fail "rewrite exited $status"
grep -qx "ALL FILES PROCESSED OKAY. APPLYING MODIFICATIONS TO 2 FILES" "$work/err" || fail "no summary for 2 files"
grep -qx "WROTE $docs/creatures.cfg" "$work/err" || fail "creatures.cfg not written"
grep -qx "WROTE $docs/deep/shelf.cfg" "$work/err" || fail "shelf.cfg not written"
[ -z "$(find "$docs" -name ".*.tmp*")" ] || fail "a temporary file was left"
expected_creatures='5c5
< 	speed:   3,     # do not go above 5
---
> 	speed:   4,     # do not go above 5
15c15
< 	colour: {r: 10, g: 200,
---
> 	colour: {r: 10, g: 0,'
[ "$(diff "$fixture/creatures.cfg" "$docs/creatures.cfg")" = "$expected_creatures" ] \
  || fail "creatures.cfg diff: $(diff "$fixture/creatures.cfg" "$docs/creatures.cfg")"
# A key added to a map on one line keeps that map on its line.
expected_shelf='2c2
< { id: "shelf",
---
> {depth: 1, id: "shelf",
4c4
<   width: 4,
---
>   width: 8,'
got_shelf=$(diff "$fixture/deep/shelf.cfg" "$docs/deep/shelf.cfg")
[ "$got_shelf" = "$expected_shelf" ] \
  || fail "shelf.cfg diff: $got_shelf"

# One document failing to run the formula: nothing is written at all.
fresh
printf '{speed: {fast: 1}}\n' >"$docs/odd.cfg"
query "$docs" "if(speed != null, set(speed, speed + 1))"
grep -q "^ERROR PARSING $docs/odd.cfg: " "$work/err" || fail "failing document not reported"
grep -qx "file $docs/creatures.cfg has changes" "$work/err" || fail "good document not prepared"
grep -qx "ERRORS IN 1 FILES. NO CHANGES MADE" "$work/err" || fail "no error summary"
rm "$docs/odd.cfg"
failed "a run with a failing document"

# Setting a member of a map the document does not have is refused, not
# written as a key of the document itself.
query "$docs" "set(colour.g, 0)"
grep -q "^ERROR PARSING $docs/deep/shelf.cfg: .*Trying to set g on colour, which is null, not an object or a map" \
  "$work/err" || fail "a member of a missing map was not refused"
grep -qx "ERRORS IN 1 FILES. NO CHANGES MADE" "$work/err" || fail "no error summary for the missing map"
failed "a run setting a member of a missing map"

# A document that does not parse stops the writes of the others too.
fresh with_broken
query "$docs" "if(speed != null, set(speed, speed + 1))"
grep -qx "FAILED TO PARSE $docs/broken.cfg" "$work/err" || fail "broken document not reported"
grep -qx "ERRORS IN 1 FILES. NO CHANGES MADE" "$work/err" || fail "a broken document did not stop the writes"
failed "a run with a broken document"
query "$docs" "if(speed > 2, filename)"
failed "a report with a broken document"

# One named document, by the path given; a list grows by one element.
fresh
query "$docs/deep/shelf.cfg" "set(items, items + [3])"
[ "$status" = 0 ] || fail "file mode exited $status"
grep -qx "WROTE $docs/deep/shelf.cfg" "$work/err" || fail "file mode did not write"
[ "$(diff "$fixture/deep/shelf.cfg" "$docs/deep/shelf.cfg" | grep '^>')" = ">   items: [1,2,3], }" ] \
  || fail "file mode diff: $(diff "$fixture/deep/shelf.cfg" "$docs/deep/shelf.cfg")"
# A named document that does not parse is an error, not a skip.
fresh with_broken
query "$docs/broken.cfg" "set(speed, 1)"
grep -qx "ERRORS IN 1 FILES. NO CHANGES MADE" "$work/err" || fail "broken named document not an error"
failed "a broken named document"

# A document changed on disk while the query ran is not overwritten, and
# nothing else is written either. The second document keeps the query busy
# for a few seconds after the first one is prepared.
fresh
printf '{slow: true}\n' >"$docs/zz.cfg"
slow="size([0 | i <- range(120), size(filter(range(1000000), value % 7 = 0)) < 0])"
"$bin" --utility=query "$docs" "if(doc.slow, $slow, if(speed != null, set(speed, 9)))" >"$work/out" 2>"$work/err" &
pid=$!
for _ in $(seq 400); do
  grep -q "^file $docs/creatures.cfg has changes" "$work/err" && break
  sleep 0.05
done
kill -0 "$pid" 2>/dev/null || fail "the query ended before the document could be changed"
printf '# changed meanwhile\n' >>"$docs/creatures.cfg"
wait "$pid"
status=$?
[ "$status" = 1 ] || fail "a run with a document changed meanwhile exited $status"
grep -qx "FILE $docs/creatures.cfg CHANGED WHILE THE QUERY RAN" "$work/err" || fail "change on disk not reported"
grep -qx "ERRORS IN 1 FILES. NO CHANGES MADE" "$work/err" || fail "change on disk did not stop the writes"
[ "$(tail -n 1 "$docs/creatures.cfg")" = "# changed meanwhile" ] || fail "the changed document was overwritten"
grep -q "^WROTE" "$work/err" && fail "a run with a document changed meanwhile wrote"

# Mistakes on the command line.
fresh
query "$docs"
grep -qx "USAGE: <dir> <formula>" "$work/err" || fail "no usage line"
failed "a run without a formula"
query "$docs" "(1 +"
grep -qx "FORMULA DOES NOT COMPILE. NO CHANGES MADE" "$work/err" || fail "a bad formula was not reported"
failed "a run with a formula that does not compile"
query "$work/nowhere" "filename"
grep -qx "NO DIRECTORY $work/nowhere" "$work/err" || fail "a missing folder was not reported"
failed "a run over a missing folder"
echo "query: ok"
