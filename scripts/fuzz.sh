#!/usr/bin/env bash
# Builds the document reader's libFuzzer target with clang (AddressSanitizer
# and UndefinedBehaviorSanitizer) and runs it.
#   scripts/fuzz.sh [seconds=300] [extra libFuzzer options...]
# Corpus: build-fuzz/corpus (seeded from tests/data/json); findings are
# written as build-fuzz/crash-* and the like.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-300}
shift || true
bash scripts/setup.sh
for p in clang libclang-rt-14-dev; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || {
    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$p"; }
done
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARNWICK_FUZZ=ON >/dev/null
cmake --build build-fuzz --target json_fuzz
mkdir -p build-fuzz/corpus
cp -n tests/data/json/*.cfg build-fuzz/corpus/ 2>/dev/null || true
cd build-fuzz
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  ./fuzz/json_fuzz -max_total_time="$seconds" -max_len=65536 -timeout=10 "$@" corpus
