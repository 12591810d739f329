#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 The wren authors
"""libinput's own analysis tools on every built-in scenario's recording.

For each scenario, `wren uinput --simulate S --dry-run --format libinput`
writes a libinput recording, and this test checks what

  libinput analyze touch-down-state    (slots down and up over time)
  libinput analyze per-slot-delta      (per frame and slot: down, up, motion)
  libinput analyze recording           (ABS_X/ABS_Y and keys per frame)

print against the stream itself, followed here frame by frame: the same
touch-downs and lifts at the same times in the same slots, the same deltas
in device units and in millimetres, the same pointer positions and keys.
The evemu recording of the same run must hold the same events.

Needs Debian's Python (python3-yaml, python3-libevdev, which the libinput
tools import) and libinput-tools; exits 77 (skipped) without them.

usage: libinput_analyze_test.py WREN [SCENARIO...]
"""
import concurrent.futures
import os
import re
import shutil
import subprocess
import sys
import tempfile

try:
    import yaml
    import libevdev  # noqa: F401  (the tools below import it)
except ImportError as e:
    print(f"skipped: {e} (install python3-yaml and python3-libevdev)")
    sys.exit(77)

if shutil.which("libinput", path="/usr/bin") is None:
    print("skipped: libinput-tools is not installed")
    sys.exit(77)

EV_SYN, EV_KEY, EV_ABS = 0, 1, 3
SYN_REPORT = 0
ABS_X, ABS_Y, ABS_MT_SLOT = 0x00, 0x01, 0x2F
ABS_MT_POSITION_X, ABS_MT_POSITION_Y, ABS_MT_TRACKING_ID = 0x35, 0x36, 0x39
KEY_NAMES = {330: "BTN_TOUCH", 325: "BTN_TOOL_FINGER", 333: "BTN_TOOL_DOUBLETAP"}
SCREEN_MM = "476x268"
# The libinput tools are Python scripts started through `env python3`: put
# Debian's Python first, which has the modules they import.
TOOL_ENV = dict(os.environ, PATH="/usr/bin:/bin:" + os.environ.get("PATH", ""))

failures = []


def fail(scenario, message):
    failures.append(f"{scenario}: {message}")


class Frame:
    """One SYN_REPORT frame of the stream and the state after it."""

    def __init__(self, time_us, events):
        self.time_us = time_us
        self.events = events
        self.began = set()  # slots whose contact started in this frame
        self.ended = set()
        self.delta = {}  # slot -> (dx, dy) for a live slot that moved
        self.active = ()  # per slot, after the frame
        self.abs_x = None  # ABS_X / ABS_Y written in this frame, or None
        self.abs_y = None
        self.keys = ()  # key names down after the frame, in first-down order


def follow(events):
    """The frames of a flat list of [sec, usec, type, code, value] events."""
    frames = []
    slot = 0
    tracking = [-1, -1]
    pos = [[0, 0], [0, 0]]
    keys = {}
    pending = []
    for sec, usec, etype, code, value in events:
        pending.append((etype, code, value))
        if (etype, code) != (EV_SYN, SYN_REPORT):
            continue
        frame = Frame(sec * 1000000 + usec, pending)
        before = [list(p) for p in pos]
        was_live = [t >= 0 for t in tracking]
        for etype, code, value in pending:
            if etype == EV_ABS and code == ABS_MT_SLOT:
                slot = value
            elif etype == EV_ABS and code == ABS_MT_TRACKING_ID:
                if value >= 0:
                    frame.began.add(slot)
                else:
                    frame.ended.add(slot)
                tracking[slot] = value
            elif etype == EV_ABS and code == ABS_MT_POSITION_X:
                pos[slot][0] = value
            elif etype == EV_ABS and code == ABS_MT_POSITION_Y:
                pos[slot][1] = value
            elif etype == EV_ABS and code == ABS_X:
                frame.abs_x = value
            elif etype == EV_ABS and code == ABS_Y:
                frame.abs_y = value
            elif etype == EV_KEY:
                keys.pop(code, None)
                keys[code] = value
        for s in (0, 1):
            moved = (pos[s][0] - before[s][0], pos[s][1] - before[s][1])
            if was_live[s] and tracking[s] >= 0 and s not in frame.began and moved != (0, 0):
                frame.delta[s] = moved
        frame.active = tuple(t >= 0 for t in tracking)
        frame.keys = tuple(KEY_NAMES.get(c, str(c)) for c, v in keys.items() if v)
        frames.append(frame)
        pending = []
    return frames


def run(args, **kwargs):
    return subprocess.run(args, capture_output=True, text=True, env=TOOL_ENV, **kwargs)


def check_structure(scenario, doc):
    """The parts of a libinput recording the tools and `libinput replay` read."""
    if doc.get("version") != 1 or doc.get("ndevices") != 1:
        fail(scenario, "not a version 1 recording of one device")
    for key in ("libinput", "system"):
        if not isinstance(doc.get(key), dict):
            fail(scenario, f"no {key} section")
    device = doc["devices"][0]
    evdev = device["evdev"]
    if evdev["name"] != "wren touchscreen" or evdev["id"] != [6, 0x7772, 0x0001, 1]:
        fail(scenario, f"device {evdev['name']!r} {evdev['id']}")
    if sorted(evdev["codes"][EV_KEY]) != [325, 330, 333]:
        fail(scenario, f"keys {evdev['codes'][EV_KEY]}")
    if sorted(evdev["codes"][EV_ABS]) != [0, 1, 47, 53, 54, 57]:
        fail(scenario, f"axes {evdev['codes'][EV_ABS]}")
    # 32767 units over 476 and 268 mm: 69 and 122 units per mm.
    expected_absinfo = {
        0: [0, 32767, 0, 0, 69],
        1: [0, 32767, 0, 0, 122],
        47: [0, 1, 0, 0, 0],
        53: [0, 32767, 0, 0, 69],
        54: [0, 32767, 0, 0, 122],
        57: [0, 65535, 0, 0, 0],
    }
    if evdev["absinfo"] != expected_absinfo:
        fail(scenario, f"absinfo {evdev['absinfo']}")
    if evdev["properties"] != [1]:
        fail(scenario, f"properties {evdev['properties']}")
    udev = device["udev"]["properties"]
    for prop in ("ID_INPUT=1", "ID_INPUT_TOUCHSCREEN=1"):
        if prop not in udev:
            fail(scenario, f"udev property {prop} missing")
    for entry in device["events"]:
        if list(entry) != ["evdev"] or entry["evdev"][-1][2:] != [EV_SYN, SYN_REPORT, 0]:
            fail(scenario, f"an event group is not one frame ending in SYN_REPORT: {entry}")
            break


def check_touch_down_state(scenario, path, frames):
    out = run(["libinput", "analyze", "touch-down-state", path])
    if out.returncode != 0:
        fail(scenario, f"touch-down-state failed: {out.stderr}")
        return
    rows = []
    for line in out.stdout.splitlines():
        m = re.match(r"^\s*(\d+)\.(\d{6}) \|\s*[+-]?\d+\.\d{3}s \| (.*)$", line)
        if m:
            cells = [c.strip() for c in m.group(3).split("|")]
            rows.append((int(m.group(1)) * 1000000 + int(m.group(2)), tuple(c == "+" for c in cells)))
    expected = []
    last = None
    for f in frames:
        if f.active != last:
            expected.append((f.time_us, f.active))
            last = f.active
    if rows != expected:
        fail(scenario, f"touch-down-state shows {rows[:6]}... where the stream has {expected[:6]}...")
    downs = sum(len(f.began) for f in frames)
    tool_downs = sum(
        1 for a, b in zip([(False, False)] + [r[1] for r in rows], [r[1] for r in rows])
        for s in (0, 1) if b[s] and not a[s])
    if tool_downs != downs:
        fail(scenario, f"touch-down-state counts {tool_downs} touch-downs, the stream {downs}")


PER_SLOT = re.compile(r"^\s*(\d+)\.(\d{6})\s+[+-]\d+ms (TOU|DBL|   ) \S+ (.*)$")
CELL = re.compile(r"^\S+\s+([+-]\d+(?:\.\d+)?)/\s*([+-]\d+(?:\.\d+)?)$")


def per_slot_rows(path, use_mm):
    args = ["libinput", "analyze", "per-slot-delta", path] + (["--use-mm"] if use_mm else [])
    out = run(args)
    rows = {}
    for line in out.stdout.splitlines():
        m = PER_SLOT.match(line)
        if m:
            time_us = int(m.group(1)) * 1000000 + int(m.group(2))
            rows[time_us] = (m.group(3), [c.strip() for c in m.group(4).split(" | ")])
    return out.returncode, out.stderr, rows


def check_per_slot_delta(scenario, path, frames):
    code, err, rows = per_slot_rows(path, use_mm=False)
    code_mm, err_mm, rows_mm = per_slot_rows(path, use_mm=True)
    if code != 0 or code_mm != 0:
        fail(scenario, f"per-slot-delta failed: {err}{err_mm}")
        return
    resolution = (69.0, 122.0)
    begins = ends = deltas = 0
    for f in frames:
        if not (f.began or f.ended or f.delta):
            continue
        if f.time_us not in rows:
            fail(scenario, f"per-slot-delta has no line at {f.time_us} us")
            continue
        tool, cells = rows[f.time_us]
        _, cells_mm = rows_mm[f.time_us]
        live = sum(f.active)
        want_tool = "DBL" if live == 2 else "TOU" if live == 1 else "   "
        if tool != want_tool:
            fail(scenario, f"per-slot-delta tool {tool!r} at {f.time_us} us, the stream has {want_tool!r}")
        for s in range(len(cells)):
            cell = cells[s]
            if s in f.began:
                begins += cell == "+++++++"
                if cell != "+++++++":
                    fail(scenario, f"slot {s} begins at {f.time_us} us, per-slot-delta shows {cell!r}")
            elif s in f.ended:
                ends += cell == "-------"
                if cell != "-------":
                    fail(scenario, f"slot {s} ends at {f.time_us} us, per-slot-delta shows {cell!r}")
            elif s in f.delta:
                m = CELL.match(cell)
                m_mm = CELL.match(cells_mm[s])
                dx, dy = f.delta[s]
                if not m or (int(m.group(1)), int(m.group(2))) != (dx, dy):
                    fail(scenario, f"slot {s} moves {dx}/{dy} at {f.time_us} us, per-slot-delta shows {cell!r}")
                    continue
                mm = (float(m_mm.group(1)), float(m_mm.group(2))) if m_mm else None
                want_mm = (dx / resolution[0], dy / resolution[1])
                # The tool prints two decimals.
                if mm is None or abs(mm[0] - want_mm[0]) > 0.0051 or abs(mm[1] - want_mm[1]) > 0.0051:
                    fail(scenario, f"slot {s} moves {want_mm} mm at {f.time_us} us, per-slot-delta --use-mm shows {cells_mm[s]!r}")
                deltas += 1
    downs = sum(len(f.began) for f in frames)
    lifts = sum(len(f.ended) for f in frames)
    if begins != downs or ends != lifts:
        fail(scenario, f"per-slot-delta shows {begins} downs / {ends} lifts, the stream {downs} / {lifts}")
    if deltas == 0:
        fail(scenario, "per-slot-delta shows no motion at all")


REC_LINE = re.compile(r"^\s*(\d+)\.(\d{3}) \|\s*(-?\d*) \|\s*(-?\d*) \| (.*?)(?: \.\.\. \+\d+)?$")


def check_recording(scenario, path, frames):
    out = run(["libinput", "analyze", "recording", path])
    if out.returncode != 0:
        fail(scenario, f"analyze recording failed: {out.stderr}")
        return
    by_ms = {}
    for f in frames:
        by_ms.setdefault(f.time_us // 1000, f)
    printed = set()
    for line in out.stdout.splitlines():
        m = REC_LINE.match(line)
        if not m:
            continue
        ms = int(m.group(1)) * 1000 + int(m.group(2))
        f = by_ms.get(ms)
        if f is None:
            fail(scenario, f"analyze recording has a line at {ms} ms where the stream has no frame")
            continue
        printed.add(ms)
        x = int(m.group(3)) if m.group(3) else None
        y = int(m.group(4)) if m.group(4) else None
        keys = tuple(k for k in m.group(5).split(", ") if k)
        if (x, y) != (f.abs_x, f.abs_y):
            fail(scenario, f"at {ms} ms analyze recording shows X/Y {x}/{y}, the stream {f.abs_x}/{f.abs_y}")
        if sorted(keys) != sorted(f.keys):
            fail(scenario, f"at {ms} ms analyze recording shows keys {keys}, the stream {f.keys}")
    for f in frames:
        if any(e[0] == EV_KEY for e in f.events) and f.time_us // 1000 not in printed:
            fail(scenario, f"the keys change at {f.time_us} us but analyze recording shows no line")
    if "Axes present but without events" in out.stdout:
        fail(scenario, "analyze recording finds axes without events")


def check_same_as_evemu(scenario, wren, frames, tmp):
    path = os.path.join(tmp, scenario + ".evemu")
    out = run([wren, "uinput", "--simulate", scenario, "--dry-run", "--screen-mm", SCREEN_MM, "-o", path])
    if out.returncode != 0:
        fail(scenario, f"evemu dry run failed: {out.stderr}")
        return
    events = []
    with open(path) as f:
        for line in f:
            m = re.match(r"^E: (\d+)\.(\d{6}) ([0-9a-f]{4}) ([0-9a-f]{4}) (-?\d+)", line)
            if m:
                events.append((int(m.group(1)) * 1000000 + int(m.group(2)),
                               int(m.group(3), 16), int(m.group(4), 16), int(m.group(5))))
    ours = [(f.time_us, t, c, v) for f in frames for t, c, v in f.events]
    if events != ours:
        fail(scenario, "the evemu and libinput recordings of one run differ")


def scenario_names(wren):
    out = run([wren, "uinput", "--simulate", "?", "--dry-run"])
    m = re.search(r"known: ([^)]*)\)", out.stderr)
    return m.group(1).split(", ") if m else []


def check_scenario(wren, scenario, tmp):
    path = os.path.join(tmp, scenario + ".yml")
    out = run([wren, "uinput", "--simulate", scenario, "--dry-run", "--format", "libinput",
               "--screen-mm", SCREEN_MM, "-o", path])
    if out.returncode != 0:
        fail(scenario, f"dry run failed: {out.stderr}")
        return f"{scenario}: dry run failed"
    with open(path) as f:
        doc = yaml.load(f, Loader=getattr(yaml, "CSafeLoader", yaml.SafeLoader))
    check_structure(scenario, doc)
    events = [e for entry in doc["devices"][0]["events"] for e in entry["evdev"]]
    frames = follow(events)
    check_touch_down_state(scenario, path, frames)
    check_per_slot_delta(scenario, path, frames)
    check_recording(scenario, path, frames)
    check_same_as_evemu(scenario, wren, frames, tmp)
    downs = sum(len(f.began) for f in frames)
    return f"{scenario}: {len(frames)} frames, {downs} touch-downs checked"


def main():
    wren = sys.argv[1]
    scenarios = sys.argv[2:] or scenario_names(wren)
    if not scenarios:
        print("cannot list the built-in scenarios")
        return 1
    with tempfile.TemporaryDirectory() as tmp:
        # The tools are slow to load a long recording; run scenarios side by side.
        with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
            for line in pool.map(lambda s: check_scenario(wren, s, tmp), scenarios):
                print(line)
    for failure in failures:
        print("FAIL", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
