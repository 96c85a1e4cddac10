# Sourced by the scripts that need cargo: which one will do, the same rule as
# cmake/Raylib.cmake's. cargo downloads raylib's pinned source; it must be one
# that reads the crates' index as it is served now (deps/raylib/Cargo.toml's
# rust-version).
cargoAtLeast=$(sed -n 's/^rust-version = "\(.*\)"/\1/p' "$(dirname "${BASH_SOURCE[0]}")/../../deps/raylib/Cargo.toml")
cargoAdvice="cargo $cargoAtLeast or newer (Debian 12: the package cargo-web; Debian 13: cargo; anywhere: Rust from rustup)"

# versionAtLeast VERSION LEAST
versionAtLeast() {
    [ "$(printf '%s\n%s\n' "$2" "$1" | sort -V | head -n1)" = "$2" ]
}

# The version a tool says it is ("cargo 1.85.0 (...)", "cmake version 3.25.1").
versionOf() {
    "$1" --version 2>/dev/null | head -n1 | grep -oE '[0-9]+\.[0-9]+(\.[0-9]+)?' | head -n1
}

# The first cargo new enough, on the PATH or where rustup puts it; nothing if none.
usableCargo() {
    local cargo version
    for cargo in "$(command -v cargo || true)" "$HOME/.cargo/bin/cargo"; do
        [ -n "$cargo" ] && [ -x "$cargo" ] || continue
        version=$(versionOf "$cargo")
        if [ -n "$version" ] && versionAtLeast "$version" "$cargoAtLeast"; then
            echo "$cargo"
            return
        fi
    done
}

# What a cargo that will not do is, for the messages: "cargo 1.65.0 at /usr/bin/cargo".
tooOldCargo() {
    local cargo
    cargo=$(command -v cargo || true)
    [ -n "$cargo" ] || cargo=$HOME/.cargo/bin/cargo
    if [ -x "$cargo" ]; then echo "cargo $(versionOf "$cargo") at $cargo"; fi
}
