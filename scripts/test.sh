#!/usr/bin/env bash
# Builds everything (installing what is missing) and runs every test: the
# game's tests against its real raylib build, the headless tests again under
# AddressSanitizer and UndefinedBehaviorSanitizer, the tests of the game's
# threads (the capture worker) under ThreadSanitizer, the packaging
# test, the Windows build played under Wine, the browser tests of the web
# build, and the check that a release builds to the same bytes from a clean
# clone elsewhere (scripts/release.sh --verify).
set -euo pipefail
cd "$(dirname "$0")/.."
# A long step says how far it is every 10 s (the scripts it runs, too).
export quietAtMost=10
source scripts/progress.sh
source scripts/web-tests.sh

scripts/install-deps.sh --test

for preset in dev sanitize tsan; do
    echo "== $preset"
    configure "$preset"
    cmake --build --preset "$preset"
    ctest --preset "$preset"
done

echo "== package"
tests/packaging/package_test.sh

echo "== the Linux archive, in Debian 11 and 13"
scripts/install-deps.sh --portable
scripts/build-linux-portable.sh
tests/portable/portable_test.sh build/linux-portable/quindle-*-linux-x86_64.tar.gz \
    build/package/quindle_*_amd64.deb

echo "== the play command in fresh Debian 12 and 13 systems"
tests/setup/fresh_system_test.sh

echo "== windows"
scripts/install-deps.sh --windows
tests/windows/windows_test.sh

echo "== web"
scripts/install-deps.sh --web-test
prepareWebTests
node --test tests/web/*.test.mjs

echo "== release"
if [ -n "$(git status --porcelain --untracked-files=no 2>/dev/null)" ]; then
    echo "SKIPPED: release.sh --verify builds from a commit, and this tree has uncommitted changes"
else
    scripts/release.sh --verify
fi
