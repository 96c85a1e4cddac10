# Sourced by the shell tests: `check NAME COMMAND...` runs a check and prints
# "ok: NAME" or "FAILED: NAME"; `summary WHAT` prints the tally line and fails
# when a check did; `release_epoch` prints the time what ships is dated by.
passed=0
failed=0

check() {
    if "${@:2}"; then
        echo "ok: $1"
        passed=$((passed + 1))
    else
        echo "FAILED: $1"
        failed=$((failed + 1))
    fi
}

summary() {
    echo "$1: $passed passed, $failed failed"
    [ "$failed" -eq 0 ]
}

# SOURCE_DATE_EPOCH, or else the newest changelog entry's date, read by
# Debian's own tool (the build reads it its own way).
release_epoch() {
    echo "${SOURCE_DATE_EPOCH:-$(dpkg-parsechangelog -l packaging/changelog -STimestamp)}"
}
