#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 The wren authors
# The bridge's device in a real kernel: in the guest, `wren uinput
# --simulate S` creates its device through the real /dev/uinput for every
# built-in scenario S at once (each under its own name), while evemu-record
# and libinput debug-events read the device's node and the bridge records
# what it sent with --record-events. Back on the host,
# uinput_kernel_check.py compares each against the scenario's dry run: the
# kernel's stream event for event (timestamps aside) and its description,
# and the touches libinput reports (down, motion, up, slots, millimetres).
#
# With BRIDGE-TEST (the bridge's GoogleTest program), its UinputDevice case
# that needs a real /dev/uinput runs in the guest first.
#
# usage: uinput-kernel-test.sh WREN "SCENARIO..." [BRIDGE-TEST]
# With WREN_VM_KEEP=DIR in the environment, the guest's results stay in DIR.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
wren=$(realpath "$1")
scenarios=$2
bridge_test=${3:+$(realpath "$3")}
harness=$here/run-guest.sh
screen=476x268

"$harness" --check >/dev/null || exit 77
for tool in /usr/bin/evemu-record /usr/libexec/libinput/libinput-debug-events; do
  [[ -x $tool ]] || { echo "uinput-kernel-test: SKIP: $tool missing (evemu-tools, libinput-tools)" >&2; exit 77; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/wren-uinput-vm.XXXXXX")
trap 'rm -rf "$work"' EXIT
# The longest first, so that the rest run beside it.
[[ " $scenarios " != *" calibration "* ]] ||
  scenarios="calibration $(echo " $scenarios " | sed 's/ calibration / /')"

cat >"$work/guest.sh" <<GUEST
screen=$screen
scenarios="$scenarios"
GUEST
if [[ -n $bridge_test ]]; then
  cat >>"$work/guest.sh" <<'GUEST'
mkdir -p /tmp/gtest
TMPDIR=/tmp/gtest bridge_command_test --gtest_filter='UinputDevice.CreatedDevice*' >/out/bridge-test.log 2>&1
echo $? >/out/bridge-test.status
GUEST
fi
cat >>"$work/guest.sh" <<'GUEST'
# True once process $1 has $2 open.
has_open() {
  for fd in /proc/"$1"/fd/*; do
    [ "$(readlink "$fd" 2>/dev/null)" = "$2" ] && return 0
  done
  return 1
}

# Starts one scenario's bridge and, once its device is there, the two readers
# on its node; returns when both have the node open (each scenario starts
# with 4 s without touch, time enough), leaving the rest to finish_one.
start_one() {
  s=$1
  name="wren $s"
  read -r t0 _ </proc/uptime
  (
    wren uinput --simulate "$s" --name "$name" --screen-mm "$screen" \
      --record-events "/out/$s.sent.evemu" >"/out/$s.wren.log" 2>&1
    echo $? >"/out/$s.status"
  ) &
  node=""
  n=0
  while [ -z "$node" ] && [ $n -lt 500 ]; do
    for d in /sys/class/input/event*; do
      devname=""
      read -r devname 2>/dev/null <"$d/device/name"
      [ "$devname" = "$name" ] && node=/dev/input/${d##*/} && dev=$d
    done
    [ -n "$node" ] || { n=$((n + 1)); sleep 0.01; }
  done
  if [ -z "$node" ]; then
    echo "$s: no device appeared"
    return 1
  fi
  # No udevd here: give libinput the properties the udev rule sets.
  read -r number <"$dev/dev"
  printf 'E:ID_INPUT=1\nE:ID_INPUT_TOUCHSCREEN=1\n' >"/run/udev/data/c$number"
  evemu-record "$node" >"/out/$s.kernel.evemu" 2>"/out/$s.evemu-record.log" &
  epid=$!
  libinput-debug-events --device "$node" >"/out/$s.libinput.txt" 2>"/out/$s.libinput.log" &
  lpid=$!
  n=0
  until has_open $epid "$node" && has_open $lpid "$node"; do
    n=$((n + 1))
    [ $n -lt 500 ] || { echo "$s: the readers never opened $node"; return 1; }
    sleep 0.01
  done
  read -r t1 _ </proc/uptime
  echo "$s: readers on $node after $(awk "BEGIN { print $t1 - $t0 }") s"
  finish_one "$s" $epid $lpid "$node" &
}

# Once the bridge has ended: evemu-record ends when the device goes, libinput
# debug-events on SIGINT (the last wait below collects both).
finish_one() {
  until [ -e "/out/$1.status" ]; do sleep 0.2; done
  sleep 1
  kill -INT "$3" "$2" 2>/dev/null
  echo "$1: bridge exit $(cat "/out/$1.status")"
}

# Four bridges at a time: more would slow the readers' start towards the 4 s
# the scenarios leave them, and a reader that falls behind loses events.
running() {
  count=0
  for r in $started; do [ -e "/out/$r.status" ] || count=$((count + 1)); done
  echo $count
}
mkdir -p /run/udev/data
started=""
for s in $scenarios; do
  while [ "$(running)" -ge 4 ]; do sleep 0.2; done
  start_one "$s"
  started="$started $s"
done
wait
GUEST

results=${WREN_VM_KEEP:-$work/out}
extra=()
[[ -z $bridge_test ]] || extra=(--bin "$bridge_test")
"$harness" --module uinput --module evdev --memory 1024 --cpus 2 --timeout 240 "${extra[@]}" \
  --bin "$wren" --bin /usr/bin/evemu-record --bin /usr/libexec/libinput/libinput-debug-events \
  --file /usr/share/libinput:/usr/share/libinput \
  --out "$results" "$work/guest.sh" || {
  status=$?
  cat "$results/guest.log" 2>/dev/null || true
  exit "$status"
}
cat "$results/guest.log"
for s in $scenarios; do
  "$wren" uinput --simulate "$s" --name "wren $s" --screen-mm "$screen" --dry-run \
    -o "$results/$s.dry.evemu"
done
status=0
if [[ -n $bridge_test ]]; then
  grep -E '^\[  (PASSED|FAILED|SKIPPED) ' "$results/bridge-test.log" || true
  if [[ $(cat "$results/bridge-test.status" 2>/dev/null) != 0 ]] ||
     grep -q '^\[  SKIPPED ' "$results/bridge-test.log"; then
    cat "$results/bridge-test.log"
    echo "FAIL the bridge's device tests in the guest"
    status=1
  fi
fi
/usr/bin/python3 "$here/uinput_kernel_check.py" "$results" $scenarios || status=1
exit $status
