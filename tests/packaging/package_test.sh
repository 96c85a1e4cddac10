#!/usr/bin/env bash
# Builds the .deb, checks it with lintian, desktop-file-validate and man,
# installs it on this machine with apt, plays the installed game until its
# first frame and ends it with Escape, then removes the package again.
# Needs root or sudo (it installs a package) and a build of the dev preset.
set -euo pipefail
cd "$(dirname "$0")/../.."

root=()
[ "$(id -u)" -eq 0 ] || root=(sudo)

passed=0
failed=0
check() { # NAME COMMAND...
    if "${@:2}"; then
        echo "ok: $1"
        passed=$((passed + 1))
    else
        echo "FAILED: $1"
        failed=$((failed + 1))
    fi
}

cmake --preset package >/dev/null
cmake --build --preset package
rm -f build/package/quindle_*.deb
cpack --preset package >/dev/null
deb=$(ls build/package/quindle_*_amd64.deb)
echo "built $deb"
dpkg-deb --field "$deb" Depends

check "lintian finds no error or warning" lintian --fail-on error,warning "$deb"
check "the desktop entry is valid" desktop-file-validate packaging/quindle.desktop
check "the manual page has no warnings" \
    sh -c "[ -z \"\$(man --warnings -l packaging/quindle.6 2>&1 >/dev/null)\" ]"

if dpkg -s quindle >/dev/null 2>&1; then
    echo "quindle is installed on this machine already; not touching it" >&2
    exit 1
fi
trap '"${root[@]}" apt-get remove --purge -y -qq quindle >/dev/null 2>&1 || true' EXIT
check "apt installs the package" \
    "${root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "./$deb"
check "the files are where a Debian system looks for them" sh -c '
    test -x /usr/games/quindle &&
    test -f /usr/share/applications/quindle.desktop &&
    test -f /usr/share/icons/hicolor/scalable/apps/quindle.svg &&
    test -f /usr/share/icons/hicolor/48x48/apps/quindle.png &&
    test -f /usr/share/man/man6/quindle.6.gz &&
    test -f /usr/share/doc/quindle/copyright'
playInstalled() {
    local out
    out=$(QUINDLE_INSTALLED=/usr/games/quindle build/dev/tests/window_tests \
        --gtest_filter='Installed.*' 2>&1) || { echo "$out"; return 1; }
    echo "$out" | grep -q '^\[       OK \] Installed\.' || { echo "$out"; return 1; }
}
check "the installed game shows its first frame and ends on Escape with 0" playInstalled
check "apt removes the package cleanly" \
    "${root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get remove --purge -y -qq quindle
check "nothing of it is left" sh -c '! dpkg -s quindle >/dev/null 2>&1 && test ! -e /usr/games/quindle &&
    test ! -e /usr/share/doc/quindle'
trap - EXIT

echo "packaging: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
