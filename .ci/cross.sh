#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 The wren authors
# Cross-builds the library, the tools and the test suite for an ARM board
# with Debian's cross compiler and runs the suite under qemu-user. The
# recorded output digests must hold there too, bit for bit.
#   .ci/cross.sh aarch64|armhf [BUILD_DIR]
# WREN_JOBS sets the parallel build and test jobs (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."
arch=${1:?usage: $0 aarch64|armhf [BUILD_DIR]}
case $arch in
    aarch64) triple=aarch64-linux-gnu debian_arch=arm64 ;;
    armhf) triple=arm-linux-gnueabihf debian_arch=armhf ;;
    *) echo "unknown architecture $arch" >&2; exit 2 ;;
esac
build=$(realpath -m "${2:-build-$arch}")
jobs=${WREN_JOBS:-$(nproc)}
toolchain=$PWD/cmake/toolchains/$triple.cmake

export DEBIAN_FRONTEND=noninteractive
apt-get install -y -qq -o DPkg::Lock::Timeout=600 "g++-$triple" qemu-user qemu-user-binfmt googletest >/dev/null
# The tools' libraries for the target (zlib for wren inspect, libevdev for
# the bridge, libevemu for the test that reads its recordings back), from
# Debian's multiarch packages. They bring the target's libc6 too, so target
# programs run on the multiarch runtime (its loader with its libc: see the
# toolchain file), libstdc++ included.
target_packages=("zlib1g-dev:$debian_arch" "libevdev-dev:$debian_arch" "libevemu-dev:$debian_arch"
    "libstdc++6:$debian_arch")
if ! dpkg -s "${target_packages[@]}" >/dev/null 2>&1; then
    dpkg --add-architecture "$debian_arch"
    apt-get update -qq -o DPkg::Lock::Timeout=600
    apt-get install -y -qq -o DPkg::Lock::Timeout=600 "${target_packages[@]}" >/dev/null
fi

# GoogleTest for the target, from Debian's sources.
stage=$build/stage
if [[ ! -f $stage/lib/cmake/GTest/GTestConfig.cmake ]]; then
    cmake -S /usr/src/googletest -B "$build/googletest" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$stage" >/dev/null
    cmake --build "$build/googletest" -j"$jobs" >/dev/null
    cmake --install "$build/googletest" >/dev/null
fi

# Tests that start the wren command, or build and run a host, execute target
# binaries themselves: let the kernel hand those to qemu (binfmt_misc), with
# the target's libraries from the multiarch runtime (qemu takes "/" as the
# machine's own tree).
qemu=${triple%%-*}
[[ $qemu == arm ]] || qemu=aarch64
[[ -f /proc/sys/fs/binfmt_misc/register ]] ||
    mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc
[[ -e /proc/sys/fs/binfmt_misc/qemu-$qemu ]] ||
    cat "/usr/lib/binfmt.d/qemu-$qemu.conf" >/proc/sys/fs/binfmt_misc/register
export QEMU_LD_PREFIX=/

cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_PREFIX_PATH="$stage" \
    -DWREN_WERROR=ON >/dev/null
cmake --build "$build" -j"$jobs"

# Left out: the tests that boot an x86-64 guest (label vm) and those that
# depend on what qemu-user does not emulate (label needs-native; each place
# that sets it says what). Everything else runs, the output digests and the
# tests that drive processes, signals, FIFOs, ptys and terminals included.
ctest --test-dir "$build" --output-on-failure -j"$jobs" -LE "^(needs-native|vm)$"
