#!/usr/bin/env bash
# The Linux archive played where players run it: minimal chroots of Debian 11
# (glibc 2.31, Mesa 20.3) and Debian 13, made from Debian's archive with their
# own Mesa and X client libraries and nothing else. In each the unpacked
# archive's game passes the real-window checks on this machine's Xvfb (the
# first frame pixel for pixel, the window's icon and class against the icon and
# desktop entry shipped with it, the keys and the score, F12 and Ctrl+F12 files,
# Escape, the close button and SIGTERM with status 0), and in Debian 13 so
# does the .deb installed with apt. The executable needs no glibc newer than
# 2.31. Needs root (chroot), the archive (scripts/build-linux-portable.sh),
# the .deb and the dev build's window_tests.
#   tests/portable/portable_test.sh ARCHIVE.tar.gz PACKAGE.deb
#   tests/portable/portable_test.sh --systems
set -euo pipefail
cd "$(dirname "$0")/../.."

source scripts/chroots.sh
runtime=libgl1-mesa-dri,libgl1,libx11-6,libxrandr2,libxinerama1,libxcursor1,libxi6
releases=(bullseye trixie)

# --systems: only makes the systems (the test command makes them ahead, while
# its builds run).
if [ "${1:-}" = --systems ]; then
    for release in "${releases[@]}"; do minimalSystem "$release" "$runtime" >/dev/null; done
    exit 0
fi

archive=$(realpath "$1")
package=$(realpath "$2")
tests=build/dev/tests/window_tests
checks='RealWindow.*:CaptureKeys.F12*:CaptureKeys.CtrlF12*:Signals/*SIGTERM'

failed=0
fail() {
    echo "FAILED: $*"
    failed=1
}

echo "== the executable's glibc symbol versions"
name=$(basename "$archive" .tar.gz)
executable=$(mktemp)
tar xzOf "$archive" "$name/quindle" >"$executable"
newest=$(objdump -T "$executable" | grep -o 'GLIBC_[0-9.]*' | sed 's/GLIBC_//' | sort -uV | tail -n1)
rm -f "$executable"
echo "newest: GLIBC_$newest"
[ "$(printf '%s\n2.31\n' "$newest" | sort -V | tail -n1)" = 2.31 ] || fail "it needs GLIBC_$newest, newer than 2.31"

# The real-window checks with the game at PATH in the system at ROOT, its
# window's icon and class against the ICON and desktop ENTRY shipped with it.
play() {
    local root=$1 path=$2 icon=$3 entry=$4 what=$5
    echo "== $what"
    QUINDLE_CHROOT_GAME="$root:$path" QUINDLE_SHIPPED_ICON="$root$icon" \
        QUINDLE_SHIPPED_DESKTOP_ENTRY="$root$entry" \
        "$tests" --gtest_filter="$checks" || fail "$what"
}

for release in "${releases[@]}"; do
    # A minimal system of `release` with the game's runtime libraries.
    root=$(minimalSystem "$release" "$runtime") || { fail "making a $release system"; continue; }
    mountInto "$root" /tmp /tmp
    mountInto "$root" /proc
    rm -rf "$root/opt/$name"
    mkdir -p "$root/opt"
    tar xzf "$archive" -C "$root/opt"
    play "$root" "/opt/$name/quindle" "/opt/$name/quindle.png" "/opt/$name/org.quindle.Quindle.desktop" \
        "the archive in $release"
    if [ "$release" = trixie ]; then
        folder=$(mktemp -d)
        cp "$package" "$folder/"
        if chroot "$root" sh -c "apt-get update -qq && DEBIAN_FRONTEND=noninteractive \
            apt-get install -y -qq --no-install-recommends $folder/$(basename "$package")" >"$folder/apt.log" 2>&1; then
            play "$root" /usr/games/quindle /usr/share/icons/hicolor/256x256/apps/quindle.png \
                /usr/share/applications/org.quindle.Quindle.desktop "the .deb installed with apt in $release"
            chroot "$root" sh -c "DEBIAN_FRONTEND=noninteractive apt-get purge -y quindle" >>"$folder/apt.log" 2>&1
        else
            tail -n 20 "$folder/apt.log"
            fail "installing the .deb with apt in $release"
        fi
        rm -rf "$folder"
    fi
    unmountAll
done
exit $failed
