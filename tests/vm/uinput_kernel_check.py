#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 The wren authors
"""Checks what uinput-kernel-test.sh brought back from the guest.

For each scenario S, in DIR:
  S.dry.evemu      the dry run on the host (what a reader should receive)
  S.kernel.evemu   evemu-record on the device's node in the guest
  S.sent.evemu     --record-events of the bridge that drove the device
  S.libinput.txt   libinput debug-events --device on the node
  S.status         the bridge's exit status

The kernel's stream must equal the dry run event for event (timestamps
aside), with the same device description; the bridge's own recording too;
and libinput must report each touch of the stream: down, motion and up in
the same slots and order, at the position in millimetres that the axes'
resolution gives (476 x 268 mm: 69 and 122 units per mm).

usage: uinput_kernel_check.py DIR SCENARIO...
"""
import os
import re
import sys

RESOLUTION = (69.0, 122.0)
EV_SYN, EV_ABS = 0, 3
SYN_DROPPED = 3
ABS_MT_SLOT, ABS_MT_POSITION_X, ABS_MT_POSITION_Y, ABS_MT_TRACKING_ID = 0x2F, 0x35, 0x36, 0x39

failures = []


def read_evemu(path):
    """(description lines, events as (type, code, value))."""
    description, events = [], []
    with open(path) as f:
        for line in f:
            if re.match(r"^[NIPBA]: ", line):
                description.append(line.rstrip("\n"))
            m = re.match(r"^E: \d+\.\d{6} ([0-9a-f]{4}) ([0-9a-f]{4}) (-?\d+)", line)
            if m:
                events.append((int(m.group(1), 16), int(m.group(2), 16), int(m.group(3))))
    return description, events


def expected_touches(events):
    """The touch events libinput should report: (kind, slot, x, y) in units."""
    touches = []
    slot = 0
    tracking = [-1, -1]
    pos = [[0, 0], [0, 0]]
    frame = []
    for etype, code, value in events:
        frame.append((etype, code, value))
        if etype != EV_SYN:
            continue
        began, ended, moved = set(), set(), set()
        for t, c, v in frame:
            if t != EV_ABS:
                continue
            if c == ABS_MT_SLOT:
                slot = v
            elif c == ABS_MT_TRACKING_ID:
                (began if v >= 0 else ended).add(slot)
                tracking[slot] = v
            elif c in (ABS_MT_POSITION_X, ABS_MT_POSITION_Y):
                pos[slot][c - ABS_MT_POSITION_X] = v
                moved.add(slot)
        for s in (0, 1):
            if s in began and tracking[s] >= 0:
                touches.append(("TOUCH_DOWN", s, pos[s][0], pos[s][1]))
            elif s in ended:
                touches.append(("TOUCH_UP", s, None, None))
            elif s in moved and tracking[s] >= 0:
                touches.append(("TOUCH_MOTION", s, pos[s][0], pos[s][1]))
        frame = []
    return touches


TOUCH = re.compile(
    r"^\s*\S+\s+(TOUCH_DOWN|TOUCH_MOTION|TOUCH_UP)\s+\S+\s+(\d+) \(\d+\)"
    r"(?:\s+(-?[\d.]+)/\s*(-?[\d.]+) \(\s*(-?[\d.]+)/\s*(-?[\d.]+)mm\))?")


def libinput_touches(path):
    touches, added = [], ""
    with open(path) as f:
        for line in f:
            if "DEVICE_ADDED" in line:
                added = line
            m = TOUCH.match(line)
            if m:
                mm = (float(m.group(5)), float(m.group(6))) if m.group(5) else (None, None)
                touches.append((m.group(1), int(m.group(2)), mm[0], mm[1]))
    return touches, added


def check(directory, s):
    def fail(message):
        failures.append(f"{s}: {message}")

    def path(kind):
        return os.path.join(directory, f"{s}.{kind}")

    for kind in ("status", "kernel.evemu", "sent.evemu", "libinput.txt", "dry.evemu"):
        if not os.path.exists(path(kind)):
            fail(f"{kind} missing")
            return
    with open(path("status")) as f:
        if f.read().strip() != "0":
            fail("the bridge failed in the guest: " + open(path("wren.log")).read())
    dry_description, dry = read_evemu(path("dry.evemu"))
    for kind in ("kernel.evemu", "sent.evemu"):
        description, events = read_evemu(path(kind))
        if (EV_SYN, SYN_DROPPED, 0) in events:
            fail(f"{kind}: the reader fell behind and the kernel dropped events (SYN_DROPPED); "
                 "the machine was too busy for the guest")
        if description != dry_description:
            diff = [l for l in description if l not in dry_description] + \
                   ["dry: " + l for l in dry_description if l not in description]
            fail(f"{kind}: the device description differs from the dry run's: {diff}")
        if events != dry:
            at = next((i for i, (a, b) in enumerate(zip(events, dry)) if a != b),
                      min(len(events), len(dry)))
            fail(f"{kind}: {len(events)} events where the dry run has {len(dry)}; first "
                 f"difference at event {at}: {events[at:at + 3]} / {dry[at:at + 3]}")
    touches, added = libinput_touches(path("libinput.txt"))
    if "cap:t" not in added or "ntouches 2" not in added:
        fail(f"libinput does not take the device for a two-touch touchscreen: {added!r}")
    if "size 475x269mm" not in added:
        fail(f"libinput reads another size than 474.9 x 268.6 mm: {added!r}")
    wanted = expected_touches(dry)
    if [t[:2] for t in touches] != [w[:2] for w in wanted]:
        downs = sum(1 for t in touches if t[0] == "TOUCH_DOWN")
        wanted_downs = sum(1 for w in wanted if w[0] == "TOUCH_DOWN")
        fail(f"libinput reports {len(touches)} touch events ({downs} downs) where the stream "
             f"has {len(wanted)} ({wanted_downs} downs)")
        return
    for got, want in zip(touches, wanted):
        if want[2] is None:
            continue
        if got[2] is None:
            fail(f"{got[0]} in slot {got[1]} without a position")
            return
        mm = (want[2] / RESOLUTION[0], want[3] / RESOLUTION[1])
        # libinput prints two decimals.
        if abs(got[2] - mm[0]) > 0.0051 or abs(got[3] - mm[1]) > 0.0051:
            fail(f"{got[0]} in slot {got[1]} at {got[2]}/{got[3]} mm, the stream says "
                 f"{mm[0]:.3f}/{mm[1]:.3f} mm")
            return
    downs = sum(1 for t in touches if t[0] == "TOUCH_DOWN")
    print(f"{s}: {len(dry)} events equal; libinput: {downs} touches, "
          f"{len(touches)} touch events as the stream has them")


def main():
    directory = sys.argv[1]
    for s in sys.argv[2:]:
        check(directory, s)
    for failure in failures:
        print("FAIL", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
