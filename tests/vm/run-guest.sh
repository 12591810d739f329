#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 The wren authors
# Boots Debian's kernel under qemu (software emulation) with a small
# initramfs, runs one shell script in the guest and brings back what the
# script left in /out. See tests/vm/README.md for the interface.
set -euo pipefail

usage() {
  cat <<'EOF'
usage: run-guest.sh [options] GUEST-SCRIPT

Runs GUEST-SCRIPT with busybox sh as the only program of a fresh guest, then
powers it off. Everything the script writes to /out comes back to --out.

  --bin PATH            copy an executable to /usr/bin/NAME, with the libraries ldd names
  --file HOST[:GUEST]   copy a file or directory (default guest path /in/NAME)
  --module NAME         load kernel module NAME (and what it depends on) before the script
  --serial1 BACKEND     qemu chardev backend for the guest's /dev/ttyS1 (default: null),
                        for example pipe,path=/tmp/p (host writes /tmp/p.in, reads /tmp/p.out)
                        or socket,path=/tmp/s,server=on,wait=off
  --feed FILE           connect /dev/ttyS1 to a pipe instead, and write FILE into it once the
                        guest signals it is ready by writing one byte to /dev/ttyS1 (the guest
                        command serial-ready does that); later guest output on ttyS1 is
                        dropped
  --loopback            connect /dev/ttyS1 to a pipe that sends back whatever the guest writes
                        to it, as a loopback plug on a real port does
  --out DIR             where the guest's /out is unpacked (default: ./vm-out)
  --timeout SECONDS     kill the guest after this long (default: 180)
  --memory MB           guest memory (default: 512)
  --cpus N              guest processors (default: 1); qemu runs each on a host thread
  --kernel PATH         kernel image (default: the newest /boot/vmlinuz-*)
  --install             install qemu-system-x86, linux-image-amd64, busybox-static, cpio
                        when missing (as root, or with sudo)
  --check               only say whether a guest can run: exit 0, or 77 with the reason
  -v, --verbose         show the guest's console while it runs
  -h, --help            this text

Exit status: the guest script's own; 77 when qemu, a kernel or busybox is not
there (reason on stderr); 124 when the guest timed out; 125 for a harness error.
EOF
}

die() { echo "run-guest: $*" >&2; exit 125; }
skip() { echo "run-guest: SKIP: $*" >&2; exit 77; }

bins=() files=() modules=()
serial1=null out=./vm-out timeout_s=180 memory=512 cpus=1 kernel="" install=0 check=0 verbose=0
script="" feed="" loopback=0
while (($#)); do
  case $1 in
    --bin) bins+=("$2"); shift 2 ;;
    --file) files+=("$2"); shift 2 ;;
    --module) modules+=("$2"); shift 2 ;;
    --serial1) serial1=$2; shift 2 ;;
    --feed) feed=$2; shift 2 ;;
    --loopback) loopback=1; shift ;;
    --out) out=$2; shift 2 ;;
    --timeout) timeout_s=$2; shift 2 ;;
    --memory) memory=$2; shift 2 ;;
    --cpus) cpus=$2; shift 2 ;;
    --kernel) kernel=$2; shift 2 ;;
    --install) install=1; shift ;;
    --check) check=1; shift ;;
    -v|--verbose) verbose=1; shift ;;
    -h|--help) usage; exit 0 ;;
    -*) usage >&2; die "unknown option $1" ;;
    *) [[ -z $script ]] || die "only one guest script"; script=$1; shift ;;
  esac
done

static_busybox() {
  local kind
  [[ -x /bin/busybox ]] || return 1
  kind=$(ldd /bin/busybox 2>&1 || true)
  [[ $kind == *"not a dynamic"* ]]
}

install_packages() {
  local need=()
  command -v qemu-system-x86_64 >/dev/null || need+=(qemu-system-x86)
  compgen -G '/boot/vmlinuz-*' >/dev/null || need+=(linux-image-amd64)
  static_busybox || need+=(busybox-static)
  command -v cpio >/dev/null || need+=(cpio)
  ((${#need[@]})) || return 0
  local sudo=()
  [[ $(id -u) -eq 0 ]] || sudo=(sudo -n)
  echo "run-guest: installing ${need[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get install -y -qq -o DPkg::Lock::Timeout=600 "${need[@]}" >&2 ||
    { "${sudo[@]}" apt-get update -qq >&2 &&
      "${sudo[@]}" apt-get install -y -qq -o DPkg::Lock::Timeout=600 "${need[@]}" >&2; } ||
    echo "run-guest: could not install ${need[*]}" >&2
}

((install)) && install_packages

command -v qemu-system-x86_64 >/dev/null || skip "qemu-system-x86_64 not found (Debian: qemu-system-x86)"
if [[ -z $kernel ]]; then
  kernel=$(ls -1 /boot/vmlinuz-* 2>/dev/null | sort -V | tail -n 1 || true)
  [[ -n $kernel ]] || skip "no kernel in /boot (Debian: linux-image-amd64)"
fi
[[ -r $kernel ]] || skip "cannot read the kernel $kernel"
kver=${kernel##*/vmlinuz-}
moddir=/lib/modules/$kver
static_busybox || skip "no static busybox (Debian: busybox-static)"
command -v cpio >/dev/null || skip "cpio not found (Debian: cpio)"
((check)) && { echo "run-guest: ready (kernel $kver)"; exit 0; }

[[ -n $script ]] || { usage >&2; die "no guest script given"; }
[[ -r $script ]] || die "cannot read $script"

work=$(mktemp -d "${TMPDIR:-/tmp}/wren-vm.XXXXXX")
trap 'rm -rf "$work"' EXIT
root=$work/root
mkdir -p "$root"/{bin,sbin,usr/bin,usr/sbin,usr/lib,lib,lib64,proc,sys,dev,tmp,in,out,etc,root}
cp /bin/busybox "$root/bin/busybox"

# Copies a host file to the same path in the guest, keeping symlinked names.
copy_same_path() {
  local f=$1
  [[ -e $root$f ]] && return 0
  mkdir -p "$root$(dirname "$f")"
  cp -L "$f" "$root$f"
}

# Each library at its own path and in /usr/lib: a build tree's library found
# through the program's RUNPATH may lie under /tmp, which the guest mounts a
# fresh tmpfs over.
copy_libraries() {
  local lib
  while read -r lib; do
    [[ -n $lib ]] || continue
    copy_same_path "$lib"
    [[ -e $root/usr/lib/$(basename "$lib") ]] || cp -L "$lib" "$root/usr/lib/"
  done < <(ldd "$1" 2>/dev/null | grep -o '/[^ ]*' | sort -u)
}

for b in "${bins[@]}"; do
  [[ -x $b ]] || die "--bin $b: not an executable"
  cp -L "$b" "$root/usr/bin/$(basename "$b")"
  copy_libraries "$b"
done

for entry in "${files[@]}"; do
  host=${entry%%:*}
  guest=/in/$(basename "$host")
  [[ $entry == *:* ]] && guest=${entry#*:}
  [[ -e $host ]] || die "--file $host: not found"
  mkdir -p "$root$(dirname "$guest")"
  cp -a "$host" "$root$guest"
  # Executables and shared objects among the files bring their libraries too.
  while read -r f; do
    copy_libraries "$f"
  done < <(find "$root$guest" -type f \( -perm -u+x -o -name '*.so*' \) 2>/dev/null)
done

# Modules in load order: modules.dep lists each module's dependencies, the
# ones to load first last.
: >"$root/modules.order"
add_module() {
  local name=$1 line path deps d
  line=$(grep -E "(^|/)${name//-/[-_]}\.ko(\.[a-z]+)?:" "$moddir/modules.dep" | head -n 1 || true)
  [[ -n $line ]] || die "--module $name: not in $moddir/modules.dep (built in, or wrong name?)"
  path=${line%%:*}
  deps=${line#*:}
  for d in $(echo $deps | tr ' ' '\n' | tac); do
    d=${d##*/}; add_module "${d%%.ko*}"
  done
  grep -qx "$path" "$root/modules.order" && return 0
  mkdir -p "$root/lib/modules/$(dirname "$path")"
  case $path in
    *.xz) xz -dc "$moddir/$path" >"$root/lib/modules/${path%.xz}"; path=${path%.xz} ;;
    *.zst) zstd -qdc "$moddir/$path" >"$root/lib/modules/${path%.zst}"; path=${path%.zst} ;;
    *.gz) gzip -dc "$moddir/$path" >"$root/lib/modules/${path%.gz}"; path=${path%.gz} ;;
    *) cp "$moddir/$path" "$root/lib/modules/$path" ;;
  esac
  echo "$path" >>"$root/modules.order"
}
for m in "${modules[@]}"; do add_module "$m"; done

cp "$script" "$root/run.sh"
cat >"$root/bin/serial-ready" <<'READY'
#!/bin/sh
# serial-ready [PID]: tells the host that the guest reads /dev/ttyS1 now; with
# a PID, first waits (up to 30 s) until that process has the port open and in
# raw mode: a reader sets its termios just after the open (flushing what came
# before), so bytes fed between the two would be lost or read cooked.
if [ -n "$1" ]; then
  n=0
  until ls -l /proc/"$1"/fd 2>/dev/null | grep -q /dev/ttyS1 &&
        stty -F /dev/ttyS1 -a 2>/dev/null | grep -q -- -icanon; do
    n=$((n + 1)); [ $n -le 300 ] || { echo "serial-ready: $1 never opened /dev/ttyS1 in raw mode" >&2; exit 1; }
    sleep 0.1
  done
fi
printf R >/dev/ttyS1
READY
chmod +x "$root/bin/serial-ready"
cat >"$root/init" <<'EOF'
#!/bin/busybox sh
/bin/busybox --install -s /bin
export PATH=/usr/bin:/usr/sbin:/bin:/sbin HOME=/root
mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev
mkdir -p /dev/pts && mount -t devpts devpts /dev/pts
mount -t tmpfs tmp /tmp
while read -r m; do
  insmod "/lib/modules/$m" || echo "run-guest: cannot load $m"
done </modules.order
echo "run-guest: guest ready"
cd /out
( sh /run.sh; echo $? >/out/.status ) 2>&1 | tee /out/guest.log
# Closing the port waits until the archive has left the UART.
stty -F /dev/ttyS2 raw -echo 115200
tar -c -C /out . >/dev/ttyS2
sync
poweroff -f
EOF
chmod +x "$root/init"

(cd "$root" && find . -print0 | cpio --null -o -H newc --quiet) >"$work/initrd"

mkdir -p "$out"
rm -f "$out/.status"
feeder=""
if ((loopback)); then
  mkfifo "$work/ttyS1.in" "$work/ttyS1.out"
  serial1="pipe,path=$work/ttyS1"
  setsid bash -c 'exec 3<>"$1" 4<>"$2"; cat <&3 >&4' loopback "$work/ttyS1.out" "$work/ttyS1.in" \
    </dev/null >/dev/null 2>&1 &
  feeder=$!
elif [[ -n $feed ]]; then
  [[ -r $feed ]] || die "--feed $feed: cannot read it"
  mkfifo "$work/ttyS1.in" "$work/ttyS1.out"
  serial1="pipe,path=$work/ttyS1"
  # A session of its own, so that the whole feeder can be ended in one kill.
  # Both ends are opened read-write, so no open waits for qemu.
  setsid bash -c 'exec 3<>"$1" 4<>"$2"
    [[ $(head -c 1 <&3 | wc -c) -eq 1 ]] || exit 0
    cat "$3" >&4
    cat <&3 >/dev/null' feeder "$work/ttyS1.out" "$work/ttyS1.in" "$feed" </dev/null >/dev/null 2>&1 &
  feeder=$!
fi
console=$work/console.log
qemu=(qemu-system-x86_64 -accel tcg,thread=multi -smp "$cpus" -m "$memory" -nographic -no-reboot
      -kernel "$kernel" -initrd "$work/initrd"
      -append "console=ttyS0 quiet loglevel=3 panic=-1 rdinit=/init"
      -chardev "stdio,id=console,signal=off" -serial chardev:console
      -chardev "$serial1,id=ttyS1" -serial chardev:ttyS1
      -chardev "file,id=results,path=$work/out.tar" -serial chardev:results
      -monitor none -nic none)
status=0
if ((verbose)); then
  timeout "$timeout_s" "${qemu[@]}" </dev/null | tee "$console" || status=$?
else
  timeout "$timeout_s" "${qemu[@]}" </dev/null >"$console" || status=$?
fi
cp "$console" "$out/console.log"
[[ -z $feeder ]] || { kill -- "-$feeder" 2>/dev/null; wait "$feeder" 2>/dev/null || true; }
if ((status == 124)); then
  echo "run-guest: the guest did not finish within $timeout_s s; console: $out/console.log" >&2
  exit 124
fi
((status == 0)) || { echo "run-guest: qemu failed ($status); console: $out/console.log" >&2; exit 125; }
tar -x -f "$work/out.tar" -C "$out" 2>/dev/null ||
  { echo "run-guest: the guest brought back no results; console: $out/console.log" >&2; exit 125; }
[[ -s $out/.status ]] || { echo "run-guest: the guest script did not finish" >&2; exit 125; }
exit "$(cat "$out/.status")"
