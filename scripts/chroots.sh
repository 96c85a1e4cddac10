# Sourced by the scripts that make and enter Debian chroots: the Debian archive
# as this machine's apt reaches it, and mounts into a chroot that are undone
# when the script exits.

# The Debian archive in apt's sources (deb822 or one-line), or nothing.
debianArchive() {
    local archive
    archive=$(cat /etc/apt/sources.list.d/*.sources 2>/dev/null | sed -n 's/^URIs: *\([^ ]*\/debian\)$/\1/p' | head -n1)
    [ -n "$archive" ] || archive=$(sed -n 's/^deb \(\[[^]]*\] \)\?\([^ ]*\/debian\) .*/\2/p' /etc/apt/sources.list 2>/dev/null | head -n1)
    echo "$archive"
}

mounts=()
unmountAll() {
    for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do umount "${mounts[$i]}" || true; done
    mounts=()
}
trap unmountAll EXIT

# mountInto ROOT FOLDER [SOURCE]: SOURCE bound at ROOT/FOLDER, or with no SOURCE
# the proc file system there.
mountInto() {
    mkdir -p "$1$2"
    if [ $# -gt 2 ]; then mount --bind "$3" "$1$2"; else mount -t proc proc "$1$2"; fi
    mounts+=("$1$2")
}

# minimalSystem RELEASE PACKAGES: the folder of a minimal system of Debian's
# RELEASE (debootstrap's minbase) with PACKAGES (comma-separated) added, made
# once and kept in the cache folder beside raylib's. What is changed in it
# stays; an overlay of it (mountOverlay) keeps it as it was made.
minimalSystem() {
    local release=$1 packages=$2 cache root archive
    cache=${XDG_CACHE_HOME:-$HOME/.cache}/quindle
    root=$cache/$release-minbase-$(echo "$packages" | sha256sum | cut -c1-12)
    if [ ! -e "$root/.made" ]; then
        archive=$(debianArchive)
        if [ -z "$archive" ]; then
            echo "found no Debian archive in apt's sources to make a $release system from" >&2
            return 1
        fi
        rm -rf "$root"
        mkdir -p "$cache"
        debootstrap --variant=minbase --include="$packages" "$release" "$root" "$archive" \
            >"$root.log" 2>&1 || {
            tail -n 20 "$root.log" >&2
            return 1
        }
        touch "$root/.made"
    fi
    echo "$root"
}

# mountOverlay LOWER FOLDER: FOLDER/root shows LOWER, and what is changed
# there goes to FOLDER/changes, leaving LOWER as it was.
mountOverlay() {
    mkdir -p "$2/root" "$2/changes" "$2/work"
    mount -t overlay overlay -o "lowerdir=$1,upperdir=$2/changes,workdir=$2/work" "$2/root"
    mounts+=("$2/root")
}
