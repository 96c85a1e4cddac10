#!/usr/bin/env bash
# Installs whatever the build needs and this machine lacks. With apt (Debian,
# Ubuntu and their kin) it installs Debian's packages, as root or through sudo,
# saying what it does and keeping apt's output in build/logs/. Without apt
# (Fedora, Arch, macOS, a container) it checks for the tools and headers
# themselves, goes on when all are there and otherwise names what is missing
# and stops. Does nothing (and needs no root) when all is there.
#
# --test: the tests also need an X server with Mesa's software OpenGL, XTest,
# libpng, giflib, GoogleTest and the Debian packaging tools; --media (the README
# pictures): the X server and xdotool; --bench: those, valgrind and gnuplot;
# --web: emscripten; --web-test: emscripten, the three browser engines
# (Chromium, Firefox ESR, WebKitGTK's MiniBrowser with its WebDriver), an X
# server, setxkbmap and XTest for real keys; --windows: the mingw-w64
# cross-compilers and Wine with an X server;
# --release: what builds all three things the game ships as, git and
# diffoscope; --portable: what builds the Linux archives in Debian 11 chroots
# and plays them in chroots of Debian 11, 12 and 13 (the arm64 ones through
# qemu-user).
set -euo pipefail
scripts=$(cd "$(dirname "$0")" && pwd)
source "$scripts/lib/progress.sh"
source "$scripts/lib/cargo.sh"
logs=$scripts/../build/logs
# Each set of options keeps its own logs: build/logs/apt-install-web-test.log.
logName=$(printf '%s' "$*" | sed 's/--//g; s/ /-/g')
logName=${logName:+-$logName}

# What the game's own build needs: how to tell it is there ("tool NAME [VERSION]"
# or "header PATH"), what it is, and the Debian package that brings it.
needs=(
    "tool cmake 3.25|CMake 3.25 or newer|cmake"
    "tool ninja|Ninja|ninja-build"
    "tool cc|a C compiler|gcc"
    "tool c++|a C++ compiler|g++"
    "tool patch|patch|patch"
    "header X11/Xlib.h|the X11 headers|libx11-dev"
    "header X11/extensions/Xext.h|the X11 Xext headers|libxext-dev"
    "header X11/extensions/Xrandr.h|the X11 XRandR headers|libxrandr-dev"
    "header X11/extensions/Xinerama.h|the X11 Xinerama headers|libxinerama-dev"
    "header X11/Xcursor/Xcursor.h|the X11 Xcursor headers|libxcursor-dev"
    "header X11/extensions/XInput2.h|the X11 XInput 2 headers|libxi-dev"
    "header GL/gl.h|the OpenGL headers|libgl-dev"
    "header zlib.h|the zlib headers|zlib1g-dev"
)

# The cross-compilers for Windows, with POSIX threads.
mingw=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-common)
extras=()
for need in "$@"; do
    case "$need" in
    --test) extras+=(xvfb xauth libgl1-mesa-dri libxtst-dev libpng-dev libgif-dev libgtest-dev
        pkg-config dpkg-dev lintian desktop-file-utils appstream man-db python3) ;;
    --media) extras+=(xvfb xauth libgl1-mesa-dri xdotool) ;;
    --web) extras+=(emscripten python3) ;;
    --web-test) extras+=(emscripten chromium firefox-esr webkit2gtk-driver xvfb xauth x11-xkb-utils libxtst6
        python3) ;;
    --windows) extras+=("${mingw[@]}" python3 wine wine64 xvfb xauth libgl1-mesa-dri) ;;
    --bench) extras+=(xvfb xauth libgl1-mesa-dri libxtst-dev libpng-dev libgif-dev xdotool valgrind gnuplot-nox python3) ;;
    --release) extras+=(dpkg-dev python3 "${mingw[@]}" emscripten git diffoscope-minimal debootstrap binutils) ;;
    --portable) extras+=(debootstrap binutils python3 xvfb xauth qemu-user-static) ;;
    *)
        echo "install-deps.sh: unknown option $need" >&2
        exit 2
        ;;
    esac
done

if ! command -v apt-get >/dev/null || ! command -v dpkg-query >/dev/null; then
    # No apt: look for the things themselves.
    compiler=${CXX:-c++}
    missing=()
    for need in "${needs[@]}"; do
        IFS='|' read -r check what package <<<"$need"
        read -r kind name least <<<"$check"
        case "$kind" in
        tool)
            [ "$name" != cc ] || name=${CC:-cc}
            [ "$name" != c++ ] || name=$compiler
            if ! command -v "$name" >/dev/null; then
                missing+=("$what (on Debian: $package)")
            elif [ -n "$least" ] && ! versionAtLeast "$(versionOf "$name")" "$least"; then
                missing+=("$what: found $name $(versionOf "$name") (on Debian: $package)")
            fi
            ;;
        header)
            # Without a compiler the line above has said enough.
            command -v "$compiler" >/dev/null || continue
            echo "#include <$name>" | "$compiler" -E -x c++ - >/dev/null 2>&1 ||
                missing+=("$what, $name (on Debian: $package)")
            ;;
        esac
    done
    if [ -z "$(usableCargo)" ]; then
        found=$(tooOldCargo)
        missing+=("$cargoAdvice${found:+: found $found}")
    fi
    if [ "${#missing[@]}" -gt 0 ]; then
        echo "install-deps.sh: this system has no apt, so nothing was installed, and the build needs:" >&2
        printf '  - %s\n' "${missing[@]}" >&2
        echo "Install them with the system's own package manager (docs/building.md says which), then run this again." >&2
        exit 1
    fi
    echo "The build's tools and headers are all here (no apt on this system, so nothing was installed)."
    if [ "${#extras[@]}" -gt 0 ]; then
        echo "Without apt, what $* needs besides is not checked: it is installed from Debian's packages."
    fi
    exit 0
fi

packages=(ca-certificates)
for need in "${needs[@]}"; do
    packages+=("${need##*|}")
done
packages+=("${extras[@]}")

missing=()
for package in "${packages[@]}"; do
    # Options share packages: each is named once.
    [[ " ${missing[*]} " != *" $package "* ]] || continue
    status=$(dpkg-query -W -f '${Status}' "$package" 2>/dev/null || true)
    [ "$status" = "install ok installed" ] || missing+=("$package")
done
needCargo=
[ -n "$(usableCargo)" ] || needCargo=yes

# The web build (its Closure Compiler) and the browser tests come with npm;
# the machine's own will do.
if [[ " $* " =~ \ --(web|web-test|release)\  ]] && ! command -v npm >/dev/null; then
    missing+=(npm)
fi

# The Linux archive's build takes a pinned CMake from PyPI with pip; the
# machine's own will do.
if [[ " $* " =~ \ --(portable|release)\  ]] && ! python3 -m pip --version >/dev/null 2>&1; then
    missing+=(python3-pip)
fi

[ "${#missing[@]}" -gt 0 ] || [ -n "$needCargo" ] || exit 0

sudo=()
if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null; then
        echo "install-deps.sh: Debian packages are missing (${missing[*]}${needCargo:+ and cargo}); run this as root, or install sudo" >&2
        exit 1
    fi
    sudo=(sudo)
    echo "Installing what the build lacks needs root: sudo may ask for your password."
    sudo -v
fi
apt=("${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get)

echo "== Installing with apt from Debian's packages (apt's own output goes to build/logs/)"
runStep "apt: reading the package lists" "$logs/apt-update$logName.log" '' "${apt[@]}" update

if [ -n "$needCargo" ]; then
    found=$(tooOldCargo)
    echo "  cargo: ${found:+found $found, older than $cargoAtLeast; }it downloads raylib's pinned source"
    # Debian 12's own cargo is too old to read the crates' index as it is
    # served now; its cargo-web (the Rust that Firefox is built with) is not.
    candidate=$(apt-cache policy cargo 2>/dev/null | sed -n 's/^ *Candidate: //p')
    if [ -n "$candidate" ] && [ "$candidate" != "(none)" ] && dpkg --compare-versions "$candidate" ge "$cargoAtLeast"; then
        missing+=(cargo)
    elif apt-cache show cargo-web >/dev/null 2>&1; then
        missing+=(cargo-web)
    else
        echo "install-deps.sh: this system's Debian packages have no cargo $cargoAtLeast or newer${found:+ (found $found)}." >&2
        echo "Install Rust with rustup (it puts cargo in ~/.cargo/bin), then run this again." >&2
        exit 1
    fi
fi

# apt's status lines, which say how far it is, go to a file of their own.
aptInstall() {
    "${apt[@]}" install -y --no-install-recommends -o APT::Status-Fd=3 -o Dpkg::Use-Pty=0 "$@" \
        3>"$logs/apt-install$logName.log.status"
}
echo "  apt: installing ${missing[*]}, and what they need"
started=$SECONDS
installLog=$logs/apt-install$logName.log
runStep "apt: installing" "$installLog" '' aptInstall "${missing[@]}"
count=$(sed -n 's/^.* \([0-9]*\) newly installed.*$/\1/p' "$installLog")
download=$(sed -n 's/^Need to get \([^ ]* [^ ]*\).*/\1/p' "$installLog")
disk=$(sed -n 's/^After this operation, \([^ ]* [^ ]*\) of additional.*/\1/p' "$installLog")
echo "  apt: installed ${count:-the} packages in $((SECONDS - started)) s${download:+ ($download downloaded${disk:+, $disk on disk})}"

if [ -n "$needCargo" ] && [ -z "$(usableCargo)" ]; then
    found=$(tooOldCargo)
    echo "install-deps.sh: after installing ${missing[*]} there is still no $cargoAdvice${found:+; found $found}" >&2
    exit 1
fi
