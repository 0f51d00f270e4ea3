# Cross build for 64-bit ARM with Debian's aarch64 toolchain (g++-aarch64-linux-gnu) and the
# multiarch :arm64 libraries under /usr/lib/aarch64-linux-gnu. Tests and their discovery run
# through qemu-aarch64 (qemu-user) with the multiarch loader and C library (libc6:arm64,
# libstdc++6:arm64), not the cross toolchain's own older copy under /usr/aarch64-linux-gnu:
# mixing that loader with the multiarch C library hangs the first thread start.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64)
