#!/usr/bin/env bash
# The Linux archive played where players run it: minimal chroots of Debian 11
# (glibc 2.31, Mesa 20.3) and Debian 13, made from Debian's archive with their
# own Mesa and X client libraries and nothing else. In each the unpacked
# archive's game passes the real-window checks on this machine's Xvfb (the
# first frame pixel for pixel, the window's icon and class against the icon and
# desktop entry shipped with it, the keys and the score, F12 and Ctrl+F12 files,
# Escape, the close button and SIGTERM with status 0), and in Debian 13 so
# does the .deb installed with apt; in Debian 11, and for the .deb, again where
# Mesa offers OpenGL 3.1, 2.1 and 1.1. The executables need no glibc newer
# than 2.31.
#
# The aarch64 archive and the arm64 .deb the same way in arm64 systems, their
# programs run through qemu-user: the archive in Debian 11, the .deb installed
# with apt in Debian 12, each at Mesa's full OpenGL and at 3.1 (a Raspberry
# Pi's).
#
# Needs root (chroot), the archive (scripts/build-linux-portable.sh), the .deb
# and the dev build's window_tests.
#   tests/packages/portable_test.sh ARCHIVE.tar.gz PACKAGE.deb
#   tests/packages/portable_test.sh --systems [aarch64]
set -euo pipefail
cd "$(dirname "$0")/../.."

source scripts/lib/chroots.sh
runtime=libgl1-mesa-dri,libgl1,libx11-6,libxrandr2,libxinerama1,libxcursor1,libxi6

# What each architecture is played on: the systems the archive is unpacked
# in, the one the .deb is installed in (and `releases`, all of them once), and
# what Mesa offers to the older builds (OFFERED:DRAWN) in the first archive's
# system and the .deb's.
systemsFor() {
    if [ "$1" = aarch64 ]; then
        systemArch=arm64 archiveReleases=(bullseye) packageRelease=bookworm olderLevels="3.1:2.1"
    else
        systemArch="" archiveReleases=(bullseye trixie) packageRelease=trixie
        olderLevels="3.1:2.1 2.1:2.1 1.1:1.1"
    fi
    releases=$(printf '%s\n' "${archiveReleases[@]}" "$packageRelease" | sort -u)
}

# --systems: only makes the systems (the test command makes them ahead, while
# its builds run).
if [ "${1:-}" = --systems ]; then
    systemsFor "${2:-x86_64}"
    [ -z "$systemArch" ] || arm64Binaries
    for release in $releases; do
        minimalSystem "$release" "$runtime" "" "$systemArch" >/dev/null
    done
    exit 0
fi

archive=$(realpath "$1")
package=$(realpath "$2")
arch=x86_64
[[ "$archive" != *-linux-aarch64.tar.gz ]] || arch=aarch64
systemsFor "$arch"
[ -z "$systemArch" ] || arm64Binaries
tests=build/dev/tests/window_tests
checks='RealWindow.*:CaptureKeys.F12*:CaptureKeys.CtrlF12*:Signals/*SIGTERM'
olderChecks='RealWindow.*:CaptureKeys.F12*:CaptureKeys.CtrlF12*'
if [ "$arch" = aarch64 ]; then
    # Emulated on a busy machine, the game's frames come late, and one late by
    # less than a frame is followed at once by the next (its deadline stays on
    # the grid): two input polls can then fall within one 2 ms tap and see it
    # down twice, as they should. The one-step-a-tap checks run natively only.
    quickTaps=RealWindow.AQuickTapMovesTheSquareOneStepEveryTime:RealWindow.TheArrowKeysMoveAsWASDDoAndALetterWithItsArrowStillOneStep
    checks+="-$quickTaps" olderChecks+="-$quickTaps"
fi

failed=0
fail() {
    echo "FAILED: $*"
    failed=1
}

echo "== the executables' glibc symbol versions"
name=$(basename "$archive" .tar.gz)
executable=$(mktemp)
for program in quindle older-opengl/quindle-gl21 older-opengl/quindle-gl11; do
    tar xzOf "$archive" "$name/$program" >"$executable" || fail "the archive has no $program"
    newest=$(objdump -T "$executable" | grep -o 'GLIBC_[0-9.]*' | sed 's/GLIBC_//' | sort -uV | tail -n1)
    echo "$program: newest GLIBC_$newest"
    [ "$(printf '%s\n2.31\n' "$newest" | sort -V | tail -n1)" = 2.31 ] ||
        fail "$program needs GLIBC_$newest, newer than 2.31"
done
rm -f "$executable"

# The real-window checks with the game at PATH in the system at ROOT, its
# window's icon and class against the ICON and desktop ENTRY shipped with it;
# then again where Mesa offers OpenGL 3.1 (a Raspberry Pi's), 2.1 and 1.1, where
# the game's builds for OpenGL 2.1 and 1.1 take over.
play() {
    local root=$1 path=$2 icon=$3 entry=$4 what=$5 offered drawn
    local game=(QUINDLE_CHROOT_GAME="$root:$path" QUINDLE_SHIPPED_ICON="$root$icon"
        QUINDLE_SHIPPED_DESKTOP_ENTRY="$root$entry")
    echo "== $what"
    env "${game[@]}" "$tests" --gtest_filter="$checks" || fail "$what"
    [ -n "${6:-}" ] || return 0
    for offered in $olderLevels; do
        drawn=${offered#*:} offered=${offered%:*}
        echo "== $what, Mesa at OpenGL $offered: drawn with OpenGL $drawn"
        env "${game[@]}" MESA_GL_VERSION_OVERRIDE="$offered" QUINDLE_EXPECTED_OPENGL="$drawn" \
            "$tests" --gtest_filter="$olderChecks" || fail "$what, Mesa at OpenGL $offered"
    done
}

if [ "$arch" = aarch64 ]; then
    # The amd64 package's own test (tests/packages/package_test.sh) has lintian read it; the arm64 one here.
    echo "== lintian on the arm64 package"
    lintian --allow-root --fail-on error,warning "$package" || fail "lintian on the arm64 package"
fi

for release in $releases; do
    # A minimal system of `release` with the game's runtime libraries.
    root=$(minimalSystem "$release" "$runtime" "" "$systemArch") ||
        { fail "making a $release ${systemArch:-amd64} system"; continue; }
    where="$release${systemArch:+ $systemArch}"
    mountInto "$root" /tmp /tmp
    mountInto "$root" /proc
    if [[ " ${archiveReleases[*]} " == *" $release "* ]]; then
        rm -rf "$root/opt/$name"
        mkdir -p "$root/opt"
        tar xzf "$archive" -C "$root/opt"
        play "$root" "/opt/$name/quindle" "/opt/$name/quindle.png" "/opt/$name/org.quindle.Quindle.desktop" \
            "the archive in $where" $([ "$release" != "${archiveReleases[0]}" ] || echo older)
        rm -rf "$root/opt/$name"
    fi
    if [ "$release" = "$packageRelease" ]; then
        folder=$(mktemp -d)
        cp "$package" "$folder/"
        if chroot "$root" sh -c "apt-get update -qq && DEBIAN_FRONTEND=noninteractive \
            apt-get install -y -qq --no-install-recommends $folder/$(basename "$package")" >"$folder/apt.log" 2>&1; then
            play "$root" /usr/games/quindle /usr/share/icons/hicolor/256x256/apps/quindle.png \
                /usr/share/applications/org.quindle.Quindle.desktop "the .deb installed with apt in $where" older
            chroot "$root" sh -c "DEBIAN_FRONTEND=noninteractive apt-get purge -y quindle" >>"$folder/apt.log" 2>&1
        else
            tail -n 20 "$folder/apt.log"
            fail "installing the .deb with apt in $where"
        fi
        rm -rf "$folder"
    fi
    unmountAll
done
exit $failed
