#!/usr/bin/env bash
# Formats the project's C++ sources with the checked-in .clang-format (clang-format 14).
#   scripts/format.sh            formats every tracked .h and .cpp file
#   scripts/format.sh --check    lists the files that are not formatted and fails if any
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.h' '*.cpp')
if [ "${1:-}" = "--check" ]; then
  bad=$(clang-format --dry-run "${files[@]}" 2>&1 | grep -o '^[^:]*:' | sort -u | tr -d ':' || true)
  if [ -n "$bad" ]; then
    echo "format: these files differ from .clang-format:"; echo "$bad"; exit 1
  fi
  echo "format: every source follows .clang-format"
else
  clang-format -i "${files[@]}"
fi
