#!/usr/bin/env bash
# Installs, from Debian's packages, whatever of the build and test tools is
# missing. Does nothing (and needs no root) when all are there.
set -euo pipefail

packages=(
    cmake ninja-build g++ pkg-config patch
    libx11-dev libxext-dev libxrandr-dev libxinerama-dev libxcursor-dev libxi-dev libgl-dev
    libgtest-dev zlib1g-dev
)
# --test: the tests also need an X server with Mesa's software OpenGL, XTest,
# libpng, giflib and the Debian packaging tools; --media (the README pictures):
# the X server and xdotool; --bench: those, valgrind and gnuplot; --web: emscripten;
# --web-test: emscripten, the three browser engines (Chromium, Firefox ESR,
# WebKitGTK's MiniBrowser with its WebDriver) and an X server; --windows: the mingw-w64
# cross-compilers and Wine with an X server; --release: what builds all three
# things the game ships as, git and diffoscope; --portable: what builds the Linux
# archive in a Debian 11 chroot and plays it in chroots of Debian 11 and 13.

# The cross-compilers for Windows, with POSIX threads.
mingw=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-common)
for need in "$@"; do
case "$need" in
--test) packages+=(xvfb xauth libgl1-mesa-dri libxtst-dev libpng-dev libgif-dev
    dpkg-dev lintian desktop-file-utils appstream man-db python3) ;;
--media) packages+=(xvfb xauth libgl1-mesa-dri xdotool) ;;
--web) packages+=(emscripten python3) ;;
--web-test) packages+=(emscripten chromium firefox-esr webkit2gtk-driver xvfb xauth) ;;
--windows) packages+=("${mingw[@]}" python3 wine wine64 xvfb xauth libgl1-mesa-dri) ;;
--bench) packages+=(xvfb xauth libgl1-mesa-dri libxtst-dev libpng-dev libgif-dev xdotool valgrind gnuplot-nox python3) ;;
--release) packages+=(dpkg-dev python3 "${mingw[@]}" emscripten git diffoscope-minimal debootstrap binutils) ;;
--portable) packages+=(debootstrap binutils python3 xvfb xauth) ;;
*) echo "install-deps.sh: unknown option $need" >&2; exit 2 ;;
esac
done

missing=()
for package in "${packages[@]}"; do
    status=$(dpkg-query -W -f '${Status}' "$package" 2>/dev/null || true)
    [ "$status" = "install ok installed" ] || missing+=("$package")
done
# cargo downloads the pinned raylib source; the machine's own (rustup) will do.
if ! command -v cargo >/dev/null && [ ! -x "$HOME/.cargo/bin/cargo" ]; then
    missing+=(cargo)
fi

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

if [ "${#missing[@]}" -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends \
        "${missing[@]}"
fi
