#!/usr/bin/env bash
# Builds the web version and takes docs/quindle-web.png and docs/quindle-phone.png
# from Chromium.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh --web-test
(cd web && npm ci --no-audit --no-fund)
cmake --preset web >/dev/null
cmake --build --preset web
(cd tests/web && npm ci --no-audit --no-fund)
node scripts/web-screenshot.mjs
ls -l docs/quindle-web.png docs/quindle-phone.png
