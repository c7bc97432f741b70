#!/usr/bin/env bash
# Installs what is missing, builds the game and starts it in the Arena, the playable combat
# scene. Extra arguments go to the game (a later --scene wins). With no display it says so and
# plays the Arena headless from its input script instead.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh Release streetpaint
game=build/release/app/streetpaint
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "play: no display found; running the headless autoplay instead"
  exec "$game" --headless --scene Arena --input-script assets/input/Arena.json --frames 1440 --log-level warning "$@"
fi
exec "$game" --scene Arena "$@"
