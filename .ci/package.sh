#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 The wren authors
# Builds the Debian packages from a clean copy of the committed tree, checks
# them with lintian, installs them, uses them as an integrator would (the
# command from /usr/bin, a host built with pkg-config and with
# find_package, the man pages, the service unit), and purges them again.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

export DEBIAN_FRONTEND=noninteractive
apt-get install -y -qq -o DPkg::Lock::Timeout=600 debhelper lintian dpkg-dev fakeroot man-db \
    >/dev/null

work=$(mktemp -d)
# A settings file already at /etc/wrenconfig.ini would be kept by the
# install, as it should; set it aside so that the fresh install is what is
# checked, and put it back afterwards.
if [[ -e /etc/wrenconfig.ini || -L /etc/wrenconfig.ini ]]; then
    mv /etc/wrenconfig.ini "$work/wrenconfig.ini.before"
fi
restore() {
    if [[ -e $work/wrenconfig.ini.before || -L $work/wrenconfig.ini.before ]]; then
        rm -f /etc/wrenconfig.ini
        mv "$work/wrenconfig.ini.before" /etc/wrenconfig.ini
    fi
    rm -rf "$work"
}
trap restore EXIT
git clone -q --no-hardlinks "$root" "$work/wren"
cd "$work/wren"

echo "== dpkg-buildpackage"
DEB_BUILD_OPTIONS="parallel=$(nproc)" dpkg-buildpackage -us -uc -b >"$work/build.log" 2>&1 ||
    { tail -60 "$work/build.log"; exit 1; }
cd "$work"
ls ./*.deb

echo "== lintian"
lintian --fail-on error --display-info ./*.changes

echo "== install"
apt-get install -y -qq -o DPkg::Lock::Timeout=600 \
    ./libwren1_*.deb ./libwren-dev_*.deb ./wren-tools_*.deb >/dev/null
test "$(command -v wren)" = /usr/bin/wren
wren --version
mkdir -p "$work/demo"
WREN_CONFIG="$work/demo/wrenconfig.ini" /usr/bin/wren demo | tail -5

echo "== a host built against the packages"
consumer=$root/tests/install/consumer
g++ -std=c++17 "$consumer/main.cpp" $(pkg-config --cflags --libs wren) -o "$work/host-pc"
WREN_CONFIG="$work/wrenconfig.ini" "$work/host-pc"
cmake -S "$consumer" -B "$work/host-cmake" >/dev/null
cmake --build "$work/host-cmake" >/dev/null
WREN_CONFIG="$work/wrenconfig.ini" "$work/host-cmake/consumer"

echo "== man pages"
for page in wren wren-replay wrenconfig.ini libwren; do
    warnings=$(MANWIDTH=80 man --warnings "$page" 2>&1 >/dev/null)
    [[ -z $warnings ]] || { echo "man $page: $warnings"; exit 1; }
done

echo "== service"
unit=/lib/systemd/system/wren-uinput@.service
systemd-analyze verify "$unit" 2>&1 | grep -v 'Cannot add dependency job' || true
verify=$(systemd-analyze verify /lib/systemd/system/wren-uinput@ttyS0.service 2>&1 || true)
[[ -z $verify ]] || { echo "systemd-analyze verify: $verify"; exit 1; }
score=$(systemd-analyze security --offline=yes "$unit" 2>&1 | sed -n 's/.*Overall exposure level for [^:]*: \([0-9.]*\).*/\1/p')
echo "systemd-analyze security: $score"
awk -v s="$score" 'BEGIN { exit !(s != "" && s <= 3.0) }' || { echo "exposure above 3.0"; exit 1; }
getent passwd wren >/dev/null || { echo "no wren user after install"; exit 1; }
test "$(readlink /etc/wrenconfig.ini)" = /var/lib/wren/wrenconfig.ini ||
    { echo "/etc/wrenconfig.ini does not link to /var/lib/wren/wrenconfig.ini"; exit 1; }

echo "== purge"
apt-get purge -y -qq libwren1 libwren-dev wren-tools >/dev/null
for f in /usr/bin/wren /usr/lib/x86_64-linux-gnu/libwren.so.1 /usr/include/wren "$unit" \
         /etc/wrenconfig.ini /var/lib/wren; do
    if [[ -e $f || -L $f ]]; then echo "left behind after purge: $f"; exit 1; fi
done
echo "packages built, installed, used and purged"
