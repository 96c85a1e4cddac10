# Sourced by the scripts that run the browser tests or the page's tools, from
# the checkout's root: prepareWebTests builds the web version and readies what
# the tests run on: the test libraries, and the Node.js pinned in
# tests/web/node, $testNode, to run them with (a system's own may be too old
# for the libraries: Debian 12's is 18). npm installs them, on the system's own
# Node.js, whose certificate authorities are the system's (the pinned one has
# its own set, which knows no TLS-inspecting proxy); npm's words go to
# build/logs/.
source "$(dirname "${BASH_SOURCE[0]}")/progress.sh"

# npmCi FOLDER: npm ci in FOLDER, its output in build/logs/npm-ci-NAME.log.
npmCi() {
    runStep "npm: installing what $1/package-lock.json pins" "build/logs/npm-ci-${1//\//-}.log" '' \
        npm ci --prefix "$1" --no-audit --no-fund
}

prepareWebTests() {
    npmCi web
    configure web
    build web
    npmCi tests/web/node
    npmCi tests/web
    testNode=$PWD/tests/web/node/node_modules/.bin/node
    echo "  the browser tests run on Node.js $("$testNode" --version) (tests/web/node)"
}
