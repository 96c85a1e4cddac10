#!/usr/bin/env bash
# Builds everything (installing what is missing) and runs every test: the
# game's tests against its real raylib build, the headless tests again under
# AddressSanitizer and UndefinedBehaviorSanitizer, and the packaging test,
# which builds the .deb, installs it, plays it and removes it.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh --test

for preset in dev sanitize; do
    echo "== $preset"
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset"
    ctest --preset "$preset"
done

echo "== package"
tests/packaging/package_test.sh
