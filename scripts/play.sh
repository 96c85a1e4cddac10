#!/usr/bin/env bash
# Builds Quindle (installing what is missing) and starts it. Each step says
# what it does; the long ones keep their whole output in build/logs/.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/progress.sh

scripts/install-deps.sh

echo "== Configuring the build (the first time it also downloads and builds raylib)"
configure release
echo "== Building the game"
build release
echo "== Starting Quindle: W, A, S and D move the square, Escape ends the game"
exec build/release/quindle
