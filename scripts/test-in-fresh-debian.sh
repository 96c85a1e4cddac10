#!/usr/bin/env bash
# What CI runs: the README's test command where a newcomer first runs it. A
# minimal Debian 12 system is made afresh (debootstrap's minbase, with
# bookworm's updates and security updates in its apt sources, as Debian's
# installer sets them) holding git and a clone of this commit, and nothing of
# this machine's: no toolchain, no setting, no cache. What it takes from here:
# the trusted certificate authorities, in its /usr/local/share/ca-certificates
# (they count once the test command has installed ca-certificates there, as
# behind a TLS-inspecting proxy), the name server, and apt's downloaded
# packages, kept between runs in ~/.cache/quindle/apt-archives.
#
# There, as root, `CI=true scripts/test.sh` runs, its output passed on as it
# comes. At the end this says what the run took: the time by section, what
# apt downloaded, and the disk it filled; and the longest silences of the
# output. A silence of more than 30 s fails the run, unless it is one test that
# was announced (by ctest, by GoogleTest when a script runs a suite, or by the
# browser tests' reporter), running.
#
# The system lives in a mount namespace and a PID namespace of its own: its
# mounts and every process started in it end with the run. Its folder is
# removed at the end, unless --keep names one to keep it in. --release makes
# it of another Debian release than 12 (bookworm), such as trixie.
#   scripts/test-in-fresh-debian.sh [--release RELEASE] [--keep FOLDER]
# Needs root (debootstrap, chroot, mounts) and Debian's archive in apt's sources.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/chroots.sh

keep='' release=bookworm
while [ $# -gt 0 ]; do
    case "$1" in
    --keep) keep=${2:?} ;;
    --release) release=${2:?} ;;
    *)
        echo "usage: scripts/test-in-fresh-debian.sh [--release RELEASE] [--keep FOLDER]" >&2
        exit 2
        ;;
    esac
    shift 2
done
if [ "$(id -u)" -ne 0 ]; then
    echo "test-in-fresh-debian.sh: making and entering a Debian system needs root" >&2
    exit 1
fi
longestSilence=30
started=$SECONDS
cache=${XDG_CACHE_HOME:-$HOME/.cache}/quindle
debs=$cache/apt-archives

if ! command -v debootstrap >/dev/null || ! command -v unshare >/dev/null; then
    echo "== Installing debootstrap with apt"
    runStep "apt: installing debootstrap" build/logs/apt-install-debootstrap.log '' \
        sh -c 'apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends debootstrap'
fi
archive=$(debianArchive)
if [ -z "$archive" ]; then
    echo "test-in-fresh-debian.sh: found no Debian archive in apt's sources to make a system from" >&2
    exit 1
fi

if [ -n "$keep" ]; then
    rm -rf "$keep"
    mkdir -p "$keep"
    work=$(realpath "$keep")
else
    work=$(mktemp -d /var/tmp/quindle-ci.XXXXXX)
    trap 'rm -rf "$work"' EXIT
fi
root=$work/root
mkdir -p "$debs/partial"

echo "== A minimal Debian $release system with git, from $archive"
tellLastLine=yes runStep "debootstrap" "$work/debootstrap.log" '' \
    debootstrap --variant=minbase --include=git --cache-dir="$debs" "$release" "$root" "$archive"
withUpdates "$root" "$release"
sed 's/^/  /' "$root/etc/apt/sources.list"
mkdir -p "$root/usr/local/share/ca-certificates"
cp /etc/ssl/certs/ca-certificates.crt "$root/usr/local/share/ca-certificates/this-machines-authorities.crt"
cp -L /etc/resolv.conf "$root/etc/resolv.conf"
printf '127.0.0.1 localhost\n::1 localhost ip6-localhost ip6-loopback\n127.0.1.1 %s\n' "$(hostname)" \
    >"$root/etc/hosts"
hostname >"$root/etc/hostname"

# The commit, with any uncommitted changes to its files, as its clone's main.
revision=$(git stash create)
git update-ref refs/test-in-fresh-debian "${revision:-HEAD}"
git clone --quiet --no-checkout "$PWD" "$root/root/quindle"
git -C "$root/root/quindle" fetch --quiet origin refs/test-in-fresh-debian
git -C "$root/root/quindle" checkout --quiet -B main FETCH_HEAD
git update-ref -d refs/test-in-fresh-debian
echo "  clone: $(git -C "$root/root/quindle" log -1 --format='%h %s' | cut -c1-100)"
made=$SECONDS

echo "== CI=true scripts/test.sh in it, as root"
# Each line passed on as it comes, and kept with the time it came.
stamped=$work/test-output
stamp() {
    local line
    while IFS= read -r line; do
        printf '%s\n' "$line"
        printf '%s %s\n' "$EPOCHREALTIME" "$line" >>"$stamped"
    done
}
# What this machine's network interfaces have received, in bytes.
received() { awk 'NR > 2 && $1 != "lo:" { sum += $2 } END { printf "%.0f", sum }' /proc/net/dev; }
before=$(received)
status=0
unshare --mount --pid --fork --kill-child --propagation private /bin/bash -c '
    set -e
    root=$1
    mount -t proc proc "$root/proc"
    mount --rbind /sys "$root/sys"
    mount --rbind /dev "$root/dev"
    mount --bind "$2" "$root/var/cache/apt/archives"
    exec chroot "$root" /usr/bin/env -i HOME=/root USER=root LOGNAME=root SHELL=/bin/bash \
        PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin CI=true \
        /bin/bash -c "cd /root/quindle && exec scripts/test.sh"' - "$root" "$debs" </dev/null 2>&1 |
    stamp || status=$?
ran=$SECONDS
after=$(received)

echo "== What it took, besides the test command's own account above"
echo "  making the system: $((made - started)) s; the test command: $((ran - made)) s"
# apt's "Need to get 12 MB/915 MB of archives": the whole, were none kept.
aptTotal=$(cat "$root"/root/quindle/build/logs/apt-install*.log 2>/dev/null |
    sed -n 's/^Need to get \([^ ]* [kMG]*B\/\)\?\([0-9.,]*\) \([kMG]\)\?B .*/\2 \3/p' |
    awk '{ n = $1; gsub(",", "", n); sum += n * ($2 == "k" ? 0.001 : $2 == "M" ? 1 : $2 == "G" ? 1000 : 0.000001) }
        END { printf "%.0f", sum }')
echo "  the network brought $(((after - before) / 1000000)) MB while the test command ran (this machine's" \
    "interfaces, all of it); apt's installs for it came to ${aptTotal:-0} MB of packages"
echo "  disk at the end: $(du -sxm "$root" | cut -f1) MiB (without apt's downloaded packages, kept in $debs:" \
    "$(du -sm "$debs" | cut -f1) MiB), of which Debian's packages in /usr $(du -sxm "$root/usr" | cut -f1) MiB," \
    "the cache folder (raylib, the Debian systems the tests made) $(du -sxm "$root/root/.cache" 2>/dev/null | cut -f1) MiB," \
    "the checkout with its builds $(du -sxm "$root/root/quindle" | cut -f1) MiB"

# Silences: the gaps between lines, but those after a line with which ctest,
# GoogleTest or the browser tests' reporter announced a test.
read -r silence at < <(awk 'NR > 1 && $1 - previous > most && previousLine !~ /^( +Start +[0-9]+: |\[ RUN      \] |# running: )/ {
        most = $1 - previous; at = $0 }
    { previous = $1; previousLine = $0; sub(/^[0-9.]+ /, "", previousLine) }
    END { printf "%.0f %s\n", most, at }' "$stamped") || true
echo "  the longest silence outside a test: ${silence:-?} s, before: ${at#* }"
if [ "$status" -eq 0 ] && [ "${silence:-0}" -gt "$longestSilence" ]; then
    echo "FAILED: the test command was silent for $silence s, more than $longestSilence" >&2
    status=1
fi
echo "== scripts/test.sh in a fresh Debian $release system: $([ "$status" -eq 0 ] && echo passed || echo "FAILED ($status)")" \
    "in $((SECONDS - started)) s"
exit "$status"
