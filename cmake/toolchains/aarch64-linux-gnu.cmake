# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 The wren authors
# Cross build for aarch64 with Debian's cross compiler (g++-aarch64-linux-gnu).
# Tests run under qemu-user: ctest prefixes each test with the emulator.
#   cmake -S . -B build-aarch64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/aarch64-linux-gnu.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

# Target libraries come from the cross toolchain's tree and Debian's
# multiarch directories (the root "/" searched with the library
# architecture: /usr/lib/aarch64-linux-gnu, where libz.so and libevdev.so for the
# target are); headers and CMake packages may also come from the build
# machine (header-only packages are the same for every architecture).
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu /)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)

find_program(WREN_QEMU qemu-aarch64 REQUIRED)
# The target's dynamic loader must come from the same glibc build as the
# libc.so.6 it loads (they share private data layouts; a mismatched pair
# crashes every forked child in glibc's fork). Installing any multiarch
# package for the target (the tools' zlib) brings Debian's libc6 for it
# into /lib/aarch64-linux-gnu, which the loader of the cross tree would pick
# up from the machine's library cache: so when that libc is there, run
# target programs on the multiarch runtime as a Debian system of the target
# would (libstdc++6 for the target must be installed beside it), else on the
# cross tree.
if(EXISTS /lib/aarch64-linux-gnu/libc.so.6)
  set(WREN_TARGET_ROOT /)
else()
  set(WREN_TARGET_ROOT /usr/aarch64-linux-gnu)
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR ${WREN_QEMU} -L ${WREN_TARGET_ROOT})
