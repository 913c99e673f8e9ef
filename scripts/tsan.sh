#!/usr/bin/env bash
# Builds the engine with ThreadSanitizer in build-tsan and runs the tests of
# the code that shares data between threads (threads, the task pool, the file
# watcher, textures, tile patterns and layers, the level's background tile rebuild, sound loading, the compiled-regex
# cache). Any report of a race or a lock-order problem fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTARNWICK_SANITIZE=thread >/dev/null
cmake --build build-tsan
cd build-tsan
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}" \
  ctest --output-on-failure -j "$(nproc)" --timeout 300 -R '^(Thread|Mutex|Condition|TaskPool|FileWatcher|Texture|TileMap|TilePattern|LevelTileRebuild|Sound|RegexCache)'
