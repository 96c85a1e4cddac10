#!/usr/bin/env bash
# Builds the game and its tests (installing what is missing) and plays the real
# game on a virtual X server with seeded random W, A, S and D holds, checking
# the display and the game's memory every 10 s. Options go to the soak program:
#   scripts/soak.sh                     # half an hour
#   scripts/soak.sh --seconds 300 --seed 42
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh --test
cmake --preset dev >/dev/null
cmake --build --preset dev
exec build/dev/tests/soak "$@"
