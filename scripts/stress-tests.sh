#!/usr/bin/env bash
# Runs the suites that play the real game (the real window on Xvfb, the same
# tests of its threads under ThreadSanitizer, the Windows build under Wine, the
# browser) N times each (default 5) while a busy loop
# keeps one core busy, as on a player's machine that is doing something else,
# and prints a table: per suite, the runs, the failed runs and each failed test
# with the runs it failed in. Each run's log is kept in build/stress/. Exits 1
# when any run failed.
#   scripts/stress-tests.sh [N]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/web-tests.sh

runs=${1:-5}
if ! [[ "$runs" =~ ^[1-9][0-9]*$ ]]; then
    echo "usage: scripts/stress-tests.sh [N]   (N runs of each suite, default 5)" >&2
    exit 2
fi

echo "== building what the suites play"
scripts/install-deps.sh --test --windows --web-test
for preset in dev tsan; do
    configure "$preset"
    cmake --build --preset "$preset"
done
prepareWebTests

# Each suite prints its failed tests in its own way; these read them back.
window() { ctest --test-dir build/dev -L window --output-on-failure; }
windowFailures() { sed -n 's/^ *[0-9]* - \(.*\) (.*)$/\1/p' "$1"; }
tsan() { ctest --preset tsan; }
tsanFailures() { windowFailures "$1"; }
windows() { tests/wine/windows_test.sh; }
# The tests that failed, or else the checks (the zip, the executable).
windowsFailures() {
    local tests
    tests=$(sed -n 's/^\[  FAILED  \] \([A-Za-z0-9_./]*\).*/\1/p' "$1" | sort -u)
    if [ -n "$tests" ]; then echo "$tests"; else sed -n 's/^FAILED: //p' "$1"; fi
}
web() { "$testNode" --test --test-reporter=tap tests/web/*.test.mjs; }
# A TAP "not ok" whose failure is its own, not that of a test inside it.
webFailures() {
    awk '/^ *not ok [0-9]+ - / { sub(/^ *not ok [0-9]+ - /, ""); name = $0; next }
         name != "" && /failureType:/ { if ($0 !~ /subtestsFailed/) print name; name = "" }' "$1"
}
suites=(window tsan windows web)

logs=build/stress
rm -rf "$logs"
mkdir -p "$logs"

busy() { while :; do :; done; }
busy &
busyLoop=$!
trap 'kill "$busyLoop" 2>/dev/null' EXIT

declare -A failedRuns failures
started=$SECONDS
for run in $(seq "$runs"); do
    for suite in "${suites[@]}"; do
        log="$logs/$suite-$run.log"
        echo "== run $run of $runs: $suite ($(date -u +%H:%M:%S))"
        if "$suite" >"$log" 2>&1; then continue; fi
        failedRuns[$suite]=$((${failedRuns[$suite]:-0} + 1))
        names=$("${suite}Failures" "$log")
        [ -n "$names" ] || names="(no test named; see $log)"
        while IFS= read -r name; do
            failures[$suite]+="  $name (run $run)"$'\n'
        done <<<"$names"
        echo "   failed, log: $log"
    done
done

echo
echo "Stress run of $(git rev-parse --short HEAD) on $(date -u +%Y-%m-%d), $runs runs a suite" \
    "with one core kept busy, $(((SECONDS - started) / 60)) min:"
echo
echo "| suite | runs | failed runs | failed tests |"
echo "|---|---|---|---|"
status=0
for suite in "${suites[@]}"; do
    tests=$(printf '%s' "${failures[$suite]:-}" | sed 's/^  //' | paste -sd ';' | sed 's/;/; /g')
    echo "| $suite | $runs | ${failedRuns[$suite]:-0} | ${tests:-none} |"
    [ -z "${failedRuns[$suite]:-}" ] || status=1
done
exit "$status"
