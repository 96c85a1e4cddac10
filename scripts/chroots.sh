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
