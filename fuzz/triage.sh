#!/usr/bin/env bash
# Runs each finding of a fuzz run once more and sorts them into classes: the uncaught
# exception and its message, or the sanitizer's report and the first frame in the game's
# own sources. Prints one line per class with a count and the smallest example.
#   fuzz/triage.sh TARGET [ARTIFACT_DIR=build/fuzz/run-TARGET/artifacts]
set -uo pipefail

target="${1:?usage: fuzz/triage.sh scene_fuzz|input_script_fuzz [ARTIFACT_DIR]}"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
binary="$root/build/fuzz/fuzz/$target"
dir="${2:-$root/build/fuzz/run-$target/artifacts}"
declare -A count smallest size
# Frames need names to be sorted by; any clang's symbolizer will do.
if [[ -z "${ASAN_SYMBOLIZER_PATH:-}" ]]; then
  for s in "$(command -v llvm-symbolizer || true)" /usr/lib/llvm-*/bin/llvm-symbolizer; do
    if [[ -x "$s" ]]; then export ASAN_SYMBOLIZER_PATH="$s"; break; fi
  done
fi

for file in "$dir"/*; do
  [[ -f "$file" ]] || continue
  report=$(ASAN_OPTIONS=detect_leaks=0 timeout 60 "$binary" -rss_limit_mb=2048 -timeout=10 "$file" 2>&1)
  if grep -q "what():" <<<"$report"; then
    kind="exception: $(grep -m1 -o "what():.*" <<<"$report" | sed -E 's/what\(\): *//; s/[0-9]+/N/g; s/'"'"'[^'"'"']*'"'"'/X/g' | cut -c1-70)"
  elif grep -q "ERROR: AddressSanitizer\|runtime error\|ERROR: libFuzzer" <<<"$report"; then
    what=$(grep -m1 -oE "AddressSanitizer: .*|runtime error: .*|libFuzzer: .*" <<<"$report" |
      sed -E 's/ on (address|unknown).*//; s/ \(.*//; s/0x[0-9a-f]+/ADDR/g' | cut -c1-60)
    # The first frame in the game's sources: where the fault starts, not the library below it.
    frame=$(grep -E "^ *#[0-9]+ " <<<"$report" | grep -E " (engine|core|app|services)/| $root/(engine|core|app|services)/" |
      grep -v "LLVMFuzzer" | head -1 | grep -oE "in [^ ]+" | head -1 | cut -c4- | sed -E 's/\(.*//' | cut -c1-60)
    kind="$what in ${frame:-?}"
  elif grep -q "Running: " <<<"$report" && ! grep -q "Executed .* in" <<<"$report"; then
    kind="other: $(tail -1 <<<"$report" | cut -c1-70)"
  else
    kind="no longer reproduces"
  fi
  bytes=$(stat -c %s "$file")
  count[$kind]=$(( ${count[$kind]:-0} + 1 ))
  if [[ -z "${size[$kind]:-}" || $bytes -lt ${size[$kind]} ]]; then
    size[$kind]=$bytes
    smallest[$kind]=$file
  fi
done

for kind in "${!count[@]}"; do
  printf '%4d  %s  (smallest: %d bytes, %s)\n' "${count[$kind]}" "$kind" "${size[$kind]}" "${smallest[$kind]}"
done | sort -rn
