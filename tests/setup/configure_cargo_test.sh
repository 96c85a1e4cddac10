#!/usr/bin/env bash
# Configuring the build where raylib is not built yet, with stand-in cargos
# that only say their version: one older than 1.70 stops the configure with a
# message naming it, its version and what to install; replaced in the same
# build folder by a newer one, that one is used (the cargo is looked for at
# every configure, not kept from the last), and its failing download is named
# with its version. The configure looks on the PATH and in ~/.cargo/bin only,
# both set here, so a cargo of the machine's own (/usr/bin/cargo) plays no
# part. A .crate handed over instead of a cargo (QUINDLE_RAYLIB_CRATE) that is
# not the one Cargo.lock pins is refused.
set -euo pipefail
source="$(cd "$(dirname "$0")/../.." && pwd)"
source "$source/tests/checks.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# This machine's programs, but for any cargo of its own.
mkdir -p "$work/bin" "$work/home"
for program in /usr/bin/* /usr/sbin/*; do
    [ "${program##*/}" = cargo ] || ln -sf "$program" "$work/bin/"
done
cargoSaying() {
    printf '#!/bin/sh\n[ "$1" = --version ] && echo "cargo %s" && exit 0\necho "no network here" >&2\nexit 101\n' \
        "$1" >"$work/bin/cargo"
    chmod +x "$work/bin/cargo"
}

# failsSaying EXPECTED: configuring fails and says EXPECTED (a fixed string,
# whatever the line breaks CMake puts in it).
failsSaying() {
    local out
    if out=$(env HOME="$work/home" XDG_CACHE_HOME="$work/cache" PATH="$work/bin" \
        cmake -S "$source" -B "$work/build" -G Ninja -DBUILD_TESTING=OFF "${@:2}" 2>&1); then
        echo "configuring succeeded"
        return 1
    fi
    tr -s ' \n' '  ' <<<"$out" | grep -qF -- "$1" && return
    echo "it does not say \"$1\":"$'\n'"$out"
    return 1
}

cargoSaying 1.65.0
check "a cargo older than 1.70 is named, with what to install" failsSaying \
    "raylib: the cargo found, $work/bin/cargo, is version 1.65.0, older than 1.70. cargo 1.70 or newer downloads raylib's pinned source: scripts/install-deps.sh installs it on Debian (Debian 12: cargo-web, Debian 13: cargo), and anywhere Rust from rustup will do."
cargoSaying 1.85.0
check "a newer cargo put in its place is the one used next" failsSaying \
    "raylib: downloading with cargo 1.85.0 ($work/bin/cargo) failed (101): no network here"

printf 'not raylib\n' >"$work/other.crate"
check "a .crate that is not the one pinned is refused, with both hashes" failsSaying \
    "raylib: $work/other.crate has the SHA-256 $(sha256sum "$work/other.crate" | cut -c1-64), not the db5c6001cfaeec17210713227d11f3b1ba4b723bb12cff47d1b93c4060e10ad0 that deps/raylib/Cargo.lock pins for raylib-sys 5.0.2" \
    -DQUINDLE_RAYLIB_CRATE="$work/other.crate"
summary "configuring with a cargo"
