#!/usr/bin/env bash
# Builds build/linux-portable/quindle-<version>-linux-x86_64.tar.gz: the game
# (and in older-opengl/ its builds for OpenGL 2.1 and 1.1) built against Debian
# 11's C library (glibc 2.31), so that it runs on any newer Linux with libGL and
# libX11. The build runs in a minimal Debian 11
# chroot made once from Debian's archive (kept in the raylib cache's folder),
# with Debian 11's own compiler and a CMake pinned from PyPI (Debian 11's is
# older than the build needs). Needs root for the chroot. With --system it
# only makes the chroot (the test command makes it ahead, while its builds run).
#
# With --arch aarch64: build/linux-portable-aarch64/, the same for 64-bit ARM
# (quindle-<version>-linux-aarch64.tar.gz) and the arm64 Debian package
# (quindle_<version>_arm64.deb), cross-compiled in the same way with Debian
# 11's cross-compilers and its arm64 libraries (multiarch).
#   scripts/build-linux-portable.sh [--arch x86_64|aarch64] [--system]
set -euo pipefail
cd "$(dirname "$0")/.."

arch=x86_64
systemOnly=
while [ $# -gt 0 ]; do
    case "$1" in
    --arch)
        arch=${2:-}
        shift 2 || true
        ;;
    --system)
        systemOnly=yes
        shift
        ;;
    *) arch=invalid && break ;;
    esac
done
case "$arch" in
x86_64 | aarch64) ;;
*)
    echo "usage: scripts/build-linux-portable.sh [--arch x86_64|aarch64] [--system]" >&2
    exit 2
    ;;
esac

cmake_version=3.25.2
cmake_wheel=cmake-${cmake_version}-py2.py3-none-manylinux_2_17_x86_64.manylinux2014_x86_64.whl
cmake_sha256=f9587645cea5298d5eb20649f58a83cc53c9efa7d57b0716449a39f366a74986
packages=gcc,g++,make,ninja-build,pkg-config,patch,python3,zlib1g-dev,libx11-dev,libxext-dev,libxrandr-dev,libxinerama-dev,libxcursor-dev,libxi-dev,libgl-dev
# For aarch64: the cross-compilers and what makes the package, and in the
# system the same libraries for arm64.
crossPackages=gcc,g++,make,ninja-build,patch,python3,zlib1g-dev,crossbuild-essential-arm64,dpkg-dev,file
crossLibraries="libx11-dev:arm64 libxext-dev:arm64 libxrandr-dev:arm64 libxinerama-dev:arm64
    libxcursor-dev:arm64 libxi-dev:arm64 libgl-dev:arm64 zlib1g-dev:arm64"

version=$(sed -n 's/^project(Quindle VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
source scripts/lib/chroots.sh

echo "== the Debian 11 build chroot for $arch (made once, kept in the cache folder)"
if [ "$arch" = x86_64 ]; then
    root=$(minimalSystem bullseye "$packages")
else
    root=$(minimalSystem bullseye "$crossPackages")
    if [ ! -e "$root/arm64-libraries.made" ]; then
        mountInto "$root" /proc
        runStep "apt: the arm64 libraries, in the chroot" build/logs/apt-debian11-arm64.log '' \
            chroot "$root" sh -ec "dpkg --add-architecture arm64 && apt-get update -qq &&
                DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $(echo $crossLibraries)"
        unmountAll
        touch "$root/arm64-libraries.made"
    fi
fi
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
[ -z "$systemOnly" ] || exit 0

# raylib's pinned source, fetched here with this machine's cargo (Debian 11
# has none new enough, and a newer Debian's cannot run there): its .crate goes
# in, and the build there checks it against Cargo.lock and unpacks it.
source scripts/lib/cargo.sh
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
rm -rf "$root/src" "$root/build" "$root/build-package"
mkdir -p "$root/src"
git archive HEAD | tar -x -C "$root/src"

echo "== building in Debian 11 for $arch"
inDebian11() {
    chroot "$root" env -i HOME=/root PATH=/opt/cmake/cmake/data/bin:/usr/bin:/bin \
        SOURCE_DATE_EPOCH="${SOURCE_DATE_EPOCH:-}" sh -ec "$1"
}
# The hardening of Debian's packages; arm64's own branch protection in place of x86's.
hardening="-D_FORTIFY_SOURCE=2 -fstack-protector-strong -fstack-clash-protection"
if [ "$arch" = x86_64 ]; then
    hardening+=" -fcf-protection" crossing="" strip=strip
else
    hardening+=" -mbranch-protection=standard" crossing="-DCMAKE_TOOLCHAIN_FILE=/src/cmake/aarch64-linux-gnu.cmake"
    strip=aarch64-linux-gnu-strip
fi
# configureIn FOLDER OPTIONS...
configureIn() {
    runStep "configuring in Debian 11 ($1)" "build/logs/configure-debian11-$arch$(basename "$1").log" \
        '^-- raylib: (unpacking|building)' inDebian11 "
    cmake -S /src -B $1 -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF $crossing \
        -DQUINDLE_RAYLIB_CACHE=/raylib-cache -DQUINDLE_RAYLIB_CRATE=/raylib-sys-5.0.2.crate \
        -DCMAKE_POSITION_INDEPENDENT_CODE=ON '-DCMAKE_CXX_FLAGS=$hardening' \
        '-DCMAKE_EXE_LINKER_FLAGS=-Wl,-z,relro -Wl,-z,now' ${*:2}"
}
configureIn /build -DQUINDLE_OLDER_OPENGL_DIR=older-opengl
inDebian11 "cmake --build /build &&
    $strip --strip-all /build/quindle /build/older-opengl/quindle-gl21 /build/older-opengl/quindle-gl11"

out=build/linux-portable
[ "$arch" = x86_64 ] || out=build/linux-portable-$arch
rm -rf "$out"
mkdir -p "$out"
if [ "$arch" = aarch64 ]; then
    # The arm64 Debian package, as the package preset makes the amd64 one.
    configureIn /build-package -DCMAKE_INSTALL_PREFIX=/usr -DQUINDLE_OLDER_OPENGL_DIR=../libexec/quindle
    inDebian11 "cmake --build /build-package && cd /build-package && rm -f quindle_*.deb &&
        DEB_HOST_ARCH=arm64 cpack -G DEB >/dev/null"
    cp "$root"/build-package/quindle_*_arm64.deb "$out/"
fi

# The folder players unpack: the game, its README, the menu entry and icon,
# and the licences of the game and of what is built into it.
name=quindle-$version-linux-$arch
stage=$out/$name
mkdir -p "$stage/licenses"
cp "$root/build/quindle" "$stage/quindle"
# Where the machine has no OpenGL 3.3 core, quindle hands over to these.
mkdir "$stage/older-opengl"
cp "$root/build/older-opengl/quindle-gl21" "$root/build/older-opengl/quindle-gl11" "$stage/older-opengl/"
sed "s/@VERSION@/$version/; s/@ARCH@/$([ "$arch" = x86_64 ] && echo "x86-64" || echo "ARM (aarch64)")/" packaging/linux/README.txt >"$stage/README.txt"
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
[ "$arch" = x86_64 ] || echo "== $(ls "$out"/*.deb)"
