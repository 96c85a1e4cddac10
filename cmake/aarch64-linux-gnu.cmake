# Cross-compiling for 64-bit ARM Linux (a Raspberry Pi's 64-bit system among
# them) with Debian's cross-compilers, against the arm64 libraries that
# Debian's multiarch puts in /usr/lib/aarch64-linux-gnu.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
