#!/usr/bin/env bash
# Builds everything (installing what is missing) and runs every test: the
# game's tests against its real raylib build, the headless tests again under
# AddressSanitizer and UndefinedBehaviorSanitizer, the tests of the game's
# threads (the capture worker) under ThreadSanitizer, the packaging
# test, the Linux archives (x86_64, and aarch64 with the arm64 package, played
# through qemu-user), the Windows build played under Wine, the browser tests of the web
# build, and the check that a release builds to the same bytes from a clean
# clone elsewhere (scripts/release.sh --verify).
set -euo pipefail
cd "$(dirname "$0")/.."
# A long step says how far it is every 10 s (the scripts it runs, too).
export quietAtMost=10
source scripts/lib/progress.sh
source scripts/lib/web-tests.sh

# What each section took: the time, what this machine's network brought and
# what its disk filled (the whole machine's, so on a machine doing nothing
# else, the section's), said at the end, or where a section fails.
received() { awk 'NR > 2 && $1 != "lo:" { sum += $2 } END { printf "%.0f", sum / 1e6 }' /proc/net/dev; }
diskUsed() { df -P -m . | awk 'NR == 2 { print $3 }'; }
took=()
section() {
    sectionEnds
    echo "== $1"
    sectionName=$1 sectionStart=$SECONDS sectionReceived=$(received) sectionDisk=$(diskUsed)
}
sectionEnds() {
    [ -n "${sectionName:-}" ] || return 0
    took+=("$(printf '%6d s %6d MB %+7d MB  %s' $((SECONDS - sectionStart)) \
        $(($(received) - sectionReceived)) $(($(diskUsed) - sectionDisk)) "$sectionName")")
    sectionName=
}
sayWhatItTook() {
    local status=$?
    awaitAhead
    sectionEnds
    echo "== The test command $([ "$status" -eq 0 ] && echo passed || echo FAILED) in $SECONDS s:"
    echo "    time  download      disk  section"
    printf '%s\n' "${took[@]}"
}
# Waits for the work ahead (below), saying how far it is: apt is never cut off.
awaitAhead() {
    local status=0 i
    [ -n "${aheadPid:-}" ] || return 0
    while kill -0 "$aheadPid" 2>/dev/null; do
        echo "  ... waiting for the work ahead: $(tail -n1 "$ahead") ($((SECONDS - aheadStart)) s)"
        for ((i = 0; i < 10; i++)); do
            sleep 1
            kill -0 "$aheadPid" 2>/dev/null || break
        done
    done
    wait "$aheadPid" || status=$?
    aheadPid=
    if [ "$status" -eq 0 ]; then
        echo "  the work ahead took $((SECONDS - aheadStart)) s"
    else
        echo "  the work ahead failed (see $ahead); each section gets what it needs itself"
    fi
}

trap sayWhatItTook EXIT

section "set-up: what the tests need"
scripts/install-deps.sh --test

# Ahead, in the background while the game's builds and tests keep the
# processors busy: what the later sections take from the network, Debian's
# packages and the minimal Debian systems they run in (their downloads count
# in the sections they overlap). Each section still asks for what it needs,
# and finds it there, or where this failed gets it itself.
ahead=build/logs/ahead.log
aheadStart=$SECONDS
mkdir -p build/logs
(
    failed=0
    for step in "scripts/install-deps.sh --portable --windows --web-test --release" \
        "scripts/build-linux-portable.sh --system" "tests/packages/portable_test.sh --systems" \
        "scripts/build-linux-portable.sh --arch aarch64 --system" \
        "tests/packages/portable_test.sh --systems aarch64" \
        "tests/setup/fresh_system_test.sh --systems"; do
        echo "== $step ($((SECONDS - aheadStart)) s)"
        $step || failed=1
    done
    exit $failed
) >"$ahead" 2>&1 </dev/null &
aheadPid=$!
for preset in dev sanitize tsan; do
    section "$preset"
    configure "$preset"
    build "$preset"
    ctest --preset "$preset"
done

# The packaging test installs with apt, which the work ahead may still hold.
awaitAhead
section package
tests/packages/package_test.sh

section "the Linux archive, in Debian 11 and 13"
scripts/install-deps.sh --portable
scripts/build-linux-portable.sh
tests/packages/portable_test.sh build/linux-portable/quindle-*-linux-x86_64.tar.gz \
    build/package/quindle_*_amd64.deb

section "the ARM64 archive and package, in arm64 Debian 11 and 12 through qemu-user"
scripts/build-linux-portable.sh --arch aarch64
tests/packages/portable_test.sh build/linux-portable-aarch64/quindle-*-linux-aarch64.tar.gz \
    build/linux-portable-aarch64/quindle_*_arm64.deb

section "the play command in fresh Debian 12 and 13 systems"
tests/setup/fresh_system_test.sh

section windows
scripts/install-deps.sh --windows
tests/wine/windows_test.sh

section web
scripts/install-deps.sh --web-test
prepareWebTests
# The suite takes about five minutes; a test that waits for good fails it at 20.
timeout --kill-after=30 1200 "$testNode" --test \
    --test-reporter=./tests/web/announce.mjs --test-reporter-destination=stdout \
    --test-reporter=tap --test-reporter-destination=stdout tests/web/*.test.mjs || {
    status=$?
    [ "$status" -ne 124 ] || echo "FAILED: the browser tests had not ended after 20 minutes"
    exit "$status"
}

section release
if [ -n "$(git status --porcelain --untracked-files=no 2>/dev/null)" ]; then
    echo "SKIPPED: release.sh --verify builds from a commit, and this tree has uncommitted changes"
else
    scripts/release.sh --verify
fi
