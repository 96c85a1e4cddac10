#!/usr/bin/env bash
# Builds everything (installing what is missing) and runs every test: the
# game's tests against its real raylib build, then the headless tests again
# under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh --test

for preset in dev sanitize; do
    echo "== $preset"
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset"
    ctest --preset "$preset"
done
