#!/usr/bin/env bash
# Builds a libFuzzer target with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs it.
#   scripts/fuzz.sh [seconds=300] [extra libFuzzer options...]
#   FUZZ_TARGET=formula_fuzz scripts/fuzz.sh 300
# Targets: json_fuzz (the document reader, the default) and formula_fuzz (the
# formula parser and evaluator). Corpus: build-fuzz/corpus-<target> (seeded
# from tests/data); findings are written as build-fuzz/crash-* and the like.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-300}
shift || true
target=${FUZZ_TARGET:-json_fuzz}
case "$target" in
  json_fuzz) seeds=(tests/data/json/*.cfg); extra=(-max_len=65536) ;;
  # The parser reports every bad formula on standard error: keep that quiet.
  # The target bounds each evaluation's time itself (see formula_fuzz.cpp),
  # so the one time limit below holds for every unit.
  formula_fuzz) seeds=(tests/data/formula/*.ksl); extra=(-max_len=4096 -close_fd_mask=2) ;;
  *) echo "unknown fuzz target: $target" >&2; exit 2 ;;
esac
bash scripts/setup.sh
for p in clang libclang-rt-14-dev; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || {
    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$p"; }
done
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARNWICK_FUZZ=ON >/dev/null
cmake --build build-fuzz --target "$target"
corpus="build-fuzz/corpus-$target"
mkdir -p "$corpus"
cp -n "${seeds[@]}" "$corpus/" 2>/dev/null || true
cd build-fuzz
ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=../fuzz/lsan.supp \
  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  "./fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 "${extra[@]}" "$@" "corpus-$target"
