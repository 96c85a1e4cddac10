#!/usr/bin/env bash
# Builds the web version and takes docs/quindle-web.png and docs/quindle-phone.png
# from Chromium.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/web-tests.sh

scripts/install-deps.sh --web-test
prepareWebTests
"$testNode" scripts/lib/web-screenshot.mjs
ls -l docs/quindle-web.png docs/quindle-phone.png
