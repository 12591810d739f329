#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 The wren authors
# Installs the Debian packages that building and testing wren need, when any
# is missing; does nothing otherwise. Uses sudo when not run as root.
set -euo pipefail

packages=(cmake g++ make pkg-config googletest libgtest-dev libgmock-dev libbenchmark-dev
          libcli11-dev nlohmann-json3-dev libevdev-dev)
packages+=(scdoc mandoc groff-base)  # man pages, rendered at build time and linted by the tests
packages+=(zlib1g-dev)  # wren inspect compresses the frame data of its page
packages+=(bash-completion)  # the completion is tested with bash-completion's own helpers
if [[ ${1:-} == --ci ]]; then
  # CI also builds the fuzz targets with clang and runs valgrind.
  packages+=(clang libclang-rt-dev valgrind)
  # The bridge's recordings read by the real clients: libevemu, and libinput's
  # analysis tools with the Python modules they import.
  packages+=(libevemu-dev evemu-tools libinput-tools python3-libevdev python3-yaml)
  packages+=(clang-format abigail-tools)  # format and ABI checks (.ci/boundary.sh)
  packages+=(chromium tmux)  # wren inspect's page in a real browser, wren watch in a terminal
fi

missing=()
for p in "${packages[@]}"; do
  # A package installed for other architectures too (multiarch, for the cross
  # builds) is named with the machine's own.
  dpkg -s "$p" >/dev/null 2>&1 || dpkg -s "$p:$(dpkg --print-architecture)" >/dev/null 2>&1 ||
    missing+=("$p")
done
((${#missing[@]})) || exit 0

echo "installing: ${missing[*]}" >&2
sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq -o DPkg::Lock::Timeout=600 "${missing[@]}"
