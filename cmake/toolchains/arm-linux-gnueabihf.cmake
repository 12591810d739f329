# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 The wren authors
# Cross build for armhf with Debian's cross compiler (g++-arm-linux-gnueabihf).
# Tests run under qemu-user: ctest prefixes each test with the emulator.
#   cmake -S . -B build-armhf -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/arm-linux-gnueabihf.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_C_COMPILER arm-linux-gnueabihf-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)
# GCC notes every function whose argument passing changed in GCC 7.1 on
# this ABI; that matters only when mixing objects built by GCC 6 and older.
set(CMAKE_CXX_FLAGS_INIT -Wno-psabi)
set(CMAKE_LIBRARY_ARCHITECTURE arm-linux-gnueabihf)

# Target libraries come from the cross toolchain's tree and Debian's
# multiarch directories (the root "/" searched with the library
# architecture: /usr/lib/arm-linux-gnueabihf, where libz.so and libevdev.so for the
# target are); headers and CMake packages may also come from the build
# machine (header-only packages are the same for every architecture).
set(CMAKE_FIND_ROOT_PATH /usr/arm-linux-gnueabihf /)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/arm-linux-gnueabihf/pkgconfig:/usr/share/pkgconfig)

find_program(WREN_QEMU qemu-arm REQUIRED)
# The target's dynamic loader must come from the same glibc build as the
# libc.so.6 it loads (they share private data layouts; a mismatched pair
# crashes every forked child in glibc's fork). Installing any multiarch
# package for the target (the tools' zlib) brings Debian's libc6 for it
# into /lib/arm-linux-gnueabihf, which the loader of the cross tree would pick
# up from the machine's library cache: so when that libc is there, run
# target programs on the multiarch runtime as a Debian system of the target
# would (libstdc++6 for the target must be installed beside it), else on the
# cross tree.
if(EXISTS /lib/arm-linux-gnueabihf/libc.so.6)
  set(WREN_TARGET_ROOT /)
else()
  set(WREN_TARGET_ROOT /usr/arm-linux-gnueabihf)
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR ${WREN_QEMU} -L ${WREN_TARGET_ROOT})
