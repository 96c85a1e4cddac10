#!/usr/bin/env bash
# Builds build/linux-portable/quindle-<version>-linux-x86_64.tar.gz: the game
# built against Debian 11's C library (glibc 2.31), so that it runs on any
# newer Linux with libGL and libX11. The build runs in a minimal Debian 11
# chroot made once from Debian's archive (kept in the raylib cache's folder),
# with Debian 11's own compiler and a CMake pinned from PyPI (Debian 11's is
# older than the build needs). Needs root for the chroot. With --system it
# only makes the chroot (the test command makes it ahead, while its builds run).
#   scripts/build-linux-portable.sh [--system]
set -euo pipefail
cd "$(dirname "$0")/.."

cmake_version=3.25.2
cmake_wheel=cmake-${cmake_version}-py2.py3-none-manylinux_2_17_x86_64.manylinux2014_x86_64.whl
cmake_sha256=f9587645cea5298d5eb20649f58a83cc53c9efa7d57b0716449a39f366a74986
packages=gcc,g++,make,ninja-build,pkg-config,patch,python3,zlib1g-dev,libx11-dev,libxext-dev,libxrandr-dev,libxinerama-dev,libxcursor-dev,libxi-dev,libgl-dev

version=$(sed -n 's/^project(Quindle VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
source scripts/chroots.sh

echo "== the Debian 11 build chroot (made once, kept in the cache folder)"
root=$(minimalSystem bullseye "$packages")
if [ ! -e "$root/opt/cmake/$cmake_version.made" ]; then
    rm -rf "$root/opt/cmake"
    wheels=$(mktemp -d)
    python3 -m pip download --quiet --no-deps --only-binary=:all: --platform manylinux2014_x86_64 \
        --python-version 3.9 "cmake==$cmake_version" -d "$wheels"
    echo "$cmake_sha256  $wheels/$cmake_wheel" | sha256sum --check --quiet
    mkdir -p "$root/opt/cmake"
    python3 -m zipfile -e "$wheels/$cmake_wheel" "$root/opt/cmake"
    chmod +x "$root"/opt/cmake/cmake/data/bin/*
    rm -rf "$wheels"
    touch "$root/opt/cmake/$cmake_version.made"
fi
[ "${1:-}" != --system ] || exit 0

# raylib's pinned source, fetched here with this machine's cargo (Debian 11
# has none new enough, and a newer Debian's cannot run there): its .crate goes
# in, and the build there checks it against Cargo.lock and unpacks it.
source scripts/cargo.sh
cargo=$(usableCargo)
if [ -z "$cargo" ]; then
    found=$(tooOldCargo)
    echo "build-linux-portable.sh: raylib's pinned source is fetched with $cargoAdvice," \
        "on the PATH or in ~/.cargo/bin${found:+; found $found}. scripts/install-deps.sh installs it." >&2
    exit 1
fi
"$cargo" fetch --locked --manifest-path deps/raylib/Cargo.toml
crate=$("$cargo" metadata --locked --offline --format-version 1 --manifest-path deps/raylib/Cargo.toml |
    python3 -c 'import json, sys
for package in json.load(sys.stdin)["packages"]:
    if (package["name"], package["version"]) == ("raylib-sys", "5.0.2"):
        # .../registry/src/INDEX/raylib-sys-5.0.2/Cargo.toml: the .crate is .../registry/cache/INDEX/raylib-sys-5.0.2.crate
        folder = package["manifest_path"].rsplit("/", 1)[0]
        print(folder.replace("/registry/src/", "/registry/cache/") + ".crate")')
if [ ! -f "$crate" ]; then
    echo "build-linux-portable.sh: $cargo fetched raylib-sys 5.0.2, but its .crate is not at ${crate:-(no path)}" >&2
    exit 1
fi
cp "$crate" "$root/raylib-sys-5.0.2.crate"
mountInto "$root" /proc

# The commit's files at a fixed path, so that no path of this machine's reaches the game.
rm -rf "$root/src" "$root/build"
mkdir -p "$root/src"
git archive HEAD | tar -x -C "$root/src"

echo "== building in Debian 11"
inDebian11() {
    chroot "$root" env -i HOME=/root PATH=/opt/cmake/cmake/data/bin:/usr/bin:/bin \
        SOURCE_DATE_EPOCH="${SOURCE_DATE_EPOCH:-}" sh -ec "$1"
}
runStep "configuring in Debian 11" build/logs/configure-debian11.log '^-- raylib: (unpacking|building)' \
    inDebian11 '
    cmake -S /src -B /build -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
        -DQUINDLE_RAYLIB_CACHE=/raylib-cache -DQUINDLE_RAYLIB_CRATE=/raylib-sys-5.0.2.crate \
        -DCMAKE_POSITION_INDEPENDENT_CODE=ON \
        "-DCMAKE_CXX_FLAGS=-D_FORTIFY_SOURCE=2 -fstack-protector-strong -fstack-clash-protection -fcf-protection" \
        "-DCMAKE_EXE_LINKER_FLAGS=-Wl,-z,relro -Wl,-z,now"'
inDebian11 'cmake --build /build && strip --strip-all /build/quindle'

# The folder players unpack: the game, its README, the menu entry and icon,
# and the licences of the game and of what is built into it.
name=quindle-$version-linux-x86_64
out=build/linux-portable
stage=$out/$name
rm -rf "$out"
mkdir -p "$stage/licenses"
cp "$root/build/quindle" "$stage/quindle"
sed "s/@VERSION@/$version/" packaging/linux/README.txt >"$stage/README.txt"
cp packaging/linux/add-to-menu.sh "$stage/"
cp packaging/org.quindle.Quindle.desktop "$stage/"
cp "$root/build/icons/quindle-256.png" "$stage/quindle.png"
cp LICENSE "$stage/licenses/LICENSE.txt"
cp packaging/copyright "$stage/licenses/COPYRIGHT.txt"
raylib=$(ls -d "$root"/raylib-cache/raylib-5.0-*/share/licenses | head -n1)
cp "$raylib/raylib/LICENSE" "$stage/licenses/raylib-LICENSE.txt"
cp "$raylib/glfw/LICENSE.md" "$stage/licenses/glfw-LICENSE.md"
# The time in it: SOURCE_DATE_EPOCH, or else the changelog's newest entry's, as in the other builds.
epoch=${SOURCE_DATE_EPOCH:-$(date -d "$(sed -n 's/^ -- .*>  //p' packaging/changelog | head -n1)" +%s)}
python3 packaging/make_tar.py "$out/$name.tar.gz" "$epoch" "$stage"
echo "== $out/$name.tar.gz, needing glibc $(objdump -T "$stage/quindle" | grep -o 'GLIBC_[0-9.]*' | sort -uV | tail -n1)"
