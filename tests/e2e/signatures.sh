#!/usr/bin/env bash
# Data-file signatures through the executable: "sign_game_data" writes the
# signature file, every run ends with its verdict, a bad signature file
# never stops the program, and the repository's own signature is current.
set -u
bin=$1
root=$PWD
difficulties=$PWD/data/difficulty.cfg
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
cd "$work" || fail "no work directory"

mkdir -p data/objects/deep
printf '{a: 1}' >data/objects/x.cfg
printf '{b: [1, 2]}\n' >data/objects/deep/y.cfg
printf '{title: "start"}' >data/level.cfg
# Start-up reads it, so it is signed and checked like any data file.
cp "$difficulties" data/difficulty.cfg
# The bundled module, whose documents start-up reads; the unit tests run
# once the window is open.
cp -r "$root/modules" .
export HOME="$work/home" SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy
xvfb() { bash "$root/tests/xvfb_run.sh" "$@"; }

"$bin" --utility=sign_game_data 2>err || fail "signing exited non-zero"
grep -qx "EXITING WITH UNVERIFIED SESSION" err || fail "no unverified verdict without a signature file"
[ -f signature.cfg ] || fail "no signature.cfg written"
for f in data/difficulty.cfg data/level.cfg data/objects/deep/y.cfg data/objects/x.cfg; do
  digest=$(md5sum "$f" | cut -c1-32)
  grep -qF "\"$f\": \"$digest\"" signature.cfg || fail "$f not signed with $digest"
done
# The module's documents are signed under their data paths as well.
# A module's file shadows the working directory's of the same path.
listed=$( (find data -type f; cd modules/tarnwick && find data -type f) | sort -u | wc -l)
[ "$(grep -c '"data/' signature.cfg)" = "$listed" ] || fail "signature.cfg lists other files"

xvfb "$bin" --tests 2>err || fail "tests with a signature file exited non-zero"
grep -qx "EXITING WITH VERIFIED SESSION" err || fail "no verified verdict with a good signature file"

for bad in '{"data/level.cfg": 5}' '["data/level.cfg"]' '{"data/level.cfg": ' '{"data/level.cfg": {"x": 1}}'; do
  printf '%s' "$bad" >signature.cfg
  xvfb "$bin" --tests 2>err || fail "bad signature file $bad stopped the program"
  grep -qx "EXITING WITH UNVERIFIED SESSION" err || fail "bad signature file $bad not unverified"
done

rm -f signature.cfg
printf '' >data/empty.cfg
if "$bin" --utility=sign_game_data 2>err; then fail "signing an empty file exited 0"; fi
grep -q "ASSERTION FAILED: COULD NOT READ data/empty.cfg" err || fail "empty data file not named"
[ -f signature.cfg ] && fail "signature.cfg written despite the failure"
# The repository's own signature (the build writes it) is current: signing
# the repository's data afresh gives the same file.
mkdir -p "$work/fresh" && cd "$work/fresh" || fail "no fresh directory"
cp -r "$root/data" "$root/modules" .
"$bin" --utility=sign_game_data 2>err || fail "signing the repository's data exited non-zero"
[ -f "$root/signature.cfg" ] || fail "the repository's data is not signed: build to write signature.cfg"
cmp -s signature.cfg "$root/signature.cfg" ||
  fail "signature.cfg is stale: build to sign the changed data again ($(diff signature.cfg "$root/signature.cfg" | head -n 3))"
echo "signatures: ok"
