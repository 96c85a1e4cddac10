#!/usr/bin/env bash
# scripts/install-deps.sh on a system without apt (Fedora, Arch, macOS, a
# container): run with a PATH that holds the tools the build needs but no
# apt-get and no dpkg. With everything there it goes on (status 0, nothing
# installed); with something missing or too old it names what, by what it is
# and by Debian's package, and stops with status 1.
set -euo pipefail
source="$(cd "$(dirname "$0")/../.." && pwd)"
source "$source/tests/checks.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A bin folder with the tools of this machine that the script and the build
# use, and none of apt's.
tools=(bash env sed grep sort head dirname wc cmake ninja cc c++ patch)
mkdir -p "$work/bin" "$work/home"
for tool in "${tools[@]}"; do
    ln -s "$(command -v "$tool")" "$work/bin/$tool"
done
# cargo is asked only for its version.
fakeCargo() {
    printf '#!/bin/sh\necho "cargo %s (Debian %s)"\n' "$1" "$1" >"$2"
    chmod +x "$2"
}
fakeCargo 1.85.0 "$work/bin/cargo"
# A C++ compiler that has every header but the one named in HIDE.
cat >"$work/hiding-c++" <<EOF
#!/bin/sh
input=\$("$(command -v cat)")
case "\$input" in *"\$HIDE"*) exit 1 ;; esac
printf '%s\n' "\$input" | exec "$(command -v c++)" "\$@"
EOF
chmod +x "$work/hiding-c++"

# says STATUS EXPECTED [VAR=VALUE...] [-- OPTION...]: the script with the
# settings and options given ends with STATUS and says EXPECTED (a fixed
# string).
says() {
    local status=$1 expected=$2 out result=0 settings=()
    shift 2
    while [ $# -gt 0 ] && [ "$1" != -- ]; do
        settings+=("$1")
        shift
    done
    [ $# -eq 0 ] || shift
    out=$(env -i HOME="$work/home" PATH="$work/bin" "${settings[@]}" \
        bash "$source/scripts/install-deps.sh" "$@" 2>&1) || result=$?
    [ "$result" -eq "$status" ] && grep -qF -- "$expected" <<<"$out" && return
    echo "status $result, expected $status and \"$expected\"; it said:"$'\n'"$out"
    return 1
}

check "everything there" says 0 "The build's tools and headers are all here"

mv "$work/bin/cmake" "$work/cmake"
check "no cmake" says 1 "CMake 3.25 or newer (on Debian: cmake)"
printf '#!/bin/sh\necho "cmake version 3.22.1"\n' >"$work/bin/cmake"
chmod +x "$work/bin/cmake"
check "an old cmake" says 1 "CMake 3.25 or newer: found cmake 3.22.1 (on Debian: cmake)"
rm "$work/bin/cmake"
mv "$work/cmake" "$work/bin/cmake"

fakeCargo 1.65.0 "$work/bin/cargo"
check "an old cargo" says 1 "cargo 1.70 or newer (Debian 12: the package cargo-web; Debian 13: cargo; anywhere: Rust from rustup): found cargo 1.65.0 at $work/bin/cargo"
mkdir -p "$work/home/.cargo/bin"
fakeCargo 1.95.0 "$work/home/.cargo/bin/cargo"
check "an old cargo on the PATH, rustup's in ~/.cargo/bin" says 0 "all here"
rm -r "$work/home/.cargo" "$work/bin/cargo"
check "no cargo" says 1 "cargo 1.70 or newer (Debian 12"
fakeCargo 1.85.0 "$work/bin/cargo"

check "no XInput 2 headers" says 1 "the X11 XInput 2 headers, X11/extensions/XInput2.h (on Debian: libxi-dev)" \
    CXX="$work/hiding-c++" HIDE=XInput2.h
check "no OpenGL headers" says 1 "the OpenGL headers, GL/gl.h (on Debian: libgl-dev)" \
    CXX="$work/hiding-c++" HIDE=GL/gl.h

rm "$work/bin/c++"
check "no C++ compiler" says 1 "a C++ compiler (on Debian: g++)"
ln -s "$(command -v c++)" "$work/bin/c++"

check "the test tools are not checked" says 0 "Without apt, what --test needs besides is not checked" -- --test

summary "install-deps.sh without apt"
