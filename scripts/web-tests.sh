# Sourced by the scripts that run the browser tests or the page's tools, from
# the checkout's root: prepareWebTests builds the web version and readies what
# the tests run on: the test libraries, and the Node.js pinned in
# tests/web/node put first on the PATH (a system's own may be too old for the
# libraries: Debian 12's is 18).
source "$(dirname "${BASH_SOURCE[0]}")/progress.sh"

prepareWebTests() {
    (cd web && npm ci --no-audit --no-fund --loglevel=error)
    configure web
    cmake --build --preset web
    (cd tests/web/node && npm ci --no-audit --no-fund --loglevel=error)
    PATH=$PWD/tests/web/node/node_modules/.bin:$PATH
    export PATH
    (cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
    echo "  the browser tests run on Node.js $(node --version) (tests/web/node)"
}
