#!/usr/bin/env bash
# Installs what is missing, builds the game and starts it. Extra arguments go to the game.
# With no display it says so and runs the headless autoplay instead.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh Release streetpaint
game=build/release/app/streetpaint
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "play: no display found; running the headless autoplay instead"
  exec "$game" --headless --frames 600 "$@"
fi
exec "$game" "$@"
