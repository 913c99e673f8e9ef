#!/usr/bin/env bash
# The document query utility over a copy of tests/data/query: reports,
# rewrites that change only the changed values, and a failing document that
# stops every write.
set -u
bin=$1
fixture=$PWD/tests/data/query
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
export HOME="$work/home"
docs=$work/docs
fresh() { rm -rf "$docs"; cp -r "$fixture" "$docs"; }
query() { "$bin" --utility=query "$@" >"$work/out" 2>"$work/err"; }
unchanged() { diff -r "$fixture" "$docs" >/dev/null || fail "$1: files changed"; }

# Reports: matching paths as JSON strings; a document that does not parse is
# skipped without blocking; files not ending in .cfg are not read.
fresh
query "$docs" "if(speed > 2, filename)" || fail "report exited non-zero"
[ "$(cat "$work/out")" = "\"$docs/creatures.cfg\"" ] || fail "report printed: $(cat "$work/out")"
grep -qx "FAILED TO PARSE $docs/broken.cfg" "$work/err" || fail "broken document not reported"
grep -q "notes.txt" "$work/err" && fail "a file that is not a document was read"
grep -qx "ALL FILES PROCESSED OKAY. APPLYING MODIFICATIONS TO 0 FILES" "$work/err" || fail "no summary for a report"
grep -q "^WROTE" "$work/err" && fail "a report wrote a file"
unchanged "report"

# Rewrites: two documents, each changed in one value only.
query "$docs" "[if(speed != null, set(speed, speed + 1)), if(width != null, [set(width, width * 2), set(depth, 1)]), if(colour != null, set(colour.g, 0))]" \
  || fail "rewrite exited non-zero"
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
query "$docs" "if(speed != null, set(speed, speed + 1))" || fail "failing run exited non-zero"
grep -q "^ERROR PARSING $docs/odd.cfg: " "$work/err" || fail "failing document not reported"
grep -qx "file $docs/creatures.cfg has changes" "$work/err" || fail "good document not prepared"
grep -qx "ERRORS IN 1 FILES. NO CHANGES MADE" "$work/err" || fail "no error summary"
grep -q "^WROTE\|APPLYING" "$work/err" && fail "a failing run wrote"
rm "$docs/odd.cfg"
unchanged "failing run"

# One named document, by the path given; a list grows by one element.
query "$docs/deep/shelf.cfg" "set(items, items + [3])" || fail "file mode exited non-zero"
grep -qx "WROTE $docs/deep/shelf.cfg" "$work/err" || fail "file mode did not write"
[ "$(diff "$fixture/deep/shelf.cfg" "$docs/deep/shelf.cfg" | grep '^>')" = ">   items: [1,2,3], }" ] \
  || fail "file mode diff: $(diff "$fixture/deep/shelf.cfg" "$docs/deep/shelf.cfg")"
# A named document that does not parse is an error, not a skip.
query "$docs/broken.cfg" "set(speed, 1)"
grep -qx "ERRORS IN 1 FILES. NO CHANGES MADE" "$work/err" || fail "broken named document not an error"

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
grep -qx "FILE $docs/creatures.cfg CHANGED WHILE THE QUERY RAN" "$work/err" || fail "change on disk not reported"
grep -qx "ERRORS IN 1 FILES. NO CHANGES MADE" "$work/err" || fail "change on disk did not stop the writes"
[ "$(tail -n 1 "$docs/creatures.cfg")" = "# changed meanwhile" ] || fail "the changed document was overwritten"
grep -q "^WROTE" "$work/err" && fail "a run with a document changed meanwhile wrote"

query "$docs"
grep -qx "USAGE: <dir> <formula>" "$work/err" || fail "no usage line"
query "$docs" "(1 +"
grep -q "NO CHANGES MADE" "$work/err" || fail "a bad formula was not reported"
echo "query: ok"
