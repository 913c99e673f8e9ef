#!/usr/bin/env bash
# Fails, naming each file and line, when a C++ file under src/, tests/,
# bench/ or fuzz/ differs from the checked-in .clang-format.
set -euo pipefail
cd "$(dirname "$0")/.."
formatter="${CLANG_FORMAT:-clang-format-14}"
mapfile -t files < <(find src tests bench fuzz -type f \( -name '*.cpp' -o -name '*.hpp' -o -name '*.h' \) | sort)
"$formatter" --dry-run -Werror "${files[@]}"
echo "check_format: ${#files[@]} files match .clang-format"
