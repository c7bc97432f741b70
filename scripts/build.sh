#!/usr/bin/env bash
# Configures and builds one configuration: scripts/build.sh [Debug|Release] [targets...]
set -euo pipefail
cd "$(dirname "$0")/.."
config="${1:-Release}"
shift || true
dir="build/$(echo "$config" | tr '[:upper:]' '[:lower:]')"
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$config" >/dev/null
if [ $# -gt 0 ]; then
  cmake --build "$dir" --target "$@"
else
  cmake --build "$dir"
fi
