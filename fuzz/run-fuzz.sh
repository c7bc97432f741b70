#!/usr/bin/env bash
# Builds one libFuzzer target over the whole engine (clang, address and undefined-behaviour
# sanitizers, in build/fuzz), seeds its corpus and runs it in fork mode, so that one crash
# does not end the run: every finding is kept and the run goes on until the time is up.
#   fuzz/run-fuzz.sh TARGET [SECONDS=60] [WORKERS=2]
# TARGET is scene_fuzz (scene text, loaded with every registered type, stepped and dumped)
# or input_script_fuzz (input scripts). The game needs clang 16 or newer (Debian: clang-16 and
# libclang-rt-16-dev); CXX picks one.
# STREETPAINT_FUZZ_SKIP=overflow,deep,huge passes over known faults (fuzz/KnownFaults.h).
set -euo pipefail

target="${1:?usage: fuzz/run-fuzz.sh scene_fuzz|input_script_fuzz [SECONDS] [WORKERS]}"
seconds="${2:-60}"
workers="${3:-2}"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build/fuzz"
work="$build/run-$target"

case "$target" in
  scene_fuzz) seeds=("$root"/assets/scenes/*.json); max_len=32768 ;;
  input_script_fuzz) seeds=("$root"/fuzz/seeds/input/*.json); max_len=16384 ;;
  *) echo "run-fuzz.sh: unknown target '$target'" >&2; exit 2 ;;
esac

cxx="${CXX:-}"
if [[ -z "$cxx" ]]; then
  for candidate in clang++-19 clang++-18 clang++-17 clang++-16 clang++; do
    if command -v "$candidate" >/dev/null; then cxx="$candidate"; break; fi
  done
fi
cc="${cxx/clang++/clang}"
sanitizers="-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer"

echo "building $target with $cxx..."
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_C_COMPILER="$cc" \
  -DSTREETPAINT_FUZZ=ON -DSTREETPAINT_TESTS=OFF -DSTREETPAINT_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="$sanitizers" -DCMAKE_C_FLAGS="$sanitizers" \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
cmake --build "$build" --target "$target" -j "${BUILD_JOBS:-6}"

mkdir -p "$work/corpus" "$work/artifacts"
cp -n "${seeds[@]}" "$work/corpus/" || true  # seeds already there stay

echo "fuzzing $target for ${seconds}s with $workers worker(s)..."
log="$work/fuzz.log"
cd "$work"
set +e
# Stack overflows, sanitizer reports, runs over 10 s and processes over 2 GB are findings.
"$build/fuzz/$target" "$work/corpus" -dict="$root/fuzz/json.dict" -max_len="$max_len" \
  -fork="$workers" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
  -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 \
  -artifact_prefix="$work/artifacts/" >"$log" 2>&1
status=$?
set -e

# Fork mode's progress lines: "#RUNS: cov: C ft: F corp: N exec/s: E oom/timeout/crash: O/T/X ..."
last=$(grep -E '^#[0-9]+: cov:' "$log" | tail -1 || true)
echo "last status: ${last:-none (see $log)}"
echo "corpus entries: $(find "$work/corpus" -type f | wc -l)"
findings=$(find "$work/artifacts" -type f | wc -l)
if [[ $findings -eq 0 ]]; then
  echo "findings: none (fuzzer exit status $status)"
else
  echo "findings: $findings artifact(s) in $work/artifacts; see $log"
  exit 1
fi
