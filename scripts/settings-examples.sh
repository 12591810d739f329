#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 The wren authors
# Measures one example per setting for docs/settings.md: each is a wren sweep
# over a simulated capture, printed as Markdown with the commands that make
# it. Usage: scripts/settings-examples.sh [path/to/wren] > examples.md
set -euo pipefail
wren=${1:-build/tools/wren}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

capture() {  # name scenario simulate-options...
  local name=$1 scenario=$2
  shift 2
  "$wren" simulate "$scenario" "$@" -o "$dir/$name.cap"
  echo "wren simulate $scenario $* -o $name.cap"
}

# example KEY CAPTURE "why" SWEEP-ARGS...
example() {
  local key=$1 cap=$2 why=$3
  shift 3
  echo "#### \`$key\`"
  echo
  echo "$why"
  echo
  echo '```'
  echo "\$ ${made[$cap]}"
  echo "\$ wren sweep $cap.cap $*"
  "$wren" sweep "$dir/$cap.cap" --jobs 4 "$@" | sed "s|$dir/||"
  echo '```'
  echo
}

declare -A made
made[drag]=$(capture drag drag)
made[noisy]=$(capture noisy drag --noise 4)
made[hold]=$(capture hold hold --noise 2)
made[two]=$(capture two two-held)
made[circle]=$(capture circle circle)
made[glitchy]=$(capture glitchy hold --noise 2 --glitch 5.2:A:20:0x80 --glitch 5.6:B:10:0xc0)
made[stepped]=$(capture stepped hold --noise 2 --ambient-step 3:-150)
made[dead]=$(capture dead hold --noise 2 --dead A:14)
made[burst]=$(capture burst drag --noise 2 --burst 5:0.8:10)
made[taps]=$(capture taps taps --rate 60)
made[pairs]=$(capture pairs separation-diagonal --seed 3037)
made[widepairs]=$(capture widepairs separation-diagonal --seed 1037 --pulse-width 4)

echo "### Examples: settings-file keys"
echo
echo "#### \`MaxSize\`"
echo
echo "A capture fixes its frame size, so there is no sweep: with any value the device does not send"
echo "(0 among them) the library refuses every frame and reports nothing. wren config warns:"
echo
echo '```'
echo '$ wren config set --config ./wrenconfig.ini Threshold=10 && sed -i s/MaxSize=64/MaxSize=0/ ./wrenconfig.ini'
echo '$ wren config show --config ./wrenconfig.ini > /dev/null'
"$wren" config set --config "$dir/wrenconfig.ini" Threshold=10 > /dev/null
sed -i s/MaxSize=64/MaxSize=0/ "$dir/wrenconfig.ini"
"$wren" config show --config "$dir/wrenconfig.ini" 2>&1 > /dev/null | sed "s|$dir/||"
echo '$ wren config set --config ./wrenconfig.ini MaxSize=0'
"$wren" config set --config "$dir/wrenconfig.ini" MaxSize=0 2>&1 | sed "s|$dir/||" || true
echo '```'
echo
example EventEnable drag "No stage reads it: both rows are the same." --vary EventEnable=0:1:1
example Split0 drag "Only the capture's own split (20) gives the fingers' positions; one sample off moves every position on line A." --vary Split0=18:22:1
example Split1 drag "As Split0, for line B (24 in this capture)." --vary Split1=22:26:1
example Sensitivity noisy "A higher gain lifts the noise over Threshold: false touches rise." --vary Sensitivity=5:20:5
example Threshold noisy "A higher threshold drops the noise peaks: the false touches of this noisy capture fall to none, with no contact missed." --vary Threshold=8:20:4
for edge in Left Top Right Bottom; do
  example "edgeStretch$edge" circle "Stretches only the band within 0.05 to 0.075 of its edge: this circle stays inside it, so nothing changes here (the stretch itself, for example x = 0.02 becoming 0.004 at 40, is covered by the edge-stretch unit tests)." --vary "edgeStretch$edge=0:100:50"
done
for ref in TL_SA TL_SB TL_SX TL_SY TR_SA TR_SB TR_SX TR_SY BL_SA BL_SB BL_SX BL_SY; do
  example "Calib_Ref_$ref" drag "Moving one calibration reference away from where the target really is skews the map: the error grows." --vary "Calib_Ref_$ref=0.1:0.9:0.4"
done
echo "### Examples: named settings"
echo
example senseMode two "Dual touch (2) reports both fingers of two-held; single touch (1) only one." --vary senseMode=1:2:1
example smoothTime hold "A longer window: less jitter on a hold, more lag." --vary smoothTime=0:0.4:0.2
example smoothRadius hold "A larger radius averages more of the held finger's reports." --vary smoothRadius=0:0.04:0.02
example areaMode drag "With the box's left edge at 0.5: mode 0 drops the drag's points left of it, mode 2 maps the screen into the box, mode 1 does neither." --set areaLeft=0.5 --vary areaMode=0:2:1
for side in areaLeft areaTop; do
  example "$side" drag "Points outside the box are dropped (areaMode 0): a larger $side drops more of the drag." --vary "$side=0:0.4:0.2"
done
for side in areaRight areaBottom; do
  example "$side" drag "Points outside the box are dropped (areaMode 0): a smaller $side drops more of the drag." --vary "$side=0.6:1:0.2"
done
example peakFit circle "The Gaussian fit (1) against the parabola (0)." --vary peakFit=0:1:1
example peakFitWidth circle "With peakFit 1: a fixed pulse width against the learned one (0)." --set peakFit=1 --vary peakFitWidth=0:6:3
example smoothFilter circle "The one-euro filter (1) against the window (0)." --vary smoothFilter=0:1:1
example oneEuroMinCutoff hold "With smoothFilter 1: a lower cutoff at rest, less jitter." --set smoothFilter=1 --vary oneEuroMinCutoff=0.1:1.1:0.5
example oneEuroBeta circle "With smoothFilter 1: a higher beta, less lag while moving." --set smoothFilter=1 --vary oneEuroBeta=0:80:40
example oneEuroDerivativeCutoff circle "With smoothFilter 1: the velocity estimate's cutoff." --set smoothFilter=1 --vary oneEuroDerivativeCutoff=0.2:0.8:0.2
example glitchHoldCounts glitchy "Holds one-frame jumps above the limit." --vary glitchHoldCounts=0:48:48
example stepCarryOver stepped "Off, a background jump of more than 120 counts restarts the line; on, the baseline follows the step. With this capture's step (-150 counts at 3 s) both give the same figures." --vary stepCarryOver=0:1:1
example touchBaselineHoldS hold "A hold of a few seconds is not absorbed either way; the setting matters for holds of a minute and more." --vary touchBaselineHoldS=0:60:60
example deadSampleRepair dead "Line A's sample 14, beside the held finger, is dead: the repair fills it from its neighbours." --vary deadSampleRepair=0:1:1
example burstGuard burst "Interference of 10 counts for 0.8 s in the middle of the drag, longer than the guard keeps a finger frozen (0.5 s). Off, its noise peaks make false touches and the drag breaks into contacts; on, the last quiet line is repeated for 0.5 s (the frozen report, left behind as the drag moves on, is the one false touch), then the line is empty until the burst ends and the finger lands again at once: two contacts." --vary burstGuard=0:1:1
example wideObjectSamples two "Fingers are narrower than 8 samples at half their height: nothing is removed." --vary wideObjectSamples=0:8:8
example touchOnsetFactor taps "Thirty taps of 100 ms at 60 Hz: with the option a touch shows on the first frame both peaks clear the threshold, so reports start sooner and no tap shrinks to a short contact (5 frames or fewer)." --vary touchOnsetFactor=0:2.5:2.5
example holdMergedCoordinate pairs "Two fingers held on the diagonal at 40 down to 10 mm apart, with the quality profile: a second finger landing within about 3 samples of the first no longer draws both tracks to the pair's middle (and then to the ghost pairing), so the error falls by a quarter and no contact is missed." --profile quality --vary holdMergedCoordinate=0:1:1
example trackedPeakShare widepairs "Pairs on the diagonal as above (another seed) with pulses 4 samples wide at half height, with the quality profile: the fingers push each other's peaks down to about the threshold; with the option a weak peak where a finger just was still counts, so no frame reads as one finger made of both fingers' coordinates, the pairs keep their contacts (no short ones) and the error halves." --profile quality --vary trackedPeakShare=0:0.5:0.5
