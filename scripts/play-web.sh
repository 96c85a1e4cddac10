#!/usr/bin/env bash
# Builds the browser version of Quindle (installing what is missing) and serves
# it on http://127.0.0.1:8080/ (or the port given) until Ctrl+C.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh --web
(cd web && npm ci --no-audit --no-fund)
cmake --preset web >/dev/null
cmake --build --preset web
port=${1:-8080}
echo "Quindle is at http://127.0.0.1:$port/ (Ctrl+C ends the server)"
exec python3 -m http.server --bind 127.0.0.1 --directory build/web "$port"
