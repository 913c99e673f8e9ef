#!/usr/bin/env bash
# Builds the libFuzzer targets with clang 14 (AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs one of them, or each in turn.
#   scripts/fuzz.sh [seconds=300] [extra libFuzzer options...]
#   FUZZ_TARGET=formula_fuzz scripts/fuzz.sh 300
#   FUZZ_TARGET=all scripts/fuzz.sh 30      (each target for 30 s)
# Targets: json_fuzz (the document reader, the default) and formula_fuzz (the
# formula parser and evaluator); both are always built. Corpus:
# build-fuzz/corpus-<target> (seeded from tests/data); findings are written
# as build-fuzz/crash-* and the like. The targets' own messages (every bad
# document or formula is reported on standard error) are dropped; libFuzzer's
# progress and any sanitizer report still show.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-300}
shift || true
targets=${FUZZ_TARGET:-json_fuzz}
[ "$targets" = all ] && targets="json_fuzz formula_fuzz"
for target in $targets; do
  case "$target" in
    json_fuzz | formula_fuzz) ;;
    *) echo "unknown fuzz target: $target" >&2; exit 2 ;;
  esac
done
bash scripts/setup.sh
# -O1 with line tables, as fuzzing builds usually are: far quicker to build
# than the game's -O3, and every report still names its source lines.
CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARNWICK_FUZZ=ON \
  "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -gline-tables-only -DNDEBUG" \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -gline-tables-only -DNDEBUG" >/dev/null
cmake --build build-fuzz --target json_fuzz formula_fuzz
for target in $targets; do
  case "$target" in
    json_fuzz) seeds=(tests/data/json/*.cfg); extra=(-max_len=65536) ;;
    # The target bounds each evaluation's time itself (see formula_fuzz.cpp),
    # so the one time limit below holds for every unit.
    formula_fuzz) seeds=(tests/data/formula/*.ksl); extra=(-max_len=4096) ;;
  esac
  corpus="build-fuzz/corpus-$target"
  mkdir -p "$corpus"
  cp -n "${seeds[@]}" "$corpus/" 2>/dev/null || true
  echo "=== $target: $seconds s ==="
  (
    cd build-fuzz
    ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=../fuzz/lsan.supp \
      UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
      "./fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -close_fd_mask=2 \
      -print_final_stats=1 "${extra[@]}" "$@" "corpus-$target"
  )
done
