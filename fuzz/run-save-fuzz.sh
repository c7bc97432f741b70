#!/usr/bin/env bash
# Builds the save file fuzzer straight from the sources with clang (not part of the CMake
# build or CI), seeds a corpus with the default save and a few damaged copies, runs it and
# reports executions and findings.
#   fuzz/run-save-fuzz.sh [SECONDS=60] [WORK_DIR=build/fuzz-save]
set -euo pipefail

seconds="${1:-60}"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
work="${2:-$root/build/fuzz-save}"
mkdir -p "$work/corpus" "$work/artifacts"

sources=(
  "$root/core/GameData.cpp"
  "$root/core/save/Nrbf.cpp"
  "$root/core/save/NrbfReader.cpp"
  "$root/core/save/NrbfWriter.cpp"
  "$root/core/save/GameDataCodec.cpp"
  "$root/core/save/GameDataJson.cpp"
)
flags=(-std=c++20 -g -O1 -fno-omit-frame-pointer -I"$root")

echo "building the fuzzer and the seed writer..."
clang++ "${flags[@]}" -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  "$root/fuzz/save_fuzz.cpp" "${sources[@]}" -o "$work/save_fuzz"
clang++ "${flags[@]}" "$root/tools/SaveTool.cpp" "${sources[@]}" "$root/core/save/SaveFileIO.cpp" \
  "$root/engine/core/FileIO.cpp" \
  -o "$work/streetpaint-save"

# Seeds: the default save plus cut, flipped and padded copies, so the fuzzer starts both on
# the good path and next to the error paths.
seed="$work/corpus/default"
rm -f "$seed"
"$work/streetpaint-save" new "$seed" >/dev/null
size=$(stat -c %s "$seed")
head -c $((size / 2)) "$seed" >"$work/corpus/cut-half"
head -c $((size - 1)) "$seed" >"$work/corpus/no-end"
cp "$seed" "$work/corpus/flipped-length"
printf '\x7f' | dd of="$work/corpus/flipped-length" bs=1 seek=22 conv=notrunc status=none
cp "$seed" "$work/corpus/bad-reference"
printf '\x63' | dd of="$work/corpus/bad-reference" bs=1 seek=$((size / 3)) conv=notrunc status=none
{ cat "$seed"; printf '\x00\x0b'; } >"$work/corpus/trailing"

echo "fuzzing for ${seconds}s..."
log="$work/fuzz.log"
set +e
# A single allocation over 256 MB or a run over 10 s counts as a finding: the decoder's own
# limits keep far below both.
"$work/save_fuzz" "$work/corpus" -max_total_time="$seconds" -max_len=16384 -rss_limit_mb=1024 \
  -malloc_limit_mb=256 -timeout=10 -print_final_stats=1 -artifact_prefix="$work/artifacts/" >"$log" 2>&1
status=$?
set -e

runs=$(grep -Eo 'Done [0-9]+ runs in [0-9]+ second' "$log" | tail -1 || true)
execs=$(grep -Eo 'stat::number_of_executed_units: *[0-9]+' "$log" | grep -Eo '[0-9]+$' || echo "?")
findings=$(find "$work/artifacts" -type f | wc -l)
echo "executions: $execs (${runs:-no summary line})"
echo "corpus entries: $(find "$work/corpus" -type f | wc -l)"
if [[ $status -eq 0 && $findings -eq 0 ]]; then
  echo "findings: none"
else
  echo "findings: $findings artifact(s) in $work/artifacts (fuzzer exit status $status); see $log"
  exit 1
fi
