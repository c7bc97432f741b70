#!/usr/bin/env bash
# Runs the program headless on one robustness fixture, put where the program reads that kind
# of file: scene-* as a scene, input-* as input.json, physics-* as physics.json, animation-*
# as the controller of an Animator, script-* as the input script, navcache-flipped as the
# data folder. Prints the exit status; see README.md for the one each fixture should get.
# FIXTURE_TIMEOUT (seconds, default 60) bounds the run.
#   tests/data/robustness/run-fixture.sh FIXTURE [STREETPAINT=build/debug/app/streetpaint]
set -uo pipefail

fixture="${1:?usage: run-fixture.sh FIXTURE [STREETPAINT]}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../../.." && pwd)"
binary="${2:-$root/build/debug/app/streetpaint}"
assets="$(mktemp -d)"
scratch="$(mktemp -d)"
data="$scratch"
trap 'rm -rf "$assets" "$scratch"' EXIT
cp -r "$root/assets/." "$assets"

name="$(basename "$fixture")"
scene=Sample
args=()
case "$name" in
  scene-button*)
    cp "$fixture" "$assets/scenes/Fixture.json"; scene=Fixture
    args=(--input-script "$here/click-center.json") ;;
  scene-*) cp "$fixture" "$assets/scenes/Fixture.json"; scene=Fixture ;;
  input-*) cp "$fixture" "$assets/input.json" ;;
  physics-*) cp -R "$fixture" "$assets/physics.json"; scene=PhysicsDemo ;;  # -R: a FIFO stays one
  animation-*)
    cp "$fixture" "$assets/animation/Fixture.json"; scene=Fixture
    echo '{"objects": [{"name": "Figure", "components": [{"type": "Animator", "controller": "Fixture"}]}]}' \
      >"$assets/scenes/Fixture.json" ;;
  script-*) args=(--input-script "$fixture") ;;
  navcache-flipped) data="$fixture"; scene=PhysicsDemo ;;
  *) echo "run-fixture.sh: no rule for '$name'" >&2; exit 2 ;;
esac

runner=()
# FIXTURE_GDB=1: under gdb, printing the outermost frames of the crash (a stack overflow's
# innermost ones are thousands of copies of the same frame).
[[ -n "${FIXTURE_GDB:-}" ]] && runner=(gdb -q -batch -ex run -ex "bt -40" --args)
STREETPAINT_AUDIO=silent timeout "${FIXTURE_TIMEOUT:-60}" "${runner[@]}" "$binary" --headless --assets "$assets" \
  --data-dir "$data" --scene "$scene" --frames 10 "${args[@]}"
status=$?
echo "run-fixture.sh: $name: exit status $status"
exit $status
