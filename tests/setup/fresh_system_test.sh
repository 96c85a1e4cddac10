#!/usr/bin/env bash
# The README's play command where a new player runs it first: minimal Debian 12
# and Debian 13 systems (debootstrap's minbase, from Debian's archive) that hold
# git and a clone of this tree and nothing else: no compiler, no Rust, no
# ca-certificates, none of this machine's settings. The one thing they take
# from this machine is its trusted certificate authorities, put where
# update-ca-certificates reads them, so that they count only once the set-up
# has installed ca-certificates (as on a machine behind a TLS-inspecting proxy).
#
# As root in both, and as a user with sudo in Debian 12, scripts/play.sh must
# reach the game's first frame on the test X server, pixel for pixel the golden
# one, and Escape must end it with status 0 (the window test FreshSystem.*);
# its output, from the start to the game's, must never be silent for more than
# 10 s. Each run then says what it took: the time, what apt downloaded and the
# disk the set-up filled.
#
# What the play command prints is passed on as it comes, up to the game's
# start (after it, only the game's warnings and errors).
#
# Needs root (chroots, overlays), debootstrap and the dev build's window_tests.
#   tests/setup/fresh_system_test.sh [--systems]
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/lib/chroots.sh

# --systems: only makes the systems the runs start from (the test command
# makes them ahead, while its builds run).
if [ "${1:-}" = --systems ]; then
    for release in bookworm trixie; do minimalSystem "$release" git updates >/dev/null; done
    exit 0
fi

tests=$PWD/build/dev/tests/window_tests
longestSilence=10

failed=0
fail() {
    echo "FAILED: $*"
    failed=1
}

# What a clone of this tree holds: the commit, with the uncommitted changes to
# its files, under a ref of its own while the test runs.
revision=$(git stash create)
git update-ref refs/fresh-system-test "${revision:-HEAD}"
trap 'unmountAll; git update-ref -d refs/fresh-system-test' EXIT

# run RELEASE USER: the play command in a fresh system of RELEASE as USER.
run() {
    local release=$1 user=$2 base folder root home
    echo "== scripts/play.sh in a fresh Debian $release system, as $user"
    base=$(minimalSystem "$release" git updates) || {
        fail "making a $release system"
        return
    }
    folder=$(mktemp -d /var/tmp/quindle-fresh.XXXXXX)
    mountOverlay "$base" "$folder"
    root=$folder/root
    mountInto "$root" /proc
    mkdir -p /tmp/.X11-unix
    chmod 1777 /tmp/.X11-unix
    mountInto "$root" /tmp/.X11-unix /tmp/.X11-unix
    # Its name, as an installed system knows it (sudo looks it up).
    printf "127.0.0.1 localhost\n127.0.1.1 %s\n" "$(hostname)" >"$root/etc/hosts"
    mkdir -p "$root/usr/local/share/ca-certificates"
    cp /etc/ssl/certs/ca-certificates.crt "$root/usr/local/share/ca-certificates/this-machines-authorities.crt"

    home=/root
    if [ "$user" != root ]; then
        home=/home/$user
        chroot "$root" useradd --create-home --shell /bin/bash "$user"
        runStep "installing sudo" "$folder/sudo.log" '' chroot "$root" \
            sh -c 'apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y sudo' ||
            fail "installing sudo in $release"
        echo "$user ALL=(ALL:ALL) NOPASSWD: ALL" >"$root/etc/sudoers.d/$user"
    fi
    git clone --quiet --no-checkout "$PWD" "$root$home/quindle"
    git -C "$root$home/quindle" fetch --quiet origin refs/fresh-system-test
    git -C "$root$home/quindle" checkout --quiet -B main FETCH_HEAD
    chroot "$root" chown -R "$user:" "$home/quindle"

    # The command the window test starts: the play command, as a login would
    # run it, becoming the game; what it prints goes, each line with the time
    # it came, to /tmp/play-output there.
    cat >"$folder/play" <<EOF
#!/bin/sh
exec chroot --userspec=$user:$user "$root" /usr/bin/env -i HOME=$home USER=$user LOGNAME=$user \
    SHELL=/bin/bash PATH=/usr/local/bin:/usr/bin:/bin:/usr/local/sbin:/usr/sbin:/sbin \
    DISPLAY="\$DISPLAY" /bin/bash -c '
    echo "\$EPOCHREALTIME (the play command starts)" >/tmp/play-output
    exec > >(while IFS= read -r line; do echo "\$EPOCHREALTIME \$line"; done >>/tmp/play-output) 2>&1
    cd && cd quindle && exec scripts/play.sh'
EOF
    chmod +x "$folder/play"
    local output=$root/tmp/play-output
    QUINDLE_PLAY_COMMAND=$folder/play "$tests" --gtest_filter='FreshSystem.*' --gtest_brief=1 &
    local test=$!
    # Its lines as they come, with the seconds since it started: up to the
    # game's start, and after it only the game's warnings and errors.
    local stamp text start='' started=''
    while IFS=' ' read -r stamp text; do
        stamp=${stamp/./}
        start=${start:-$stamp}
        if [ -z "$started" ] || [[ "$text" =~ ^(WARNING|ERROR|FATAL):\  ]]; then
            printf '%5d.%d %s\n' $(((stamp - start) / 1000000)) $(((stamp - start) / 100000 % 10)) "$text"
        fi
        [[ "$text" != "== Starting Quindle"* ]] || started=yes
    done < <(tail -n +1 -F --pid="$test" "$output" 2>/dev/null)
    wait "$test" || fail "the play command in Debian $release as $user"

    # The longest gap between two lines up to the game's start, the time to
    # it, and the line that ended that gap.
    local silence took at
    read -r silence took at < <(awk 'NR == 1 { start = $1 }
        NR > 1 && $1 - previous > most { most = $1 - previous; at = $0 }
        { previous = $1 }
        /^[0-9.]+ == Starting Quindle/ { printf "%.1f %.0f %s\n", most, $1 - start, at; exit }' "$output") || true
    if [ -z "$silence" ]; then
        fail "the play command in Debian $release as $user never started the game"
    elif awk -v s="$silence" -v most="$longestSilence" 'BEGIN { exit !(s > most) }'; then
        fail "the play command in Debian $release as $user was silent for $silence s, before: $at"
    fi
    local download disk debs
    download=$(sed -n 's/^Need to get \([^ ]* [^ ]*\).*/\1/p' "$root$home/quindle/build/logs/apt-install.log" 2>/dev/null || true)
    disk=$(du -sxm "$folder/changes" | cut -f1)
    debs=$(du -sxm "$folder/changes/var/cache/apt/archives" 2>/dev/null | cut -f1 || echo 0)
    echo "-- Debian $release as $user: the game started ${took:-?} s after the play command; apt downloaded" \
        "${download:-?}; the set-up added $disk MiB to the disk ($debs MiB of it apt's downloaded packages);" \
        "the longest silence was $silence s"
    unmountAll
    rm -rf "$folder"
}

run bookworm root
run bookworm player
run trixie root
exit $failed
