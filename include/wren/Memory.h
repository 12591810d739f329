// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include <cstddef>
#include <cstdio>

#include "WrenExport.h"

// The library's one settings store: plain public fields that every stage
// reads, persisted in part to a key=value text file.
//
// The file lives at "/etc/wrenconfig.ini" unless setFilePath() names another
// path, or, when no path was set, the environment variable WREN_CONFIG does
// (read with secure_getenv, so a set-uid host cannot be redirected).
//
// Most stages copy what they need in their PollSlow(), so a change made here
// reaches them at the next slow poll (about every two seconds); the splitter
// reads Split0 and Split1 on every frame.
class WREN_API Memory {
  public:
    static constexpr const char* kDefaultFilePath = "/etc/wrenconfig.ini";

    int senseMode = 1;  // merge path: 1 single touch, 2 dual touch (not in the file)
    int EventEnable = 1;
    int MaxSize = 64;  // bytes per frame
    int Split0 = 20;   // samples of the first frame segment (line A, forwards)
    int Split1 = 24;   // samples of the second segment (line B)
    int Sensitivity = 10;
    int Threshold = 10;
    int edgeStretchLeft = 0;
    int edgeStretchTop = 0;
    int edgeStretchRight = 0;
    int edgeStretchBottom = 0;
    // Active-area mode (not in the file): 0 drops points outside the box below,
    // 2 maps the unit square into the box and drops points outside the unit
    // square, any other value does neither. Starts at 0, which with the default
    // box (0,0)-(1,1) only drops points outside the screen.
    int areaMode = 0;
    float areaLeft = 0.0f;
    float areaTop = 0.0f;
    float areaBottom = 1.0f;
    float areaRight = 1.0f;
    int calibCountTL = 0;
    float Calib_Ref_TL_SA = 0.1f;
    float Calib_Ref_TL_SB = 0.1f;
    float Calib_Ref_TL_SX = 0.1f;
    float Calib_Ref_TL_SY = 0.1f;
    int calibCountTR = 0;
    float Calib_Ref_TR_SA = 0.9f;
    float Calib_Ref_TR_SB = 0.1f;
    float Calib_Ref_TR_SX = 0.9f;
    float Calib_Ref_TR_SY = 0.1f;
    int calibCountBL = 0;
    float Calib_Ref_BL_SA = 0.1f;
    float Calib_Ref_BL_SB = 0.9f;
    float Calib_Ref_BL_SX = 0.1f;
    float Calib_Ref_BL_SY = 0.9f;
    int calibRequest = 0;        // set by DspLib::startCalibrate, cleared by the calibration engine
    int calibStop = 0;           // set by DspLib::stopCalibrate, cleared by the calibration engine
    int calibDone = 0;           // raised by the engine after the third target
    float smoothRadius = 0.02f;  // largest per-axis step still averaged, sensor units (0..1)
    // Smoothing window as a share of one slow-poll period (not seconds): the
    // window is smoothTime x framesPerPoll frames, and a poll period lasts
    // about two seconds, so 0.2 at 100 Hz averages up to 40 frames (0.4 s).
    float smoothTime = 0.2f;
    int framesPerPoll = 0;  // frames of the last two-second slow-poll period; 0 before the first

    // Accurate positions and low-lag smoothing (opt-in; none is in the
    // settings file). With every one at its default the output records are
    // those of the plain chain, bit for bit. Read at the slow poll.
    //
    // peakFit: sub-sample estimator of the peak finder. 0 (default) the
    // three-point parabola with the sine-table corrections; 1 a least-squares
    // Gaussian fit on the unfiltered line, which also locates touches whose
    // pulse the end of the line cuts (see PeakRefiner). Other values act as 0.
    int peakFit = 0;
    // peakFitWidth: full width at half maximum of a finger's pulse for
    // peakFit 1, in samples, 0.8 to 9.4 (outside that range it is limited to
    // it); 0 (default), a negative value or NaN learns the width from the
    // touches themselves, per region of each line.
    float peakFitWidth = 0.0f;
    // smoothFilter: smoothing of each pointer. 0 (default) the moving window
    // of smoothTime and smoothRadius followed by the three-frame mean; 1 a
    // one-euro filter (see OneEuroFilter) with the three settings below, with
    // no window and no three-frame stage. Other values act as 0. Each of
    // the three is limited to its range (a NaN to its lower end).
    int smoothFilter = 0;
    // oneEuroMinCutoff: the filter's cutoff at rest, Hz, 0.01 to 100
    // (default 0.25). Lower: less jitter at rest, more lag on slow moves.
    float oneEuroMinCutoff = 0.25f;
    // oneEuroBeta: how fast the cutoff rises with the pointer's speed, Hz per
    // sensor unit per second (a sensor unit is the length of a line), 0 to
    // 1000 (default 40: on a 223 mm line 0.18 Hz per mm/s; the quality
    // profile takes 45). Only the speed beyond the position noise's dead
    // band counts (see OneEuroFilter), so a noisy resting point keeps the
    // resting cutoff whatever beta. Higher: less lag on fast moves, more
    // jitter while moving.
    float oneEuroBeta = 40.0f;
    // oneEuroDerivativeCutoff: cutoff of the velocity estimate, Hz, 0.01 to
    // 100 (default 0.4). Higher: the cutoff follows a change of speed sooner,
    // and the noise of a resting point raises it more.
    float oneEuroDerivativeCutoff = 0.4f;

    // Robust front end: opt-in guards of the history stage against what real
    // sensor lines do (corrupted bytes, ambient steps, long holds, dead
    // samples, interference, palms). Every one is off at its default, and with
    // all of them off the chain computes exactly what it always has. They are
    // not in the settings file; the history stages read them at each slow poll.
    //
    // Glitch hold, in counts (raw reading units), 0..120; 0 is off. A sample
    // whose reading jumps by more than this from one frame to the next keeps
    // its last value for that frame; a reading that is back within the limit
    // in the next frame drops the jump as a glitch, one still beyond it is a
    // step (see stepCarryOver). 48 holds flips of the two top bits, never a
    // finger, which rises at most its height (about 40 counts) per frame.
    int glitchHoldCounts = 0;
    // Step carry-over, 0 or 1; 0 is off. A persistent jump larger than 120
    // counts, or larger than glitchHoldCounts when that is on and shared by
    // at least 3 of the 5 samples around it (the background moves flat; a
    // finger that lands hard rises as a bump), no longer restarts the line:
    // the sample keeps its baseline, shifted by the step, so a finger that is
    // present stays reported. Off, a jump beyond 120 counts clears the line's
    // history and a held finger vanishes until it lifts.
    int stepCarryOver = 0;
    // Baseline hold under a touch, in seconds, 0..3600; 0 is off. A sample
    // under a touch for a whole period (within 4 samples of a peak of its
    // line above 0.9 x Threshold, and at least 4 counts above its baseline)
    // stores no period means, so a finger held still is not absorbed after about a minute; its
    // baseline follows the drift of the background meanwhile (the change of the sample's period
    // mean under the still finger, at most 6 counts a minute); when
    // its reading falls back (the finger lifted) the baseline restarts from
    // there. After this many seconds under a touch the sample learns again, so
    // an object left on the screen is eventually taken as background.
    float touchBaselineHoldS = 0.0f;
    // Dead-sample repair, 0 or 1; 0 is off. A sample whose reading has not
    // changed for 50 frames while a neighbour's has (stuck), or that stays
    // below 0.25 of its neighbours' mean for 3 frames while they stand 8 and
    // 4 counts or more above their baselines (dead: it misses the touch), has
    // its value replaced by an interpolation of its neighbours until it
    // moves again, or rises with them again.
    int deadSampleRepair = 0;
    // Burst guard, 0 or 1; 0 is off. A frame whose noise floor jumps (over
    // the line, both the median change since the last quiet frame and the
    // median absolute second difference exceed 1.5 times their running
    // levels plus 1.5 counts, and so do a third of the samples away from the
    // largest change: white noise moves every sample, and each one on its
    // own, a touch does neither) repeats the line of the last quiet frame, for
    // at most 50 frames, then hands on an empty line for at most 100 more:
    // interference starts no touches, and a held finger stays where it was
    // (lifts, after 50 frames, until the burst ends). Meanwhile no jump of the
    // burst is taken as an ambient step and no held baseline is released.
    // The guard starts once the line has a baseline, after 16 frames that
    // learn its noise.
    int burstGuard = 0;
    // Wide-object rejection, in samples, 0..128; 0 is off. The smallest width
    // at half height of a wide flat object (palm, sleeve). Each bump of a
    // line is followed from frame to frame: one that lands at least this wide
    // with square shoulders (at 3/4 of its top over 72 % of its width) is
    // held off while it is judged over 8 frames, and removed from then on
    // (down to where its flanks end; a finger beside it stays) when its top
    // is flat over 58 % of its width or more on average; a bump that
    // continues a finger, such as a second finger landing beside it, stays a
    // finger. A finger is at most about 4.5 samples wide at half height.
    // Each line reads what the other shows: a new wide bump is no palm when
    // the other line shows only narrow bumps (two fingers landing together
    // side by side, or one above the other), and a bump cut by the line's
    // end that shows at least 0.55 of this width, flat over 0.6 of it, is
    // wide while the other line shows a wide object (a palm over the
    // screen's edge or in a corner). Two fingers landing together apart on
    // both lines (diagonally), as wide as a palm on both, are told by their
    // tops: each line's dips in its middle, by a t statistic over the frames
    // of the verdict on both lines together, where a palm's is flat or
    // rounded (the verdict waits, held off, for up to 24 frames while that
    // is unclear; a bump wider than twice this width is no pair). A finger
    // at the line's end may be held off in the frame it lands in, and while
    // a palm on the other line is judged.
    int wideObjectSamples = 0;

    // First-frame touch-down in the single-touch merge (opt-in; not in the
    // settings file; read at the slow poll). A factor, 0..20; 0 (default) is
    // off: a touch then needs two frames above the threshold at nearly the
    // same place, so it shows one frame after it could. Above 0, a frame
    // that follows a frame with no touch candidate reports a touch at once
    // when both lines' primary peaks are above their low threshold and above
    // this many times their line's noise floor (the mean height of the
    // primary peak of untouched frames, learned as the merge runs). 2.5 puts
    // that bar at the threshold at 1 count of noise and above every noise
    // peak at 4 counts, where the threshold alone starts false touches.
    float touchOnsetFactor = 0.0f;

    // Merged-coordinate hold in the dual-touch merge, 0 or 1 (opt-in; not in
    // the settings file; read at the slow poll); 0 (default) is off. When only
    // one line shows two peaks above its threshold, the other line's one peak
    // is often two fingers within about 3 samples merged into one bump. On:
    // a finger tracked alone keeps its last coordinate on that line (a second
    // finger landing beside it), and two tracked fingers both move with it
    // but keep their offsets from their middle (one line losing the pair for
    // a frame). Off, the tracks are pulled to the bump's middle and, once
    // both lines resolve the fingers again, can take the ghost pairing. On,
    // a lone track also judges a second finger's first resolved frame by its
    // last few places, from before the newcomer's bump merged with its own.
    int holdMergedCoordinate = 0;

    // Tracked peaks in the dual-touch merge (opt-in; not in the settings
    // file; read at the slow poll). A share of a line's threshold, 0..1; 0
    // (default) is off. Two fingers closer than about twice their width at
    // half height push each other's filtered peaks down to about the
    // threshold, so in some frames one of them drops under it; that frame
    // reads as one finger whose two coordinates may come from different
    // fingers, a track takes the other finger's coordinate and the pair
    // continues in the ghost pairing (or a second finger beside a tracked one
    // never stays long enough to be taken). Above 0, a peak counts from this
    // share of its line's threshold on where a finger was in the last frame:
    // at a track's last coordinate while both tracks took a point then, else
    // at one of the line's two peaks of the last frame if both counted
    // (within half the two places' gap and 0.04 sensor units; a line's two
    // peaks must be at different places).
    float trackedPeakShare = 0.0f;

    static Memory* instance;

    // The one store, created with the defaults above on first use. Never null.
    static Memory* getInstance();

    // Settings file path for every later read and write. nullptr or "" return
    // to the default lookup (WREN_CONFIG, then kDefaultFilePath). A path of
    // 4096 characters or more cannot be used and is refused: until the next
    // setFilePath(), getFilePath() gives "" and no file is read or written
    // (readFile() and writeFile() fail with ENAMETOOLONG), so the store never
    // falls back to another file than the one the host named.
    static void setFilePath(const char* path);
    // The path in force ("" while a path is refused).
    static const char* getFilePath();

    // Reads the file; if it cannot be read, writes one with the current values.
    void loadConfig();
    // Replaces the file with the 22 persisted settings; false on any failure
    // (getLastWriteError() gives the reason). What each case guarantees:
    // - A symbolic link is followed to the file it names, which is replaced;
    //   the link stays a link. In a world-writable sticky directory (/tmp) a
    //   link is followed only when the caller or the directory's owner owns it
    //   (EACCES otherwise), so another user's link cannot redirect the write.
    // - Only a regular file is replaced, or a new one created (mode 0644): a
    //   directory (EISDIR), device, FIFO or socket (EINVAL) is left alone.
    // - Normally the new content goes to an unnamed temporary file beside the
    //   target, with the old file's owner, group and permission bits (never
    //   set-id or sticky bits), is synced and renamed over it: a crash or a
    //   full disk leaves the old file whole, and a killed writer leaves no
    //   temporary file (short of a kill between naming the finished file and
    //   renaming it, or on a file system without unnamed files).
    // - When no temporary file can be created there (a directory the host
    //   cannot write) or the old owner and group cannot be given to it (the
    //   file belongs to another user), the file is rewritten in place: owner,
    //   group, mode and inode stay, the space for the new content is reserved
    //   first (a full disk fails with the old content intact) and the content
    //   is synced; a crash in the middle of that write can leave a mixture.
    bool writeFile();
    // 0 when the latest writeFile() succeeded or none has run yet, else the
    // errno value of its failure (EACCES, ENOSPC, ...). setConfig() and
    // stopCalibrate() report nothing themselves; a host that must know
    // whether their settings reached the file asks here right after the call.
    static int getLastWriteError();
    // Reads the file into the store. False when it cannot be read (store
    // unchanged). Only a regular file is read, opened without blocking, so a
    // FIFO, /dev/zero or /dev/urandom named as the settings file fails at once
    // (EINVAL); only its first 64 KiB are read. Unknown lines are skipped;
    // malformed values read as 0.
    bool readFile();

    // Format and write one "%s=%d\n" or "%s=%f\n" line to an open file; false when it
    // could not be written. writeFile() formats the same lines into one buffer.
    static bool writeInt(FILE* file, const char* key, int value);
    static bool writeFloat(FILE* file, const char* key, float value);
    // Parses the value found key-length-plus-one characters into line. Out of
    // range numbers saturate: ints to INT_MIN/INT_MAX, floats to +-FLT_MAX when
    // they lie within half a float step of it, else to +-infinity.
    static int readInt(const char* line, const char* key);
    static float readFloat(const char* line, const char* key);

  private:
    Memory() = default;
    // The 22 persisted lines into buffer; returns their length, 0 if they do not fit.
    std::size_t formatFile(char* buffer, std::size_t capacity) const;
    bool replaceFile() const;
    void readLine(const char* line);
};
