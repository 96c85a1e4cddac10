// Empty: stands in for a crate that only raylib-sys's build script uses.
