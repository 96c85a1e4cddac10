#!/usr/bin/env bash
# Builds the game and the benchmark's programs (installing what is missing) and
# runs the benchmark: bench/benchmark.py, with its options passed on (for
# example --rounds 1 --seconds 16 for a quick look).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh --bench
cmake --preset dev >/dev/null
cmake --build --preset dev
exec python3 bench/benchmark.py build/dev "$@"
