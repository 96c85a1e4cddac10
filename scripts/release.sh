#!/usr/bin/env bash
# Builds the six things Quindle ships as into dist/, with their SHA256SUMS:
#   quindle_<version>_amd64.deb    the Debian package
#   quindle_<version>_arm64.deb    the Debian package for 64-bit ARM (a Raspberry Pi's 64-bit system)
#   quindle-<version>-win64.zip    the game for Windows
#   quindle-<version>-web.zip      the browser build, for web game portals
#   quindle-<version>-linux-x86_64.tar.gz   the game for any x86_64 Linux with glibc 2.31 or newer
#   quindle-<version>-linux-aarch64.tar.gz  the same for 64-bit ARM Linux
# (installing the tools that are missing). The time in them is
# SOURCE_DATE_EPOCH, or else the date of packaging/changelog's newest entry;
# QUINDLE_WEBSITE, when set, goes into the package's AppStream metadata.
#
# --verify: then builds all of them again from a clean clone of this commit in a
# folder of its own, with a raylib cache of its own, and compares the two
# byte for byte; where they differ it shows diffoscope's account of the first
# difference, and it fails.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/progress.sh

verify=false
case "$*" in
"") ;;
--verify) verify=true ;;
*)
    echo "usage: scripts/release.sh [--verify]" >&2
    exit 2
    ;;
esac

if git rev-parse --git-dir >/dev/null 2>&1; then
    if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
        echo "release.sh: the working tree has uncommitted changes; a release is made from a commit" >&2
        exit 1
    fi
elif $verify; then
    echo "release.sh: --verify rebuilds from a git clone, and this is not a git checkout" >&2
    exit 1
fi

started=$SECONDS
scripts/install-deps.sh --release
version=$(sed -n 's/^project(Quindle VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
artifacts=("quindle_${version}_amd64.deb" "quindle_${version}_arm64.deb" "quindle-${version}-win64.zip"
    "quindle-${version}-web.zip" "quindle-${version}-linux-x86_64.tar.gz" "quindle-${version}-linux-aarch64.tar.gz")

(cd web && npm ci --no-audit --no-fund --loglevel=error)
for preset in package windows web; do
    echo "== $preset"
    options=()
    [ "$preset" != package ] || options=("-DQUINDLE_WEBSITE=${QUINDLE_WEBSITE:-}")
    configure "$preset" "${options[@]}"
    build "$preset"
done
rm -f build/package/quindle_*.deb
cpack --preset package >/dev/null
echo "== linux-portable"
scripts/build-linux-portable.sh
echo "== linux-portable for aarch64, and the arm64 package"
scripts/build-linux-portable.sh --arch aarch64

rm -rf dist
mkdir dist
cp "build/package/${artifacts[0]}" "build/linux-portable-aarch64/${artifacts[1]}" "build/windows/${artifacts[2]}" \
    "build/web/${artifacts[3]}" "build/linux-portable/${artifacts[4]}" "build/linux-portable-aarch64/${artifacts[5]}" dist/
(cd dist && sha256sum "${artifacts[@]}" >SHA256SUMS)
echo "== dist/ ($((SECONDS - started)) s)"
cat dist/SHA256SUMS

$verify || exit 0

# The second build: a clean clone elsewhere, with its own raylib cache.
work=$(mktemp -d)
# Its folder holds a Debian 11 system and two raylib builds: removing it can
# take half a minute on a busy machine, so it says how far it is too.
removeSecondBuild() {
    runStep "removing the second build's folder" /dev/null '' rm -rf "$work"
}
trap removeSecondBuild EXIT
commit=$(git rev-parse HEAD)
git clone --quiet --no-local "$PWD" "$work/quindle"
git -C "$work/quindle" checkout --quiet --detach "$commit"
echo "== building $commit again in $work/quindle, raylib cache $work/cache (its steps as they come)"
rebuilt=$SECONDS
XDG_CACHE_HOME="$work/cache" runStep "the second build" "$work/build.log" '^(== |  [^[ ])' \
    "$work/quindle/scripts/release.sh" || {
    echo "release.sh --verify: the second build failed" >&2
    exit 1
}
echo "== the second build took $((SECONDS - rebuilt)) s"

different=0
for file in "${artifacts[@]}" SHA256SUMS; do
    if cmp -s "dist/$file" "$work/quindle/dist/$file"; then
        echo "identical: $file"
    else
        echo "DIFFERENT: $file"
        different=$((different + 1))
        if [ "$file" != SHA256SUMS ]; then
            diffoscope --no-progress --text - "dist/$file" "$work/quindle/dist/$file" | head -n 60 || true
        fi
    fi
done
echo "== verified in $((SECONDS - started)) s"
if [ "$different" -ne 0 ]; then
    echo "release.sh --verify: $different of the files in dist/ differ" >&2
    exit 1
fi
echo "every artifact is the same bytes from both builds"
