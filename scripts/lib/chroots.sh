# Sourced by the scripts that make and enter Debian chroots: the Debian archive
# as this machine's apt reaches it, and mounts into a chroot that are undone
# when the script exits.
source "$(dirname "${BASH_SOURCE[0]}")/progress.sh"

# The Debian archive in apt's sources (deb822 or one-line), or nothing; with
# -security, the archive of its security updates (where apt's sources name
# none, the main archive's address with -security, as Debian's own mirrors have it).
debianArchive() {
    local archive suffix=${1:-}
    archive=$(cat /etc/apt/sources.list.d/*.sources 2>/dev/null | sed -n "s/^URIs: *\([^ ]*\/debian$suffix\)\/\?$/\1/p" | head -n1)
    [ -n "$archive" ] || archive=$(sed -n "s/^deb \(\[[^]]*\] \)\?\([^ ]*\/debian$suffix\)\/\? .*/\2/p" /etc/apt/sources.list 2>/dev/null | head -n1)
    if [ -z "$archive" ] && [ "$suffix" = -security ]; then
        archive=$(debianArchive)
        archive=${archive:+$archive-security}
    fi
    echo "$archive"
}

# withUpdates ROOT RELEASE: the system at ROOT takes its packages from the
# release with its updates and its security updates, as Debian's installer
# sets a system up.
withUpdates() {
    local archive security
    archive=$(debianArchive)
    security=$(debianArchive -security)
    printf 'deb %s %s main\ndeb %s %s-updates main\ndeb %s %s-security main\n' \
        "$archive" "$2" "$archive" "$2" "$security" "$2" >"$1/etc/apt/sources.list"
}

mounts=()
unmountAll() {
    for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do umount "${mounts[$i]}" || true; done
    mounts=()
}
trap 'unmountAll; undoArm64Binaries' EXIT

# arm64Binaries: arm64 programs run on this machine through qemu-user, in
# chroots too: binfmt_misc mounted where it is not, and Debian's qemu-aarch64
# entry registered where it is not (its interpreter opened at once, the F
# flag). What it mounted or registered is undone when the script exits; so it
# is called in the script's own shell, before a $(minimalSystem ... arm64),
# whose subshell would forget what it did.
binfmtMounted=
binfmtRegistered=
arm64Binaries() {
    local misc=/proc/sys/fs/binfmt_misc
    [ "$(uname -m)" != aarch64 ] || return 0
    if [ ! -e "$misc/register" ]; then
        mount -t binfmt_misc binfmt_misc "$misc"
        binfmtMounted=yes
    fi
    if [ ! -e "$misc/qemu-aarch64" ]; then
        grep -v '^#' /usr/lib/binfmt.d/qemu-aarch64.conf >"$misc/register"
        binfmtRegistered=yes
    fi
}
undoArm64Binaries() {
    local misc=/proc/sys/fs/binfmt_misc
    [ -z "$binfmtRegistered" ] || echo -1 >"$misc/qemu-aarch64" || true
    [ -z "$binfmtMounted" ] || umount "$misc" || true
    binfmtRegistered= binfmtMounted=
}

# mountInto ROOT FOLDER [SOURCE]: SOURCE bound at ROOT/FOLDER, or with no SOURCE
# the proc file system there.
mountInto() {
    mkdir -p "$1$2"
    if [ $# -gt 2 ]; then mount --bind "$3" "$1$2"; else mount -t proc proc "$1$2"; fi
    mounts+=("$1$2")
}

# minimalSystem RELEASE PACKAGES [updates] [ARCH]: the folder of a minimal
# system of Debian's RELEASE (debootstrap's minbase) with PACKAGES
# (comma-separated) added, made once and kept in the cache folder beside
# raylib's; with "updates", its apt takes the release's updates and security
# updates too (withUpdates); with ARCH (arm64), a system of that architecture,
# whose programs run through qemu-user (arm64Binaries, which the caller must
# have called). What is changed in it stays; an overlay of it (mountOverlay)
# keeps it as it was made. What it says while it makes one goes to standard
# error; the folder, to standard output.
minimalSystem() {
    local release=$1 packages=$2 updates=${3:-} arch=${4:-} cache root archive lock
    cache=${XDG_CACHE_HOME:-$HOME/.cache}/quindle
    root=$cache/$release${arch:+-$arch}-minbase-$(echo "$packages $updates" | sha256sum | cut -c1-12)
    if [ -n "$arch" ] && [ "$(uname -m)" != aarch64 ] && [ ! -e /proc/sys/fs/binfmt_misc/qemu-aarch64 ]; then
        echo "minimalSystem: an $arch system needs arm64Binaries called first, in the script's own shell" >&2
        return 1
    fi
    mkdir -p "$cache"
    # One maker at a time (the test command makes them ahead, in the
    # background): a second waits, and finds it made.
    exec {lock}>"$root.lock"
    flock "$lock"
    if [ ! -e "$root/.made" ]; then
        archive=$(debianArchive)
        if [ -z "$archive" ]; then
            echo "found no Debian archive in apt's sources to make a $release system from" >&2
            return 1
        fi
        rm -rf "$root"
        echo "  making a minimal Debian $release${arch:+ $arch} system with debootstrap, once (about two minutes${arch:+, more under qemu})" >&2
        tellLastLine=yes runStep "debootstrap" "$root.log" '' \
            debootstrap --variant=minbase ${arch:+--arch="$arch"} --include="$packages" "$release" "$root" \
            "$archive" >&2 || return 1
        [ -z "$updates" ] || withUpdates "$root" "$release"
        touch "$root/.made"
    fi
    exec {lock}>&-
    echo "$root"
}

# mountOverlay LOWER FOLDER: FOLDER/root shows LOWER, and what is changed
# there goes to FOLDER/changes, leaving LOWER as it was.
mountOverlay() {
    mkdir -p "$2/root" "$2/changes" "$2/work"
    mount -t overlay overlay -o "lowerdir=$1,upperdir=$2/changes,workdir=$2/work" "$2/root"
    mounts+=("$2/root")
}
