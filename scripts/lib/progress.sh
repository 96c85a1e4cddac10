# Sourced by the set-up scripts: a long step runs with its whole output kept
# in a log file, and the terminal hears from it every few seconds all the same.

# How long a step may go without a word, in seconds.
quietAtMost=${quietAtMost:-5}

# runStep WHAT LOG SHOW COMMAND...: runs COMMAND with its output in LOG (new
# each time). Lines of LOG that match the extended regular expression SHOW
# (none when it is empty) are passed on as they come; whenever quietAtMost
# seconds pass without a word, a line says what is going on: WHAT, or the last
# line passed on, with the time so far; where apt writes its status lines to
# LOG.status (-o APT::Status-Fd=3 3>LOG.status), it also says how far apt is.
# On failure it shows the end of LOG and names it, and returns the command's
# status. With tellLastLine set (tellLastLine=yes runStep ...), the line that
# says what is going on is LOG's last line instead, for a command whose every
# line is too many to pass on but each says where it is.
runStep() {
    local what=$1 log=$2 show=$3
    shift 3
    mkdir -p "$(dirname "$log")"
    "$@" >"$log" 2>&1 </dev/null &
    local pid=$! start=$SECONDS said=$SECONDS seen=0 total new running=yes status=0
    while [ -n "$running" ]; do
        # Once it has ended, one more look passes on its last lines.
        kill -0 "$pid" 2>/dev/null && sleep 1 || running=
        total=$(wc -l <"$log")
        if [ -n "$show" ] && [ "$total" -gt "$seen" ]; then
            new=$(sed -n "$((seen + 1)),${total}p" "$log" | grep -E "$show" | sed 's/^-- //' || true)
            if [ -n "$new" ]; then
                printf '%s\n' "$new" | sed 's/^/  /'
                what=$(printf '%s\n' "$new" | tail -n1)
                said=$SECONDS
            fi
        fi
        seen=$total
        if [ -n "$running" ] && ((SECONDS - said >= quietAtMost)); then
            [ -z "${tellLastLine:-}" ] || [ "$total" -eq 0 ] || what=$(tail -n1 "$log")
            echo "  ... $what$(aptProgress "$log.status") ($((SECONDS - start)) s)"
            said=$SECONDS
        fi
    done
    wait "$pid" || status=$?
    if [ "$status" -ne 0 ]; then
        echo "  ... failed (status $status). The end of its output:" >&2
        tail -n 25 "$log" | sed 's/^/  | /' >&2
        echo "  The whole output is in $log" >&2
    fi
    return "$status"
}

# ": 45%, unpacking libx11-dev" from apt's last status line in FILE, or nothing.
aptProgress() {
    [ -e "$1" ] || return 0
    grep -E '^(dl|pm)status:' "$1" | tail -n1 |
        awk -F: '{ printf ": %d%%, %s", $3, tolower(substr($4, 1, 1)) substr($4, 2) }'
}

# build PRESET: cmake --build --preset PRESET, its output in
# build/logs/build-PRESET.log, passing on each step as ninja ends it
# ("[4/10 done] Drawing the icon"), so that a long compile or link says it is
# still going.
build() {
    NINJA_STATUS='[%f/%t done] ' runStep "building $1" "build/logs/build-$1.log" '^\[[0-9]+/[0-9]+ done\] ' \
        cmake --build --preset "$1"
}

# configure PRESET [OPTION...]: cmake --preset PRESET, its output in
# build/logs/configure-PRESET.log, passing on what it says of raylib (the
# first configure of each kind of build downloads and builds it, about a
# minute, and says so).
configure() {
    local preset=$1
    shift
    runStep "configuring $preset" "build/logs/configure-$preset.log" '^-- raylib: (downloading|unpacking|building)' \
        cmake --preset "$preset" "$@"
}
